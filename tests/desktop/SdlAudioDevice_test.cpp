// The SDL2_mixer sound device on SDL's dummy output: the mixer really
// decodes and mixes (in real time), nothing is heard.

#include "sdl/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace {

using engine::SdlAudioDevice;
using engine::SoundData;

// A file that cannot be read leaves the bytes empty rather than failing here; the loading calls in
// the tests then return 0. The format is found from the bytes, so they must be filled in first.
SoundData sound(const std::string& name) {
    SoundData data;
    data.name = name;
    data.path = std::string(TAVOLIN_ASSET_DIR) + "/" + name;
    if (auto bytes = engine::FileSystem::readFile(data.path)) data.bytes = std::move(*bytes);
    data.format = engine::detectSoundFormat(data.bytes);
    return data;
}

class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come before open(), because SDL picks its audio driver from the environment
        // when audio is initialised. The final 1 replaces a value that is already set.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previous = engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        // Messages that are logged once would stay silent if an earlier test in the same process
        // had caused them; the tests that expect a count of exactly 1 rely on this reset.
        engine::resetLogOnce();
        ASSERT_TRUE(device.open()) << (logs.empty() ? "" : logs.back());
    }
    void TearDown() override {
        // The device is closed while the sink is still in place, so anything logged on closing is
        // collected too.
        device.close();
        engine::setLogSink(previous);
    }
    SdlAudioDevice device;
    std::vector<std::string> logs;
    engine::LogSink previous;
};

TEST_F(SdlAudioDeviceTest, EffectsPlayStopAndIgnoreHandlesTheyDoNotKnow) {
    const auto effect = device.loadEffect(sound("correct.ogg"));
    ASSERT_NE(effect, 0u);
    // The effect loops, so it cannot end by itself and every change seen below comes from the
    // calls.
    const auto channel = device.playEffect(effect, true);
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(device.isChannelActive(channel));
    device.pauseChannel(channel);
    // A paused channel still counts as active, unlike paused music, for which isMusicPlaying() is
    // false.
    EXPECT_TRUE(device.isChannelActive(channel));
    device.resumeChannel(channel);
    device.stopChannel(channel);
    EXPECT_FALSE(device.isChannelActive(channel));
    // Unknown, stopped and zero handles do nothing.
    for (const engine::ChannelHandle h : {channel, engine::ChannelHandle(0), engine::ChannelHandle(999)}) {
        device.stopChannel(h);
        device.pauseChannel(h);
        device.resumeChannel(h);
        EXPECT_FALSE(device.isChannelActive(h));
    }
    // Zero is the "nothing was started" result, both for the zero handle and for one that was
    // never given out.
    EXPECT_EQ(device.playEffect(0, false), 0u);
    EXPECT_EQ(device.playEffect(12345, false), 0u);
}

TEST_F(SdlAudioDeviceTest, AOneShotFinishesALoopGoesOnAndHandlesAreNeverReused) {
    // "Other button.ogg" lasts about 0.09 s.
    const auto effect = device.loadEffect(sound("Other button.ogg"));
    ASSERT_NE(effect, 0u);
    const auto once = device.playEffect(effect, false);
    const auto looping = device.playEffect(effect, true);
    // The wait is in real time, because the mixer runs on its own clock; 600 ms leaves a wide
    // margin over the 0.09 s sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(device.isChannelActive(once));
    EXPECT_TRUE(device.isChannelActive(looping));
    // The finished channel's mixer slot is taken again by a new handle.
    const auto again = device.playEffect(effect, false);
    EXPECT_NE(again, once);
    // The old handle must stay dead although its slot is playing again; a handle that was just the
    // slot number would look active here.
    EXPECT_FALSE(device.isChannelActive(once));
    EXPECT_TRUE(device.isChannelActive(again));
}

TEST_F(SdlAudioDeviceTest, ChannelsGrowOnDemandUpToTheirLimit) {
    // Looping keeps every channel busy, so the last five of the kMaxChannels + 5 attempts must
    // return 0. The set also shows that no two channels share a handle.
    const auto effect = device.loadEffect(sound("correct.ogg"));
    std::set<engine::ChannelHandle> handles;
    for (int i = 0; i < SdlAudioDevice::kMaxChannels + 5; ++i)
        if (const auto c = device.playEffect(effect, true)) handles.insert(c);
    EXPECT_EQ(int(handles.size()), SdlAudioDevice::kMaxChannels);
    EXPECT_EQ(device.channelCount(), SdlAudioDevice::kMaxChannels);
    // Being out of channels is reported once, not for every effect.
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(),
                      [](const std::string& l) { return l.find("every mixer channel is busy") != std::string::npos; }),
        1);
}

TEST_F(SdlAudioDeviceTest, VolumesAboveOneAreFullAndBelowZeroSilent) {
    const auto effect = device.loadEffect(sound("correct.ogg"));
    const auto channel = device.playEffect(effect, true);
    // The mixer's full volume is 128, so 0.5 becomes 64. 10 and 1 both end at 128, and -3 ends at
    // 0.
    const std::pair<float, int> cases[] = {{10.f, 128}, {1.f, 128}, {0.5f, 64}, {0.f, 0}, {-3.f, 0}};
    for (const auto& [volume, mixer] : cases) {
        device.setEffectsVolume(volume);
        EXPECT_EQ(device.channelVolume(channel), mixer) << volume;
        device.setMusicVolume(volume);
        EXPECT_EQ(device.musicVolume(), mixer) << volume;
    }
    // A channel started later plays at the volume set before.
    device.setEffectsVolume(0.25f);
    // 0.25 of 128 is 32.
    EXPECT_EQ(device.channelVolume(device.playEffect(effect, false)), 32);
}

TEST_F(SdlAudioDeviceTest, MusicPlaysPausesRewindsAndStops) {
    const auto music = device.loadMusic(sound("BG.ogg"));
    ASSERT_NE(music, 0u);
    EXPECT_TRUE(device.playMusic(music, true));
    EXPECT_TRUE(device.isMusicPlaying());
    device.pauseMusic();
    EXPECT_FALSE(device.isMusicPlaying());
    device.rewindMusic();
    EXPECT_FALSE(device.isMusicPlaying());  // a paused piece stays paused
    device.resumeMusic();
    EXPECT_TRUE(device.isMusicPlaying());
    device.stopMusic();
    EXPECT_FALSE(device.isMusicPlaying());
    device.unloadMusic(music);
    // An unloaded handle is refused, and playMusic says so by returning false.
    EXPECT_FALSE(device.playMusic(music, false));
}

TEST_F(SdlAudioDeviceTest, TheFormatComesFromTheBytesNotTheName) {
    // An OGG stream behind a ".mp3" and a ".m4a" name.
    EXPECT_NE(device.loadEffect(sound("Shower.mp3")), 0u);
    EXPECT_NE(device.loadMusic(sound("Steam.m4a")), 0u);
    SoundData garbage;
    garbage.name = "noise.ogg";
    // These bytes form no sound stream, so only decoding can reject them; the name ends in ".ogg"
    // to show that it does not help. Loading twice checks that the failure is logged a single
    // time.
    garbage.bytes.assign(4096, 0x5a);
    EXPECT_EQ(device.loadEffect(garbage), 0u);
    EXPECT_EQ(device.loadEffect(garbage), 0u);
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(),
                      [](const std::string& l) { return l.find("cannot decode \"noise.ogg\"") != std::string::npos; }),
        1);
    EXPECT_EQ(device.loadEffect(SoundData{}), 0u);
}

TEST_F(SdlAudioDeviceTest, UnloadingAnEffectStopsItsChannels) {
    const auto effect = device.loadEffect(sound("correct.ogg"));
    const auto channel = device.playEffect(effect, true);
    // The channel was looping, so only the unload can have ended it.
    device.unloadEffect(effect);
    EXPECT_FALSE(device.isChannelActive(channel));
    EXPECT_EQ(device.playEffect(effect, true), 0u);
    device.unloadEffect(effect);  // twice does nothing
}

}  // namespace
