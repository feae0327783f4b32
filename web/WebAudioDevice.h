#pragma once
// The browser's sound device: the engine's audio device over Web Audio.
// Sounds are handed to the page, which decodes them with the browser's own
// decoder (OGG and WAV found by their contents, whatever the file's name)
// and plays them through two gain nodes, one for effects and one for music.
// The page resumes the audio context on the first touch, as browsers ask;
// until then sounds play silently and their channels still end on time.
//
// Handles are counted here; the page keys its buffers and playing sources
// by them. A channel is active until the page reports it ended or it is
// stopped.

#include <unordered_map>

#include "engine/AudioDevice.h"

namespace web {

class WebAudioDevice : public engine::AudioDevice {
public:
    WebAudioDevice() = default;
    ~WebAudioDevice() override;

    bool open() override;
    void close() override;

    engine::SoundHandle loadEffect(const engine::SoundData& sound) override;
    void unloadEffect(engine::SoundHandle sound) override;
    engine::ChannelHandle playEffect(engine::SoundHandle sound, bool loop) override;
    void stopChannel(engine::ChannelHandle channel) override;
    void pauseChannel(engine::ChannelHandle channel) override;
    void resumeChannel(engine::ChannelHandle channel) override;
    [[nodiscard]] bool isChannelActive(engine::ChannelHandle channel) const override;
    void setEffectsVolume(float volume) override;

    engine::SoundHandle loadMusic(const engine::SoundData& sound) override;
    void unloadMusic(engine::SoundHandle music) override;
    bool playMusic(engine::SoundHandle music, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;

private:
    engine::SoundHandle load(const engine::SoundData& sound);

    bool m_open = false;
    engine::SoundHandle m_nextSound = 1;
    engine::ChannelHandle m_nextChannel = 1;
    std::unordered_map<engine::SoundHandle, bool> m_sounds;  // handle -> is music
    engine::SoundHandle m_music = 0;
    bool m_musicPaused = false;
};

}  // namespace web
