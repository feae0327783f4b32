/*
 * Feeds hand-made OGG and WAV bytes to the format and length parsers, then plays some of them on
 * the silent device, which keeps time without sound. The parser tests call the free functions
 * directly. The device tests turn bytes into a sound handle, that into channel handles, and move
 * the channels on by passing seconds to update(). A handle of 0 means failure, both for loading
 * and for playing.
 */
#include "engine/AudioDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ServiceFixtures.h"

namespace {

using engine::SoundFormat;
using servicetest::oggSound;
using servicetest::wavSound;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct Stream {
    const char* what;
    std::vector<std::uint8_t> bytes;
    SoundFormat format;
    std::optional<double> seconds;
};

TEST(AudioDeviceTest, FormatAndLengthComeFromTheContents) {
    // The data runs at 16000 bytes a second, so losing 8000 leaves 0.5 s: the length must follow
    // the bytes present, not the size the header still declares.
    std::vector<std::uint8_t> cutWav = wavSound(16000);
    cutWav.resize(cutWav.size() - 8000);  // half the data missing
    std::vector<std::uint8_t> noRate = oggSound(0, 1000);
    std::vector<std::uint8_t> headerOnly = oggSound(44100, 0);
    // An Ogg page header with one segment entry takes 28 bytes and the Vorbis identification
    // packet 30, which makes 58.
    headerOnly.resize(58);  // the identification page alone
    std::vector<std::uint8_t> opus = oggSound(48000, 48000);
    // Byte 28 holds the packet type, so byte 29 is the first letter of "vorbis".
    opus[29] = 'X';  // not a Vorbis identification packet

    const Stream cases[] = {
        {"vorbis 2 s", oggSound(44100, 88200), SoundFormat::Ogg, 2.0},
        {"vorbis 0.25 s", oggSound(22050, 5512 + 1), SoundFormat::Ogg, 5513.0 / 22050.0},
        {"vorbis header only", headerOnly, SoundFormat::Ogg, 0.0},
        {"vorbis rate 0", noRate, SoundFormat::Ogg, std::nullopt},
        {"ogg, not vorbis", opus, SoundFormat::Ogg, std::nullopt},
        {"wav 0.5 s", wavSound(8000), SoundFormat::Wav, 0.5},
        {"wav cut off", cutWav, SoundFormat::Wav, 0.5},
        {"riff, not wave", bytesOf("RIFF\x04\0\0\0AVI LIST"), SoundFormat::Unknown, std::nullopt},
        {"mp3 frame", bytesOf("\xff\xfb\x90\x64\0\0\0\0"), SoundFormat::Unknown, std::nullopt},
        {"too short", bytesOf("Og"), SoundFormat::Unknown, std::nullopt},
        {"nothing", {}, SoundFormat::Unknown, std::nullopt},
    };
    for (const Stream& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::detectSoundFormat(c.bytes), c.format);
        const auto seconds = engine::soundDuration(c.bytes);
        // ASSERT rather than EXPECT: a mismatch must end the test here, or the lines below could
        // dereference an empty optional.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

TEST(AudioDeviceTest, ATruncatedStreamIsNeverLongerThanTheWholeOne) {
    // Every prefix of a valid stream: the parsers must stay inside the bytes
    // (the sanitizer build turns a stray read into a failure) and may only
    // find less sound than the whole file holds.
    for (const auto& full : {oggSound(44100, 88200), wavSound(64)}) {
        // An unknown length becomes -1, so the check below fails instead of comparing prefixes
        // with nothing.
        const double whole = engine::soundDuration(full).value_or(-1);
        ASSERT_GT(whole, 0);
        for (std::size_t n = 0; n < full.size(); ++n) {
            // Copying gives the prefix its own buffer, so a read past byte n leaves the allocation
            // instead of landing in the rest of the stream.
            const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_LE(engine::soundDuration(prefix).value_or(0), whole) << n << " bytes";
        }
    }
}

class SilentAudioDeviceTest : public ::testing::Test {
protected:
    engine::SoundHandle load(std::vector<std::uint8_t> bytes) {
        engine::SoundData data;
        // Must come before the move, which empties `bytes`.
        data.format = engine::detectSoundFormat(bytes);
        data.bytes = std::move(bytes);
        return device.loadEffect(data);
    }

    engine::SilentAudioDevice device;
};

TEST_F(SilentAudioDeviceTest, ChannelsRunForTheSoundsLength) {
    const auto halfSecond = load(wavSound(8000));
    // Rate 0 leaves the length unknown, but the format is still Ogg, so the sound loads.
    const auto unknownLength = load(oggSound(0, 0));
    ASSERT_NE(halfSecond, 0u);
    ASSERT_NE(unknownLength, 0u);
    EXPECT_EQ(load(bytesOf("plain text")), 0u);  // not a format it takes

    const auto once = device.playEffect(halfSecond, false);
    const auto looping = device.playEffect(halfSecond, true);
    const auto instant = device.playEffect(unknownLength, false);
    EXPECT_NE(once, looping);
    EXPECT_TRUE(device.isChannelActive(once));
    EXPECT_FALSE(device.isChannelActive(instant));  // length unknown: ends at once

    device.pauseChannel(once);
    device.update(10.0);  // a paused channel keeps its place
    EXPECT_TRUE(device.isChannelActive(once));
    device.resumeChannel(once);

    // 29 frames make about 0.483 s, just short of the end.
    for (int frame = 0; frame < 29; ++frame) device.update(1.0 / 60.0);
    EXPECT_TRUE(device.isChannelActive(once));
    device.update(1.0 / 60.0);  // 30 frames of 1/60 s: exactly 0.5 s
    EXPECT_FALSE(device.isChannelActive(once));
    EXPECT_TRUE(device.isChannelActive(looping));

    // Unloading ends even a looping channel, and the old handle then plays nothing.
    device.unloadEffect(halfSecond);
    EXPECT_FALSE(device.isChannelActive(looping));
    EXPECT_EQ(device.playEffect(halfSecond, false), 0u);
}

}  // namespace
