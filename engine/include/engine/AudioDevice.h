#pragma once
// The one interface sound goes through. The AudioEngine decides what is
// played when; a device only loads sounds and plays them. Headless runs and
// tests use SilentAudioDevice; the desktop build plugs in a device that
// really plays. A device is used from the engine's thread only.
//
// A sound's format is found from its first bytes ("OggS", "RIFF....WAVE"),
// never from its file name, so an OGG stream may stand behind a name ending
// in .mp3. Each device decides which formats it can play.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

enum class SoundFormat { Unknown, Ogg, Wav };

/// The format of a sound file from its contents.
[[nodiscard]] SoundFormat detectSoundFormat(std::span<const std::uint8_t> bytes);
/// Playing time in seconds, when the headers tell it cheaply: OGG Vorbis (the
/// last page's granule position over the sample rate) and PCM WAV (data size
/// over byte rate). Nothing for other or damaged streams.
[[nodiscard]] std::optional<double> soundDuration(std::span<const std::uint8_t> bytes);

/// A sound file handed to a device: the name the game used, the path it was
/// read from, its bytes and the format found in them.
struct SoundData {
    std::string name;
    std::string path;
    std::vector<std::uint8_t> bytes;
    SoundFormat format = SoundFormat::Unknown;
};

/// A loaded sound (effect or music); 0 is none.
using SoundHandle = std::uint32_t;
/// One playing instance of an effect; 0 is none.
using ChannelHandle = std::uint32_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    /// Gets the device ready; false when it cannot play at all.
    [[nodiscard]] virtual bool open() = 0;
    /// Stops and frees everything.
    virtual void close() = 0;

    // --- effects ---------------------------------------------------------------
    /// 0 when the device cannot play this sound.
    virtual SoundHandle loadEffect(const SoundData& sound) = 0;
    /// Stops its channels first.
    virtual void unloadEffect(SoundHandle sound) = 0;
    /// Starts the effect on a free channel; 0 when none could be started.
    /// Handles are not reused while the device is open, so a finished one
    /// stays finished.
    virtual ChannelHandle playEffect(SoundHandle sound, bool loop) = 0;
    virtual void stopChannel(ChannelHandle channel) = 0;
    virtual void pauseChannel(ChannelHandle channel) = 0;
    virtual void resumeChannel(ChannelHandle channel) = 0;
    /// True while the channel plays or is paused; false once it finished or
    /// was stopped (its handle is then meaningless).
    [[nodiscard]] virtual bool isChannelActive(ChannelHandle channel) const = 0;
    /// 0..1 for every effect channel, playing or future.
    virtual void setEffectsVolume(float volume) = 0;

    // --- music -----------------------------------------------------------------
    /// 0 when the device cannot play this sound as music.
    virtual SoundHandle loadMusic(const SoundData& sound) = 0;
    /// Stops it first when it is the one playing.
    virtual void unloadMusic(SoundHandle music) = 0;
    /// Plays `music` from its start, replacing any music playing.
    [[nodiscard]] virtual bool playMusic(SoundHandle music, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    /// Back to the start; a paused piece stays paused.
    virtual void rewindMusic() = 0;
    /// Playing and not paused.
    [[nodiscard]] virtual bool isMusicPlaying() const = 0;
    /// 0..1.
    virtual void setMusicVolume(float volume) = 0;

    /// Game time passing, in seconds. Devices that play in real time ignore it.
    virtual void update(double seconds) { (void)seconds; }
};

/// Plays nothing, keeps the state a real device would: channels run for the
/// length read from the sound's headers (see soundDuration) while update()
/// advances them, and end at once when the length is unknown. Loops run
/// until stopped. Takes OGG and WAV sounds.
class SilentAudioDevice : public AudioDevice {
public:
    bool open() override { return true; }
    void close() override;

    SoundHandle loadEffect(const SoundData& sound) override;
    void unloadEffect(SoundHandle sound) override;
    ChannelHandle playEffect(SoundHandle sound, bool loop) override;
    void stopChannel(ChannelHandle channel) override { m_channels.erase(channel); }
    void pauseChannel(ChannelHandle channel) override;
    void resumeChannel(ChannelHandle channel) override;
    [[nodiscard]] bool isChannelActive(ChannelHandle channel) const override { return m_channels.count(channel) != 0; }
    void setEffectsVolume(float volume) override { m_effectsVolume = volume; }

    SoundHandle loadMusic(const SoundData& sound) override;
    void unloadMusic(SoundHandle music) override;
    bool playMusic(SoundHandle music, bool loop) override;
    void stopMusic() override { m_music = {}; }
    void pauseMusic() override { m_music.paused = true; }
    void resumeMusic() override { m_music.paused = false; }
    void rewindMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override { return m_music.sound != 0 && !m_music.paused; }
    void setMusicVolume(float volume) override { m_musicVolume = volume; }

    void update(double seconds) override;

    // --- what a test or the runner can look at -----------------------------------
    /// Volumes as the device plays them (0..1).
    [[nodiscard]] float effectsVolume() const { return m_effectsVolume; }
    [[nodiscard]] float musicVolume() const { return m_musicVolume; }
    [[nodiscard]] bool isChannelPaused(ChannelHandle channel) const;
    /// Channels playing or paused.
    [[nodiscard]] std::size_t activeChannelCount() const { return m_channels.size(); }
    /// Sounds loaded, effects and music.
    [[nodiscard]] std::size_t loadedSoundCount() const { return m_sounds.size(); }
    /// Music started and not stopped (paused included).
    [[nodiscard]] bool hasMusic() const { return m_music.sound != 0; }

private:
    struct Sound {
        std::optional<double> duration;  // seconds
    };
    struct Playing {
        SoundHandle sound = 0;
        bool loop = false;
        bool paused = false;
        double remaining = 0;  // seconds, for sounds of known length that do not loop
    };
    SoundHandle addSound(const SoundData& sound);
    /// False when `playing` ended at once (not looping, length unknown).
    [[nodiscard]] bool start(Playing& playing, SoundHandle sound, bool loop) const;

    std::unordered_map<SoundHandle, Sound> m_sounds;
    std::unordered_map<ChannelHandle, Playing> m_channels;
    Playing m_music;
    SoundHandle m_nextSound = 1;
    ChannelHandle m_nextChannel = 1;
    float m_effectsVolume = 1.f;
    float m_musicVolume = 1.f;
};

}  // namespace engine
