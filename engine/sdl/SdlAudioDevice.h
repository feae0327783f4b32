#pragma once
// The desktop's real sound device, on SDL2_mixer. Effects play on mixer
// channels (the channel count grows on demand up to kMaxChannels); music
// streams through the mixer's music channel. Formats are found by the mixer
// from the bytes, so an OGG stream behind a ".mp3" or ".m4a" name plays.
//
// Used from the engine's thread only. Finished channels are noticed by
// polling the mixer, never from its audio-thread callbacks.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/AudioDevice.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlAudioDevice : public AudioDevice {
public:
    /// Mixer output: 44.1 kHz stereo, 1024-sample buffers (about 23 ms).
    static constexpr int kSampleRate = 44100;
    static constexpr int kBufferSamples = 1024;
    /// Mixer channels allocated when the device opens.
    static constexpr int kInitialChannels = 16;
    /// Upper bound on mixer channels; an effect beyond it is not started.
    static constexpr int kMaxChannels = 128;

    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// Opens SDL audio and the mixer. False (logged) when there is no usable
    /// sound output; the AudioEngine then plays silently.
    bool open() override;
    void close() override;
    /// Whether open() succeeded and close() has not been called.
    [[nodiscard]] bool isOpen() const { return m_open; }

    SoundHandle loadEffect(const SoundData& sound) override;
    void unloadEffect(SoundHandle sound) override;
    ChannelHandle playEffect(SoundHandle sound, bool loop) override;
    void stopChannel(ChannelHandle channel) override;
    void pauseChannel(ChannelHandle channel) override;
    void resumeChannel(ChannelHandle channel) override;
    [[nodiscard]] bool isChannelActive(ChannelHandle channel) const override;
    void setEffectsVolume(float volume) override;

    SoundHandle loadMusic(const SoundData& sound) override;
    void unloadMusic(SoundHandle music) override;
    bool playMusic(SoundHandle music, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;

    /// Mixer channels allocated now (tests).
    [[nodiscard]] int channelCount() const { return static_cast<int>(m_owner.size()); }
    /// Mixer volume (0..128) of the channel behind `channel`; -1 when inactive.
    [[nodiscard]] int channelVolume(ChannelHandle channel) const;
    /// Mixer music volume now (0..128); -1 when closed.
    [[nodiscard]] int musicVolume() const;

private:
    struct Music {
        // The mixer streams from these bytes while the music plays.
        std::vector<std::uint8_t> bytes;
        Mix_Music* music = nullptr;
    };
    struct Playing {
        int mixerChannel = -1;
        SoundHandle sound = 0;
    };

    /// The mixer channel of `channel` while it is still the one playing there.
    [[nodiscard]] int liveMixerChannel(ChannelHandle channel) const;
    [[nodiscard]] int freeMixerChannel();
    void haltSound(SoundHandle sound);
    void freeAll();

    bool m_open = false;
    std::unordered_map<SoundHandle, Mix_Chunk*> m_chunks;
    std::unordered_map<SoundHandle, std::unique_ptr<Music>> m_music;
    std::unordered_map<ChannelHandle, Playing> m_playing;
    std::vector<ChannelHandle> m_owner;  // per mixer channel: the handle last started there
    SoundHandle m_nextSound = 1;
    ChannelHandle m_nextChannel = 1;
    SoundHandle m_currentMusic = 0;
    int m_effectsVolume = 128;  // mixer units, 0..128
    int m_musicVolume = 128;
};

}  // namespace engine
