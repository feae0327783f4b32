/*
 * Passes the engine's sound calls on to the page's JavaScript object and keeps only handles and a
 * little music state on this side. Nothing reaches that object until open() has found it working;
 * before that, loading and playing return 0 or false and the other calls do nothing. A loaded
 * sound gets the next number as its handle, and the table of loaded handles decides which later
 * play and unload calls are passed on.
 */
#include "WebAudioDevice.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "engine/Log.h"

namespace web {

namespace {

/// The page's audio side (Module.tavolinAudio) is there and working.
bool pageHasAudio() {
    return EM_ASM_INT({ return (Module.tavolinAudio && Module.tavolinAudio.available()) ? 1 : 0; }) != 0;
}

float clampVolume(float volume) {
    // Written as a negated test because every comparison with NaN is false: `volume <= 0` would
    // let it through.
    if (!(volume > 0.f)) return 0.f;  // NaN too
    return std::min(volume, 1.f);
}

}  // namespace

WebAudioDevice::~WebAudioDevice() { close(); }

bool WebAudioDevice::open() {
    m_open = pageHasAudio();
    if (!m_open) engine::log("WebAudioDevice: this browser has no Web Audio; the game plays silent");
    return m_open;
}

// The handle counters run on across a close, so a handle from before it is not given out again
// after reopening and is simply unknown.
void WebAudioDevice::close() {
    if (!m_open) return;
    EM_ASM({ Module.tavolinAudio.reset(); });
    m_sounds.clear();
    m_music = 0;
    m_open = false;
}

engine::SoundHandle WebAudioDevice::load(const engine::SoundData& sound) {
    if (!m_open || sound.bytes.empty()) return 0;
    if (sound.format != engine::SoundFormat::Ogg && sound.format != engine::SoundFormat::Wav) return 0;
    const engine::SoundHandle handle = m_nextSound++;
    // The slice copies the bytes out of the wasm heap, so the page does not depend on the caller's
    // buffer after this call. No result comes back: a handle says that the sound was handed over,
    // not that it could be decoded.
    EM_ASM({ Module.tavolinAudio.load($0, HEAPU8.slice($1, $1 + $2), UTF8ToString($3)); }, handle,
           sound.bytes.data(), sound.bytes.size(), sound.name.c_str());
    return handle;
}

engine::SoundHandle WebAudioDevice::loadEffect(const engine::SoundData& sound) {
    const engine::SoundHandle handle = load(sound);
    if (handle) m_sounds[handle] = false;
    return handle;
}

void WebAudioDevice::unloadEffect(engine::SoundHandle sound) {
    // The erase doubles as the check: an unknown handle, or one already unloaded, removes nothing
    // and the page is not called.
    if (!m_open || !m_sounds.erase(sound)) return;
    EM_ASM({ Module.tavolinAudio.unload($0); }, sound);
}

engine::ChannelHandle WebAudioDevice::playEffect(engine::SoundHandle sound, bool loop) {
    if (!m_open || !m_sounds.count(sound)) return 0;
    const engine::ChannelHandle channel = m_nextChannel++;
    EM_ASM({ Module.tavolinAudio.playEffect($0, $1, !!$2); }, channel, sound, loop ? 1 : 0);
    return channel;
}

void WebAudioDevice::stopChannel(engine::ChannelHandle channel) {
    if (m_open && channel) EM_ASM({ Module.tavolinAudio.stopChannel($0); }, channel);
}

void WebAudioDevice::pauseChannel(engine::ChannelHandle channel) {
    if (m_open && channel) EM_ASM({ Module.tavolinAudio.pauseChannel($0); }, channel);
}

void WebAudioDevice::resumeChannel(engine::ChannelHandle channel) {
    if (m_open && channel) EM_ASM({ Module.tavolinAudio.resumeChannel($0); }, channel);
}

bool WebAudioDevice::isChannelActive(engine::ChannelHandle channel) const {
    if (!m_open || !channel) return false;
    return EM_ASM_INT({ return Module.tavolinAudio.channelActive($0) ? 1 : 0; }, channel) != 0;
}

void WebAudioDevice::setEffectsVolume(float volume) {
    if (m_open) EM_ASM({ Module.tavolinAudio.setVolume('effects', $0); }, double(clampVolume(volume)));
}

engine::SoundHandle WebAudioDevice::loadMusic(const engine::SoundData& sound) {
    const engine::SoundHandle handle = load(sound);
    if (handle) m_sounds[handle] = true;
    return handle;
}

void WebAudioDevice::unloadMusic(engine::SoundHandle music) {
    if (!m_open || !m_sounds.count(music)) return;
    // Stopped first, while the page still has the sound, which also clears m_music so that it does
    // not name an unloaded track.
    if (music == m_music) stopMusic();
    m_sounds.erase(music);
    EM_ASM({ Module.tavolinAudio.unload($0); }, music);
}

bool WebAudioDevice::playMusic(engine::SoundHandle music, bool loop) {
    if (!m_open || !m_sounds.count(music)) return false;
    m_music = music;
    m_musicPaused = false;
    EM_ASM({ Module.tavolinAudio.playMusic($0, !!$1); }, music, loop ? 1 : 0);
    return true;
}

void WebAudioDevice::stopMusic() {
    if (!m_open) return;
    m_music = 0;
    m_musicPaused = false;
    EM_ASM({ Module.tavolinAudio.stopMusic(); });
}

void WebAudioDevice::pauseMusic() {
    if (!m_open || !m_music) return;
    m_musicPaused = true;
    EM_ASM({ Module.tavolinAudio.pauseMusic(); });
}

void WebAudioDevice::resumeMusic() {
    if (!m_open || !m_music) return;
    m_musicPaused = false;
    EM_ASM({ Module.tavolinAudio.resumeMusic(); });
}

void WebAudioDevice::rewindMusic() {
    if (m_open && m_music) EM_ASM({ Module.tavolinAudio.rewindMusic(); });
}

bool WebAudioDevice::isMusicPlaying() const {
    // A pause is answered from here. The page has to be asked for the rest, since m_music stays
    // set when a track that does not loop reaches its end.
    if (!m_open || !m_music || m_musicPaused) return false;
    return EM_ASM_INT({ return Module.tavolinAudio.musicActive() ? 1 : 0; }) != 0;
}

void WebAudioDevice::setMusicVolume(float volume) {
    if (m_open) EM_ASM({ Module.tavolinAudio.setVolume('music', $0); }, double(clampVolume(volume)));
}

}  // namespace web
