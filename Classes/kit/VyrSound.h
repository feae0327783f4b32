#pragma once
// VyrSound: effects and background music through the engine's audio service.
// The helpers do not look at sound_flag: muting is done with the volumes.
// File names are looked up in the asset root; a missing sound stays silent.

#include <string>

namespace tavolin {

class VyrSound {
public:
    /// Plays an effect once; returns its id (non-zero).
    static unsigned int playEffect(const std::string& file);
    static unsigned int playEffect(const std::string& file, bool loop);
    /// An unknown, finished or 0 id is ignored.
    static void stopEffect(unsigned int id);
    static void pauseEffect(unsigned int id);
    static void resumeEffect(unsigned int id);
    static void stopAllEffects();
    static void pauseAllEffects();
    static void resumeAllEffects();
    static void preloadEffect(const std::string& file);
    static void unloadEffect(const std::string& file);

    /// Plays background music without looping.
    static void playMusic(const std::string& file);
    static void playMusic(const std::string& file, bool loop);
    /// Stops the music and keeps its data loaded.
    static void stopMusic();
    static void stopMusic(bool release);
    static void pauseMusic();
    static void resumeMusic();
    static void rewindMusic();
    static void applyPreloadMusic(const std::string& file);
    /// True when music is loaded (it will play or is playing).
    [[nodiscard]] static bool checkPlayMusic();
    [[nodiscard]] static bool checkMusicPlaying();

    /// Volumes as floats; 1.0 and above is full volume.
    static void applyMusicVolume(float volume);
    [[nodiscard]] static float fetchMusicVolume();
    static void applyEffectsVolume(float volume);
    [[nodiscard]] static float fetchEffectsVolume();
};

}  // namespace tavolin
