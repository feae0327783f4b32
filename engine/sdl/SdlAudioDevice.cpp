/*
 * Plays short effects on mixer channels and one streamed music track, handing out integer handles
 * in which 0 means failure. A play handle leads to its mixer channel through m_playing, and
 * m_owner records which handle last started on each channel; liveMixerChannel() wants both to
 * agree, so an old handle cannot touch a newer sound on a reused channel. open() must succeed
 * before anything can be loaded or played, while volumes may be set earlier and are applied when
 * it does. close() releases every sound, so sound handles from before it find nothing afterwards.
 */
#include "SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/Log.h"

namespace engine {

// --- internal functions -------------------------------------------------------------

namespace {

/// Device volume 0..1 (anything above plays at full) to mixer units.
int mixerVolume(float volume) {
    const float clamped = std::clamp(volume, 0.f, 1.f);
    // Adding a half rounds to the nearest unit: with a maximum of 128, 0.3 gives 38.4 + 0.5, cut
    // to 38, and 0.7 gives 89.6 + 0.5, cut to 90.
    return static_cast<int>(clamped * MIX_MAX_VOLUME + 0.5f);
}

// The stream borrows the bytes without copying them, so they must outlive every read. Effects meet
// this because they are decoded in full within the load call.
SDL_RWops* memoryStream(const SoundData& sound) {
    return SDL_RWFromConstMem(sound.bytes.data(), static_cast<int>(sound.bytes.size()));
}

}  // namespace

// --- public functions ---------------------------------------------------------------

SdlAudioDevice::~SdlAudioDevice() { close(); }

bool SdlAudioDevice::open() {
    if (m_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("SdlAudio: no audio subsystem: %s", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, kBufferSamples) != 0) {
        log("SdlAudio: cannot open the mixer: %s", Mix_GetError());
        // Undo the steps already taken, so a failed open leaves nothing initialised and can be
        // tried again.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const int channels = Mix_AllocateChannels(kInitialChannels);
    // One slot per mixer channel, with 0 for a channel nothing was started on. The vector's size
    // also serves as the channel count from here on.
    m_owner.assign(static_cast<std::size_t>(std::max(channels, 0)), 0);
    Mix_Volume(-1, m_effectsVolume);
    Mix_VolumeMusic(m_musicVolume);
    m_open = true;
    return true;
}

void SdlAudioDevice::close() {
    if (!m_open) return;
    // Chunks and music have to be freed while the mixer is still open, so this comes before the
    // shutdown calls.
    freeAll();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

void SdlAudioDevice::freeAll() {
    // Silence everything first, so the mixer is not reading a sound while it is freed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [handle, chunk] : m_chunks) Mix_FreeChunk(chunk);
    m_chunks.clear();
    for (auto& [handle, music] : m_music) Mix_FreeMusic(music->music);
    // Clearing destroys the byte buffers, which is why each music object that streams from them
    // was freed in the loop before.
    m_music.clear();
    m_playing.clear();
    std::fill(m_owner.begin(), m_owner.end(), 0);
    m_currentMusic = 0;
}

// --- effects ------------------------------------------------------------------------

SoundHandle SdlAudioDevice::loadEffect(const SoundData& sound) {
    if (!m_open || sound.bytes.empty()) return 0;
    // The final 1 makes the mixer close the stream, whether or not decoding works.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(memoryStream(sound), 1);
    if (!chunk) {
        logOnce("SdlAudio:effect:" + sound.name, "SdlAudio: cannot decode \"" + sound.name + "\": " + Mix_GetError());
        return 0;
    }
    // Effects and music draw from the same counter, so no handle is valid in both maps.
    const SoundHandle handle = m_nextSound++;
    m_chunks.emplace(handle, chunk);
    return handle;
}

// One sound may be playing under several handles, so the whole map is searched. A finished handle
// is dropped without a halt, because its channel may already belong to another sound.
void SdlAudioDevice::haltSound(SoundHandle sound) {
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (it->second.sound == sound) {
            if (liveMixerChannel(it->first) >= 0) Mix_HaltChannel(it->second.mixerChannel);
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlAudioDevice::unloadEffect(SoundHandle sound) {
    const auto it = m_chunks.find(sound);
    if (it == m_chunks.end()) return;
    haltSound(sound);
    Mix_FreeChunk(it->second);
    m_chunks.erase(it);
}

// Picks the lowest idle channel. When all are busy the pool doubles, 16 to 32 to 64 to 128, and
// the first new channel has the old count as its index. Returns -1 at the limit or when the mixer
// allocates no more.
int SdlAudioDevice::freeMixerChannel() {
    for (std::size_t i = 0; i < m_owner.size(); ++i) {
        const int channel = static_cast<int>(i);
        if (!Mix_Playing(channel) && !Mix_Paused(channel)) return channel;
    }
    const int have = static_cast<int>(m_owner.size());
    if (have >= kMaxChannels) return -1;
    const int now = Mix_AllocateChannels(std::min(std::max(have * 2, kInitialChannels), kMaxChannels));
    if (now <= have) return -1;
    m_owner.resize(static_cast<std::size_t>(now), 0);
    return have;
}

ChannelHandle SdlAudioDevice::playEffect(SoundHandle sound, bool loop) {
    const auto it = m_chunks.find(sound);
    if (!m_open || it == m_chunks.end()) return 0;
    const int channel = freeMixerChannel();
    if (channel < 0) {
        logOnce("SdlAudio:channels", "SdlAudio: every mixer channel is busy; effect not started");
        return 0;
    }
    // Set per play as well, since channels added by freeMixerChannel() have not been given the
    // effects volume yet.
    Mix_Volume(channel, m_effectsVolume);
    if (Mix_PlayChannel(channel, it->second, loop ? -1 : 0) < 0) {
        log("SdlAudio: cannot play an effect: %s", Mix_GetError());
        return 0;
    }
    // Forget what played on this mixer channel before: that handle is finished.
    const ChannelHandle previous = m_owner[static_cast<std::size_t>(channel)];
    if (previous) m_playing.erase(previous);
    const ChannelHandle handle = m_nextChannel++;
    m_owner[static_cast<std::size_t>(channel)] = handle;
    m_playing.emplace(handle, Playing{channel, sound});
    return handle;
}

// Returns -1 for an unknown or finished handle, for a closed device, and for a channel that has
// since been given to another handle. A paused effect still counts as live.
int SdlAudioDevice::liveMixerChannel(ChannelHandle channel) const {
    const auto it = m_playing.find(channel);
    if (!m_open || it == m_playing.end()) return -1;
    const int mixer = it->second.mixerChannel;
    if (mixer < 0 || static_cast<std::size_t>(mixer) >= m_owner.size()) return -1;
    if (m_owner[static_cast<std::size_t>(mixer)] != channel) return -1;
    return (Mix_Playing(mixer) || Mix_Paused(mixer)) ? mixer : -1;
}

void SdlAudioDevice::stopChannel(ChannelHandle channel) {
    const int mixer = liveMixerChannel(channel);
    if (mixer >= 0) Mix_HaltChannel(mixer);
    // Erase after the lookup above, which needs the entry. Finished handles are cleaned up here
    // too.
    m_playing.erase(channel);
}

void SdlAudioDevice::pauseChannel(ChannelHandle channel) {
    const int mixer = liveMixerChannel(channel);
    if (mixer >= 0) Mix_Pause(mixer);
}

void SdlAudioDevice::resumeChannel(ChannelHandle channel) {
    const int mixer = liveMixerChannel(channel);
    if (mixer >= 0) Mix_Resume(mixer);
}

bool SdlAudioDevice::isChannelActive(ChannelHandle channel) const { return liveMixerChannel(channel) >= 0; }

int SdlAudioDevice::channelVolume(ChannelHandle channel) const {
    const int mixer = liveMixerChannel(channel);
    return mixer >= 0 ? Mix_Volume(mixer, -1) : -1;
}

void SdlAudioDevice::setEffectsVolume(float volume) {
    m_effectsVolume = mixerVolume(volume);
    if (m_open) Mix_Volume(-1, m_effectsVolume);
}

// --- music --------------------------------------------------------------------------

SoundHandle SdlAudioDevice::loadMusic(const SoundData& sound) {
    if (!m_open || sound.bytes.empty()) return 0;
    auto music = std::make_unique<Music>();
    // Keep a copy, because the mixer goes on reading while the music plays and the caller's data
    // may be gone by then.
    music->bytes = sound.bytes;
    SDL_RWops* stream = SDL_RWFromConstMem(music->bytes.data(), static_cast<int>(music->bytes.size()));
    music->music = Mix_LoadMUS_RW(stream, 1);
    if (!music->music) {
        logOnce("SdlAudio:music:" + sound.name,
                "SdlAudio: cannot decode music \"" + sound.name + "\": " + Mix_GetError());
        return 0;
    }
    const SoundHandle handle = m_nextSound++;
    m_music.emplace(handle, std::move(music));
    return handle;
}

void SdlAudioDevice::unloadMusic(SoundHandle music) {
    const auto it = m_music.find(music);
    if (it == m_music.end()) return;
    if (m_currentMusic == music) stopMusic();
    // Free the music before the erase destroys the bytes it reads from.
    Mix_FreeMusic(it->second->music);
    m_music.erase(it);
}

bool SdlAudioDevice::playMusic(SoundHandle music, bool loop) {
    const auto it = m_music.find(music);
    if (!m_open || it == m_music.end()) return false;
    Mix_HaltMusic();
    // 0 plays once; -1 repeats until stopped.
    if (Mix_PlayMusic(it->second->music, loop ? -1 : 0) != 0) {
        log("SdlAudio: cannot play music: %s", Mix_GetError());
        m_currentMusic = 0;
        return false;
    }
    Mix_VolumeMusic(m_musicVolume);
    // This stays set when a track ends by itself, so isMusicPlaying() also has to ask the mixer.
    m_currentMusic = music;
    return true;
}

void SdlAudioDevice::stopMusic() {
    if (m_open) Mix_HaltMusic();
    m_currentMusic = 0;
}

void SdlAudioDevice::pauseMusic() {
    if (m_open && m_currentMusic) Mix_PauseMusic();
}

void SdlAudioDevice::resumeMusic() {
    if (m_open && m_currentMusic) Mix_ResumeMusic();
}

void SdlAudioDevice::rewindMusic() {
    if (m_open && m_currentMusic) Mix_RewindMusic();
}

bool SdlAudioDevice::isMusicPlaying() const {
    // The mixer reports paused music as playing, hence the separate pause test.
    return m_open && m_currentMusic != 0 && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlAudioDevice::setMusicVolume(float volume) {
    m_musicVolume = mixerVolume(volume);
    if (m_open) Mix_VolumeMusic(m_musicVolume);
}

int SdlAudioDevice::musicVolume() const { return m_open ? Mix_VolumeMusic(-1) : -1; }

}  // namespace engine
