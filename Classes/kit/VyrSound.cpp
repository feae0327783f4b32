/*
 * Passes every call straight to the shared engine::AudioEngine and keeps no state of its own.
 * Effects are addressed by the id that playEffect returns, which the caller has to keep in order
 * to stop, pause or resume that one sound. Music calls take no id, since they act on a single
 * background track. The shorter overloads only fix the last argument of the longer ones.
 */
#include "kit/VyrSound.h"

#include "engine/Audio.h"

namespace tavolin {

namespace {
// Fetches the instance on each call, so no reference to the engine is held between calls.
engine::AudioEngine& audio() { return engine::AudioEngine::instance(); }
}  // namespace

unsigned int VyrSound::playEffect(const std::string& file) { return audio().playEffect(file, false); }
unsigned int VyrSound::playEffect(const std::string& file, bool loop) { return audio().playEffect(file, loop); }
void VyrSound::stopEffect(unsigned int id) { audio().stopEffect(id); }
void VyrSound::pauseEffect(unsigned int id) { audio().pauseEffect(id); }
void VyrSound::resumeEffect(unsigned int id) { audio().resumeEffect(id); }
void VyrSound::stopAllEffects() { audio().stopAllEffects(); }
void VyrSound::pauseAllEffects() { audio().pauseAllEffects(); }
void VyrSound::resumeAllEffects() { audio().resumeAllEffects(); }
void VyrSound::preloadEffect(const std::string& file) { audio().preloadEffect(file); }
void VyrSound::unloadEffect(const std::string& file) { audio().unloadEffect(file); }

void VyrSound::playMusic(const std::string& file) { audio().playBackgroundMusic(file, false); }
void VyrSound::playMusic(const std::string& file, bool loop) { audio().playBackgroundMusic(file, loop); }
// Passing false keeps the track loaded; use the overload with true to give its data up.
void VyrSound::stopMusic() { audio().stopBackgroundMusic(false); }
void VyrSound::stopMusic(bool release) { audio().stopBackgroundMusic(release); }
void VyrSound::pauseMusic() { audio().pauseBackgroundMusic(); }
void VyrSound::resumeMusic() { audio().resumeBackgroundMusic(); }
void VyrSound::rewindMusic() { audio().rewindBackgroundMusic(); }
void VyrSound::applyPreloadMusic(const std::string& file) { audio().preloadBackgroundMusic(file); }
bool VyrSound::checkPlayMusic() { return audio().willPlayBackgroundMusic(); }
bool VyrSound::checkMusicPlaying() { return audio().isBackgroundMusicPlaying(); }

// Music and effects have separate volumes, so silencing everything takes both this call and
// applyEffectsVolume.
void VyrSound::applyMusicVolume(float volume) { audio().setBackgroundMusicVolume(volume); }
float VyrSound::fetchMusicVolume() { return audio().getBackgroundMusicVolume(); }
void VyrSound::applyEffectsVolume(float volume) { audio().setEffectsVolume(volume); }
float VyrSound::fetchEffectsVolume() { return audio().getEffectsVolume(); }

}  // namespace tavolin
