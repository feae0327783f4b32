/*
 * Works out how long a sound lasts from its file bytes, and provides a device that makes no sound
 * but keeps time as if it did. Loading a sound stores just its duration; playing one starts a
 * countdown that update lowers by the seconds passed, dropping entries that run out. Looping
 * entries have no countdown and are not ended by update. Effects and music share one table of
 * sounds and one run of handles, in which 0 means none.
 */
#include "engine/AudioDevice.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

// --- constants -----------------------------------------------------------------

namespace {
constexpr std::size_t kOggPageHeaderSize = 27;     // bytes before the segment table
constexpr std::size_t kOggGranuleOffset = 6;       // bytes into the page header
constexpr std::size_t kOggSerialOffset = 14;       // bytes into the page header
constexpr std::size_t kOggSegmentCountOffset = 26;
constexpr std::size_t kVorbisIdSize = 16;          // type, "vorbis", version, channels, rate
constexpr std::size_t kVorbisRateOffset = 12;      // bytes into the identification packet
constexpr std::size_t kWavHeaderSize = 12;         // "RIFF", size, "WAVE"
constexpr std::size_t kWavChunkHeaderSize = 8;     // id, size
constexpr std::size_t kWavByteRateOffset = 8;      // bytes into the "fmt " chunk's data
/// Time left, in seconds, below which a channel counts as finished (frame
/// steps add up in floating point).
constexpr double kEndEpsilon = 1e-6;

// --- internal functions -----------------------------------------------------------

bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag) {
    const std::size_t n = std::strlen(tag);
    return at + n <= bytes.size() && std::memcmp(bytes.data() + at, tag, n) == 0;
}

// Little-endian: the bytes 44 AC 00 00 (hex) give 44100. The caller must have checked that four
// bytes are there.
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8u |
           static_cast<std::uint32_t>(b[at + 2]) << 16u | static_cast<std::uint32_t>(b[at + 3]) << 24u;
}

std::uint64_t readU64(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint64_t>(readU32(b, at)) | static_cast<std::uint64_t>(readU32(b, at + 4)) << 32u;
}

bool isOggPage(std::span<const std::uint8_t> b, std::size_t at) {
    // A true result also promises a full header of readable bytes, which the field reads in
    // oggDuration rely on.
    return at + kOggPageHeaderSize <= b.size() && hasTag(b, at, "OggS") && b[at + 4] == 0;
}

std::optional<double> oggDuration(std::span<const std::uint8_t> b) {
    if (!isOggPage(b, 0)) return std::nullopt;
    // The segment table has one byte per segment, so with a count of 1 the first packet starts at
    // byte 27 + 1 = 28.
    const std::size_t packet = kOggPageHeaderSize + b[kOggSegmentCountOffset];
    if (packet + kVorbisIdSize > b.size() || b[packet] != 1 || !hasTag(b, packet + 1, "vorbis")) return std::nullopt;
    const std::uint32_t rate = readU32(b, packet + kVorbisRateOffset);
    if (rate == 0) return std::nullopt;
    const std::uint32_t serial = readU32(b, kOggSerialOffset);

    // The last page of this stream whose granule is set (-1: no packet ends there).
    for (std::size_t at = b.size() - kOggPageHeaderSize + 1; at-- > 0;) {
        // The search runs backwards byte by byte from the last place where a header fits, so the
        // first page accepted is the last in the file. Pages of other streams are skipped by their
        // serial number.
        if (!isOggPage(b, at) || readU32(b, at + kOggSerialOffset) != serial) continue;
        const auto granule = static_cast<std::int64_t>(readU64(b, at + kOggGranuleOffset));
        if (granule < 0) continue;
        // For Vorbis the granule is a count of samples: 441000 at a rate of 44100 gives 10
        // seconds.
        return static_cast<double>(granule) / rate;
    }
    return std::nullopt;
}

// Walks the chunks after the RIFF header, which the caller has already recognised. The format
// chunk must come before the data chunk, since its byte rate turns the data size into seconds:
// 176400 bytes at 88200 per second last 2 seconds.
std::optional<double> wavDuration(std::span<const std::uint8_t> b) {
    std::uint32_t byteRate = 0;
    std::size_t at = kWavHeaderSize;
    while (at + kWavChunkHeaderSize <= b.size()) {
        const std::size_t size = readU32(b, at + 4);
        const std::size_t data = at + kWavChunkHeaderSize;
        if (hasTag(b, at, "fmt ") && size >= kWavByteRateOffset + 4 && data + kWavByteRateOffset + 4 <= b.size()) {
            byteRate = readU32(b, data + kWavByteRateOffset);
        } else if (hasTag(b, at, "data")) {
            if (byteRate == 0) return std::nullopt;
            const std::size_t present = std::min(size, b.size() - data);  // a cut-off file plays what it has
            return static_cast<double>(present) / byteRate;
        }
        // A chunk that claims more bytes than are left ends the walk, as nothing can follow it.
        if (size > b.size() - data) break;
        at = data + size + (size & 1u);  // chunks are padded to an even size
    }
    return std::nullopt;
}
}  // namespace

// --- public functions ---------------------------------------------------------------

SoundFormat detectSoundFormat(std::span<const std::uint8_t> bytes) {
    if (hasTag(bytes, 0, "OggS")) return SoundFormat::Ogg;
    if (hasTag(bytes, 0, "RIFF") && hasTag(bytes, 8, "WAVE")) return SoundFormat::Wav;
    return SoundFormat::Unknown;
}

std::optional<double> soundDuration(std::span<const std::uint8_t> bytes) {
    switch (detectSoundFormat(bytes)) {
        case SoundFormat::Ogg: return oggDuration(bytes);
        case SoundFormat::Wav: return wavDuration(bytes);
        case SoundFormat::Unknown: break;
    }
    return std::nullopt;
}

// --- silent device ---------------------------------------------------------------------

void SilentAudioDevice::close() {
    m_channels.clear();
    m_music = {};
    m_sounds.clear();
}

SoundHandle SilentAudioDevice::addSound(const SoundData& sound) {
    if (sound.format == SoundFormat::Unknown) return 0;
    // Handles go back to 1 after a wrap, because 0 reports failure.
    const SoundHandle handle = m_nextSound++;
    if (m_nextSound == 0) m_nextSound = 1;
    m_sounds[handle] = Sound{soundDuration(sound.bytes)};
    return handle;
}

// Overwrites playing in full, unpaused, and returns false if it would be over at once: a sound
// that does not loop and has an unknown or negligible duration. The caller must then discard
// playing, which has already been changed.
bool SilentAudioDevice::start(Playing& playing, SoundHandle sound, bool loop) const {
    const auto it = m_sounds.find(sound);
    playing = Playing{sound, loop, false, 0};
    if (loop) return true;
    if (it == m_sounds.end() || !it->second.duration || *it->second.duration <= kEndEpsilon) return false;
    playing.remaining = *it->second.duration;
    return true;
}

SoundHandle SilentAudioDevice::loadEffect(const SoundData& sound) { return addSound(sound); }

void SilentAudioDevice::unloadEffect(SoundHandle sound) {
    std::erase_if(m_channels, [sound](const auto& entry) { return entry.second.sound == sound; });
    m_sounds.erase(sound);
}

ChannelHandle SilentAudioDevice::playEffect(SoundHandle sound, bool loop) {
    if (m_sounds.count(sound) == 0) return 0;
    const ChannelHandle channel = m_nextChannel++;
    if (m_nextChannel == 0) m_nextChannel = 1;
    Playing playing;
    // A sound that is over at once still gets a channel number, but no entry; 0 is returned only
    // for an unknown sound.
    if (start(playing, sound, loop)) m_channels[channel] = playing;
    return channel;
}

void SilentAudioDevice::pauseChannel(ChannelHandle channel) {
    const auto it = m_channels.find(channel);
    if (it != m_channels.end()) it->second.paused = true;
}

void SilentAudioDevice::resumeChannel(ChannelHandle channel) {
    const auto it = m_channels.find(channel);
    if (it != m_channels.end()) it->second.paused = false;
}

bool SilentAudioDevice::isChannelPaused(ChannelHandle channel) const {
    const auto it = m_channels.find(channel);
    return it != m_channels.end() && it->second.paused;
}

SoundHandle SilentAudioDevice::loadMusic(const SoundData& sound) { return addSound(sound); }

void SilentAudioDevice::unloadMusic(SoundHandle music) {
    if (m_music.sound == music) m_music = {};
    m_sounds.erase(music);
}

bool SilentAudioDevice::playMusic(SoundHandle music, bool loop) {
    if (m_sounds.count(music) == 0) return false;
    if (!start(m_music, music, loop)) m_music = {};
    return true;
}

void SilentAudioDevice::rewindMusic() {
    if (m_music.sound == 0) return;
    // start clears the pause, so it is saved here and put back: rewinding paused music leaves it
    // paused at the beginning.
    const bool paused = m_music.paused;
    if (!start(m_music, m_music.sound, m_music.loop)) {
        m_music = {};
        return;
    }
    m_music.paused = paused;
}

void SilentAudioDevice::update(double seconds) {
    if (seconds <= 0) return;
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        Playing& p = it->second;
        if (!p.loop && !p.paused) p.remaining -= seconds;
        // Looping entries keep remaining at 0, so without the loop test they would be erased at
        // the first update. erase returns the following entry, which keeps the iterator valid.
        it = !p.loop && p.remaining <= kEndEpsilon ? m_channels.erase(it) : std::next(it);
    }
    if (m_music.sound != 0 && !m_music.loop && !m_music.paused) {
        m_music.remaining -= seconds;
        if (m_music.remaining <= kEndEpsilon) m_music = {};
    }
}

}  // namespace engine
