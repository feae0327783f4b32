/*
 * Plays effects and music by file name through a replaceable device and reports each request to an
 * optional observer, with formatAudioEvent giving the text form of such an event. A request first
 * becomes an event, then the file is read and loaded on the device if it is not held already, then
 * played; the volume setters report last. Effects are known to callers by ids that map to device
 * channels, while music has a single slot. Sound and channel handles belong to the current device,
 * so all of them are dropped before it is replaced.
 */
#include "engine/Audio.h"

#include <cmath>
#include <utility>

#include "engine/FileSystem.h"
#include "engine/FloatText.h"
#include "engine/Log.h"

namespace engine {

// --- internal functions -----------------------------------------------------------

namespace {
/// What the device plays at: the volume clamped to 0..1 (NaN as silence).
float deviceVolume(float volume) {
    if (std::isnan(volume) || volume <= 0.f) return 0.f;
    return volume >= 1.f ? 1.f : volume;
}

/// Shortest text that reads back as the same float: 10, 0.5, not 10.000000.
std::string volumeText(float volume) { return shortestFloatText(volume); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

// --- public functions ---------------------------------------------------------------

std::string formatAudioEvent(const AudioEvent& e) {
    using Kind = AudioEvent::Kind;
    const std::string prefix = "audio: ";
    switch (e.kind) {
        case Kind::PlayEffect:
            return prefix + "effect " + quoted(e.file) + " loop=" + (e.flag ? "1" : "0") +
                   " id=" + std::to_string(e.id);
        case Kind::StopEffect:
            return prefix + "stop effect " + std::to_string(e.id);
        case Kind::PauseEffect:
            return prefix + "pause effect " + std::to_string(e.id);
        case Kind::ResumeEffect:
            return prefix + "resume effect " + std::to_string(e.id);
        case Kind::StopAllEffects:
            return prefix + "stop all effects";
        case Kind::PauseAllEffects:
            return prefix + "pause all";
        case Kind::ResumeAllEffects:
            return prefix + "resume all";
        case Kind::PreloadEffect:
            return prefix + "preload effect " + quoted(e.file);
        case Kind::UnloadEffect:
            return prefix + "unload effect " + quoted(e.file);
        case Kind::PlayMusic:
            return prefix + "music " + quoted(e.file) + " loop=" + (e.flag ? "1" : "0");
        case Kind::StopMusic:
            return prefix + "stop music release=" + (e.flag ? "1" : "0");
        case Kind::PauseMusic:
            return prefix + "pause music";
        case Kind::ResumeMusic:
            return prefix + "resume music";
        case Kind::RewindMusic:
            return prefix + "rewind music";
        case Kind::PreloadMusic:
            return prefix + "preload music " + quoted(e.file);
        case Kind::MusicVolume:
            return prefix + "music volume " + volumeText(e.volume);
        case Kind::EffectsVolume:
            return prefix + "effects volume " + volumeText(e.volume);
    }
    // Reached when the kind matches none of the cases above, so the caller still gets a printable
    // line.
    return prefix + "?";
}

AudioEngine& AudioEngine::instance() {
    static AudioEngine engine;
    return engine;
}

// The silent device opens without fail.
AudioEngine::AudioEngine() : m_device(std::make_unique<SilentAudioDevice>()) { (void)m_device->open(); }

// Swaps the device while keeping the engine usable: a null argument or a device that fails to open
// ends in the silent one, so m_device is not left null. Everything loaded is released first,
// because the handles mean nothing to the next device. Sounds are not reloaded here; they are read
// again when next requested.
void AudioEngine::setDevice(std::unique_ptr<AudioDevice> device) {
    releaseAll();
    m_device->close();
    m_device = device ? std::move(device) : std::make_unique<SilentAudioDevice>();
    if (!m_device->open()) {
        log("Audio: the sound device did not open, playing silently");
        m_device = std::make_unique<SilentAudioDevice>();
        (void)m_device->open();  // the silent device opens without fail
    }
    // The new device knows nothing of volumes set earlier, so both are applied again from the
    // stored values.
    m_device->setMusicVolume(deviceVolume(m_musicVolume));
    m_device->setEffectsVolume(deviceVolume(m_effectsVolume));
}

// --- effects -----------------------------------------------------------------------

unsigned int AudioEngine::playEffect(const std::string& file, bool loop) {
    // The id is handed out even when the sound cannot be read or started, so callers get a usable
    // number either way. When the counter wraps round to 0 it moves on to 1, since 0 stands for no
    // particular effect in the events.
    const unsigned int id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
    emit({AudioEvent::Kind::PlayEffect, file, loop, id, 0.f});
    if (const SoundHandle sound = effectSound(file)) {
        const ChannelHandle channel = m_device->playEffect(sound, loop);
        // Only a channel that is really playing is recorded. For other ids liveEffect finds
        // nothing, and a later stop, pause or resume does no more than emit its event.
        if (channel != 0 && m_device->isChannelActive(channel)) m_effects[id] = Effect{channel, file};
    }
    return id;
}

void AudioEngine::stopEffect(unsigned int id) {
    emit({AudioEvent::Kind::StopEffect, {}, false, id, 0.f});
    if (Effect* effect = liveEffect(id)) {
        m_device->stopChannel(effect->channel);
        m_effects.erase(id);
    }
}

void AudioEngine::pauseEffect(unsigned int id) {
    emit({AudioEvent::Kind::PauseEffect, {}, false, id, 0.f});
    if (Effect* effect = liveEffect(id)) m_device->pauseChannel(effect->channel);
}

void AudioEngine::resumeEffect(unsigned int id) {
    emit({AudioEvent::Kind::ResumeEffect, {}, false, id, 0.f});
    if (Effect* effect = liveEffect(id)) m_device->resumeChannel(effect->channel);
}

void AudioEngine::stopAllEffects() {
    emit({AudioEvent::Kind::StopAllEffects, {}, false, 0, 0.f});
    for (const auto& [id, effect] : m_effects) m_device->stopChannel(effect.channel);
    m_effects.clear();
}

void AudioEngine::pauseAllEffects() {
    emit({AudioEvent::Kind::PauseAllEffects, {}, false, 0, 0.f});
    // Drops ended effects first, so the device is asked to pause only channels it still reports as
    // active.
    forgetFinished();
    for (const auto& [id, effect] : m_effects) m_device->pauseChannel(effect.channel);
}

void AudioEngine::resumeAllEffects() {
    emit({AudioEvent::Kind::ResumeAllEffects, {}, false, 0, 0.f});
    forgetFinished();
    for (const auto& [id, effect] : m_effects) m_device->resumeChannel(effect.channel);
}

void AudioEngine::preloadEffect(const std::string& file) {
    emit({AudioEvent::Kind::PreloadEffect, file, false, 0, 0.f});
    // A sound that cannot be read is logged once and stays silent when played.
    (void)effectSound(file);
}

void AudioEngine::unloadEffect(const std::string& file) {
    emit({AudioEvent::Kind::UnloadEffect, file, false, 0, 0.f});
    // Every playing instance of the file must be stopped and forgotten before its sound is
    // unloaded below, or a channel could go on using data that is gone.
    std::erase_if(m_effects, [&](const auto& entry) {
        if (entry.second.file != file) return false;
        m_device->stopChannel(entry.second.channel);
        return true;
    });
    const auto it = m_sounds.find(file);
    if (it == m_sounds.end()) return;
    m_device->unloadEffect(it->second);
    m_sounds.erase(it);
}

std::size_t AudioEngine::activeEffectCount() {
    forgetFinished();
    return m_effects.size();
}

// --- music -------------------------------------------------------------------------

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    emit({AudioEvent::Kind::PlayMusic, file, loop, 0, 0.f});
    // Music the device cannot start stays silent; the request is already
    // reported to the observer above, and the game plays on either way.
    if (loadMusic(file)) (void)m_device->playMusic(m_music, loop);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    emit({AudioEvent::Kind::StopMusic, {}, releaseData, 0, 0.f});
    m_device->stopMusic();
    // Without a release the track stays loaded, and playing the same file again skips reading it.
    if (releaseData) releaseMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    emit({AudioEvent::Kind::PauseMusic, {}, false, 0, 0.f});
    if (m_music) m_device->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    emit({AudioEvent::Kind::ResumeMusic, {}, false, 0, 0.f});
    if (m_music) m_device->resumeMusic();
}

void AudioEngine::rewindBackgroundMusic() {
    emit({AudioEvent::Kind::RewindMusic, {}, false, 0, 0.f});
    if (m_music) m_device->rewindMusic();
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    emit({AudioEvent::Kind::PreloadMusic, file, false, 0, 0.f});
    // Music that cannot be read is logged once and stays silent when played.
    (void)loadMusic(file);
}

bool AudioEngine::isBackgroundMusicPlaying() const { return m_music != 0 && m_device->isMusicPlaying(); }

// --- volumes -------------------------------------------------------------------------

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // The unclamped value is stored and reported, while the device gets the clamped one: for 1.5
    // the observer sees 1.5 and the device plays at 1.
    m_musicVolume = volume;
    m_device->setMusicVolume(deviceVolume(volume));
    emit({AudioEvent::Kind::MusicVolume, {}, false, 0, volume});
}

void AudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = volume;
    m_device->setEffectsVolume(deviceVolume(volume));
    emit({AudioEvent::Kind::EffectsVolume, {}, false, 0, volume});
}

// The device advances first, so effects that end during this step are forgotten in the same call.
void AudioEngine::update(double seconds) {
    m_device->update(seconds);
    forgetFinished();
}

// Back to the starting state: silent device, no observer, ids from 1, full volumes. Releasing the
// sounds emits no events, so the observer is not told of it.
void AudioEngine::reset() {
    releaseAll();
    m_device->close();
    m_device = std::make_unique<SilentAudioDevice>();
    (void)m_device->open();  // the silent device opens without fail
    m_observer = nullptr;
    m_nextId = 1;
    m_musicVolume = 1.f;
    m_effectsVolume = 1.f;
}

// --- internal functions -----------------------------------------------------------

void AudioEngine::emit(AudioEvent event) {
    if (m_observer) m_observer(event);
}

std::optional<SoundData> AudioEngine::readSound(const std::string& file) {
    auto bytes = FileSystem::readAsset(file);
    if (!bytes) {
        logOnce("audio-missing:" + file, "Audio: missing sound \"" + file + "\"");
        return std::nullopt;
    }
    SoundData data;
    data.name = file;
    data.path = FileSystem::fullPath(file);
    // The format is detected before the next line moves the bytes away; swapped, it would examine
    // an emptied buffer.
    data.format = detectSoundFormat(*bytes);
    data.bytes = std::move(*bytes);
    return data;
}

// Returns the device handle for a file, loading it on first use, or 0 on failure. Failures are not
// cached, so a sound that was missing is tried again at the next request, though logged only once.
SoundHandle AudioEngine::effectSound(const std::string& file) {
    if (const auto it = m_sounds.find(file); it != m_sounds.end()) return it->second;
    const auto data = readSound(file);
    if (!data) return 0;
    const SoundHandle sound = m_device->loadEffect(*data);
    if (sound == 0) {
        logOnce("audio-unplayable:" + file, "Audio: cannot play \"" + file + "\"");
        return 0;
    }
    m_sounds[file] = sound;
    return sound;
}

// Looks up an effect that is still playing and, as a side effect, erases the entry of one that has
// ended. The pointer refers into m_effects, so use it before erasing that entry, as stopEffect
// does.
AudioEngine::Effect* AudioEngine::liveEffect(unsigned int id) {
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) return nullptr;
    if (!m_device->isChannelActive(it->second.channel)) {
        m_effects.erase(it);
        return nullptr;
    }
    return &it->second;
}

void AudioEngine::forgetFinished() {
    std::erase_if(m_effects, [this](const auto& entry) { return !m_device->isChannelActive(entry.second.channel); });
}

// Makes the file the one loaded track. If it already is, nothing is read or restarted here.
// Otherwise the old track is released before the new one is read, so a failed load leaves no music
// at all, and preloading another file also drops the current one.
bool AudioEngine::loadMusic(const std::string& file) {
    if (m_music != 0 && m_musicFile == file) return true;
    releaseMusic();
    const auto data = readSound(file);
    if (!data) return false;
    m_music = m_device->loadMusic(*data);
    if (m_music == 0) {
        logOnce("audio-unplayable:" + file, "Audio: cannot play \"" + file + "\" as music");
        return false;
    }
    m_musicFile = file;
    return true;
}

// Clears the handle and the file name together, because loadMusic relies on the two agreeing. With
// nothing loaded it does no harm.
void AudioEngine::releaseMusic() {
    if (m_music != 0) m_device->unloadMusic(m_music);
    m_music = 0;
    m_musicFile.clear();
}

// Order matters: channels stop before their sounds are unloaded, and music stops before its data
// goes. The device must still be open, so callers close it only afterwards. Volumes are left
// alone.
void AudioEngine::releaseAll() {
    for (const auto& [id, effect] : m_effects) m_device->stopChannel(effect.channel);
    m_effects.clear();
    for (const auto& [file, sound] : m_sounds) m_device->unloadEffect(sound);
    m_sounds.clear();
    m_device->stopMusic();
    releaseMusic();
}

}  // namespace engine
