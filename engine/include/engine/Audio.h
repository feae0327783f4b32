#pragma once
// Sound effects and background music for the whole process, over one
// AudioDevice (silent until the host installs a real one).
//
// Effects: playEffect() always returns a fresh non-zero id, never reused in
// a run, also when the file is missing or cannot be played (it is then
// silent, and the fault is logged once per file). Stopping, pausing or
// resuming an id that is unknown, finished or 0 does nothing. A finished
// effect's id is forgotten at the next update() or the next call that looks
// at it.
//
// Volumes are reported exactly as given (the game passes 10 for full); the
// device plays at the value clamped to 0..1.
//
// Every command is reported to the observer as an AudioEvent (the runner's
// trace); queries are not.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/AudioDevice.h"

namespace engine {

/// One audio command, as the game made it.
struct AudioEvent {
    enum class Kind {
        PlayEffect,
        StopEffect,
        PauseEffect,
        ResumeEffect,
        StopAllEffects,
        PauseAllEffects,
        ResumeAllEffects,
        PreloadEffect,
        UnloadEffect,
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        RewindMusic,
        PreloadMusic,
        MusicVolume,
        EffectsVolume,
    };
    Kind kind = Kind::PlayEffect;
    /// File name as the game gave it (play, preload, unload).
    std::string file;
    /// Loop flag (play) or release flag (stop music).
    bool flag = false;
    /// Effect id (play, stop, pause, resume effect).
    unsigned int id = 0;
    /// Volume as given (volume events).
    float volume = 0.f;
};

/// The trace form of an event, e.g. `audio: effect "correct.ogg" loop=0 id=7`,
/// `audio: stop effect 7`, `audio: pause all`, `audio: music "BG.ogg" loop=1`,
/// `audio: music volume 10`.
[[nodiscard]] std::string formatAudioEvent(const AudioEvent& event);

class AudioEngine {
public:
    using Observer = std::function<void(const AudioEvent& event)>;

    /// The process-wide audio engine.
    static AudioEngine& instance();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    /// Replaces the device: everything playing stops and every sound is
    /// unloaded from the old one. A device that does not open is logged and
    /// a silent one is used instead. Null installs a silent device.
    void setDevice(std::unique_ptr<AudioDevice> device);
    /// The device in use; lives until the next setDevice() or reset().
    [[nodiscard]] AudioDevice& device() { return *m_device; }
    /// Receives every command (the runner's trace).
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // --- effects -----------------------------------------------------------------
    /// Plays `file` (a plain asset name) once or looping. Returns its id.
    unsigned int playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned int id);
    void pauseEffect(unsigned int id);
    void resumeEffect(unsigned int id);
    void stopAllEffects();
    void pauseAllEffects();
    /// Resumes every paused effect, also those paused one by one.
    void resumeAllEffects();
    /// Loads `file` now so that its first play does not wait for the disk.
    void preloadEffect(const std::string& file);
    /// Stops the effect's channels and frees its data.
    void unloadEffect(const std::string& file);
    /// Effects currently playing or paused.
    [[nodiscard]] std::size_t activeEffectCount();

    // --- music -------------------------------------------------------------------
    /// Plays `file` from its start, replacing the music playing.
    void playBackgroundMusic(const std::string& file, bool loop = false);
    /// Stops the music; `releaseData` also frees it (otherwise it stays loaded
    /// for the next play).
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    /// Back to the start of the current music.
    void rewindBackgroundMusic();
    /// Loads `file` as the current music without playing it; music of
    /// another file stops and is freed.
    void preloadBackgroundMusic(const std::string& file);
    /// Playing and not paused.
    [[nodiscard]] bool isBackgroundMusicPlaying() const;
    /// True when music is loaded and ready to play (preloaded or played, and
    /// not released).
    [[nodiscard]] bool willPlayBackgroundMusic() const { return m_music != 0; }

    // --- volumes -------------------------------------------------------------------
    /// Any value; played at min(v, 1), negative as 0.
    void setBackgroundMusicVolume(float volume);
    /// The value last given (1 at start).
    [[nodiscard]] float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setEffectsVolume(float volume);
    [[nodiscard]] float getEffectsVolume() const { return m_effectsVolume; }

    /// Lets `seconds` of game time pass for the device, then forgets the ids
    /// of effects that finished. The runner calls it once a frame.
    void update(double seconds);

    /// Everything stopped and unloaded, a fresh silent device, volumes back
    /// to 1, ids counting from 1 again, no observer (tests).
    void reset();

private:
    struct Effect {
        ChannelHandle channel = 0;
        std::string file;
    };

    AudioEngine();
    void emit(AudioEvent event);
    /// The loaded effect for `file`, loading it on first use; 0 when silent.
    SoundHandle effectSound(const std::string& file);
    /// Reads `file` into a SoundData; nothing when missing (logged once).
    [[nodiscard]] std::optional<SoundData> readSound(const std::string& file);
    /// The id's channel when it is still playing or paused; forgets it otherwise.
    Effect* liveEffect(unsigned int id);
    void forgetFinished();
    [[nodiscard]] bool loadMusic(const std::string& file);
    void releaseMusic();
    void releaseAll();

    std::unique_ptr<AudioDevice> m_device;
    Observer m_observer;
    std::unordered_map<std::string, SoundHandle> m_sounds;  // loaded effects by file name
    std::map<unsigned int, Effect> m_effects;               // ids still playing or paused
    unsigned int m_nextId = 1;
    std::string m_musicFile;
    SoundHandle m_music = 0;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
};

}  // namespace engine
