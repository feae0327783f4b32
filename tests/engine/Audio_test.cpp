/*
 * Drives the audio engine singleton through its public calls and checks the results on a silent
 * device, in the captured log and in a trace of formatted events. Commands go from the engine to
 * the device, while the observer turns them into text lines. Time passes only through update(),
 * which frames() calls in steps of 1/60 s. Since the singleton outlives each test, the fixture
 * resets it before and after, and puts the previous asset root back.
 */
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ServiceFixtures.h"
#include "engine/FileSystem.h"

namespace {

using engine::AudioEngine;
using servicetest::oggSound;
using servicetest::wavSound;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The asset root is static state shared by the whole test program, so TearDown needs the
        // old value to restore it.
        m_previousRoot = engine::FileSystem::assetRoot();
        engine::FileSystem::setAssetRoot(assets.path());
        assets.write("correct.ogg", oggSound(44100, 44100));  // 1 s
        assets.write("short.wav", wavSound(8000));            // 0.5 s
        assets.write("voice.mp3", oggSound(22050, 22050));    // an OGG stream under another name
        assets.write("broken.ogg", std::string("this is no sound"));
        assets.write("BG.ogg", oggSound(44100, 441000));  // 10 s

        // Clears what an earlier test left and restarts the effect ids at 1, which the trace test
        // relies on.
        audio().reset();
        auto device = std::make_unique<engine::SilentAudioDevice>();
        // Taken before the move, because the unique_ptr is empty afterwards.
        silent = device.get();
        audio().setDevice(std::move(device));
        audio().setObserver([this](const engine::AudioEvent& e) { trace.push_back(engine::formatAudioEvent(e)); });
    }
    void TearDown() override {
        // Drops the observer while the fixture still exists; it captures `this` and would
        // otherwise write to a dead trace.
        audio().reset();
        engine::FileSystem::setAssetRoot(m_previousRoot);
    }

    static AudioEngine& audio() { return AudioEngine::instance(); }
    void frames(int n) {
        // One call is one 60 Hz frame, so frames(30) is 0.5 s and frames(60) is 1 s.
        for (int i = 0; i < n; ++i) audio().update(1.0 / 60.0);
    }

    servicetest::ScratchDir assets;
    servicetest::LogCapture log;
    engine::SilentAudioDevice* silent = nullptr;  // owned by the audio engine
    std::vector<std::string> trace;

private:
    std::string m_previousRoot;
};

// The engine keeps the number it was given for the getters and passes a value limited to 0..1 to
// the device. A volume of 10 reads back as 10 but plays at 1, and -2 reads back as -2 but plays at
// 0.
TEST_F(AudioTest, VolumesAreReportedAsGivenAndPlayedClamped) {
    struct Case {
        float given;
        float played;
    };
    const Case cases[] = {{10.f, 1.f}, {1.f, 1.f}, {1.5f, 1.f}, {0.25f, 0.25f}, {0.f, 0.f}, {-2.f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio().setBackgroundMusicVolume(c.given);
        audio().setEffectsVolume(c.given);
        EXPECT_EQ(audio().getBackgroundMusicVolume(), c.given);
        EXPECT_EQ(audio().getEffectsVolume(), c.given);
        EXPECT_EQ(silent->musicVolume(), c.played);
        EXPECT_EQ(silent->effectsVolume(), c.played);
    }
    // NaN fails all ordered comparisons, so a clamp built from plain < and > tests could let it
    // through. It has to come out as silence.
    audio().setEffectsVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(silent->effectsVolume(), 0.f);
}

TEST_F(AudioTest, VolumesCarryOverToANewDevice) {
    audio().setBackgroundMusicVolume(10.f);
    audio().setEffectsVolume(0.5f);
    auto fresh = std::make_unique<engine::SilentAudioDevice>();
    // The checks use this pointer, since `silent` refers to the device being replaced.
    auto* device = fresh.get();
    audio().setDevice(std::move(fresh));
    // The stored 10 is clamped again for the new device; the effects volume of 0.5 passes
    // unchanged.
    EXPECT_EQ(device->musicVolume(), 1.f);
    EXPECT_EQ(device->effectsVolume(), 0.5f);
}

// A sound that is missing or cannot be decoded still uses up an id, so callers can store the
// result without checking whether anything plays. The strict increase from one id to the next also
// rules out duplicates.
TEST_F(AudioTest, IdsAreNonZeroAndNeverReusedEvenForSilentSounds) {
    std::vector<unsigned int> ids;
    for (const char* file : {"correct.ogg", "missing.ogg", "broken.ogg", "correct.ogg", "short.wav"})
        ids.push_back(audio().playEffect(file));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
    }
    // Stopping everything must not restart the counter, or an id kept by a caller could come to
    // name a newer effect.
    audio().stopAllEffects();
    EXPECT_GT(audio().playEffect("correct.ogg"), ids.back());
}

// Stale ids must do nothing, because callers may hold on to them after the sound is over. The
// looping effect is the bystander: its count, its channel and its pause state must stay as they
// were.
TEST_F(AudioTest, UnknownFinishedAndZeroIdsAreIgnored) {
    const unsigned int looping = audio().playEffect("short.wav", true);
    const unsigned int once = audio().playEffect("short.wav");
    const unsigned int silentId = audio().playEffect("missing.ogg");
    // 31 frames are about 0.517 s, just past the 0.5 s of short.wav.
    frames(31);  // `once` has finished
    ASSERT_EQ(audio().activeEffectCount(), 1u);

    // Four kinds of dead id: zero, one that has played out, one that never made a sound, and one
    // not handed out yet.
    for (unsigned int id : {0u, once, silentId, looping + 1000}) {
        SCOPED_TRACE(id);
        audio().pauseEffect(id);
        audio().resumeEffect(id);
        audio().stopEffect(id);
        EXPECT_EQ(audio().activeEffectCount(), 1u);
        EXPECT_EQ(silent->activeChannelCount(), 1u);
        EXPECT_FALSE(silent->isChannelPaused(1));  // the looping effect's channel
    }

    audio().pauseEffect(looping);
    // 10 s, twenty times the length of the sound.
    frames(600);
    EXPECT_EQ(audio().activeEffectCount(), 1u);  // loops and paused effects do not end
    audio().stopEffect(looping);
    EXPECT_EQ(audio().activeEffectCount(), 0u);
    EXPECT_EQ(silent->activeChannelCount(), 0u);
}

// The engine drops an effect during update() once its channel has ended, with no stop call. After
// 30 frames the 0.5 s sound is gone, and after 60 the 1 s one.
TEST_F(AudioTest, FinishedEffectsAreForgotten) {
    audio().playEffect("correct.ogg");  // 1 s
    audio().playEffect("short.wav");    // 0.5 s
    EXPECT_EQ(audio().activeEffectCount(), 2u);
    frames(30);
    EXPECT_EQ(audio().activeEffectCount(), 1u);
    frames(30);
    EXPECT_EQ(audio().activeEffectCount(), 0u);
}

// Pausing is a state of each effect, not a global switch: after a pause of all, one effect can be
// resumed alone while the other stays paused.
TEST_F(AudioTest, PauseAllAndResumeAll) {
    const unsigned int a = audio().playEffect("correct.ogg", true);
    const unsigned int b = audio().playEffect("short.wav", true);
    audio().pauseEffect(b);
    audio().pauseAllEffects();
    EXPECT_EQ(silent->activeChannelCount(), 2u);  // channels 1 and 2, in the order played
    // Channel numbers can be written out because SetUp installs a new device, which counts from 1.
    for (engine::ChannelHandle ch : {1u, 2u}) EXPECT_TRUE(silent->isChannelPaused(ch));

    audio().resumeAllEffects();  // b too, though it was paused on its own
    for (engine::ChannelHandle ch : {1u, 2u}) EXPECT_FALSE(silent->isChannelPaused(ch));

    audio().pauseAllEffects();
    audio().resumeEffect(a);
    EXPECT_FALSE(silent->isChannelPaused(1));
    EXPECT_TRUE(silent->isChannelPaused(2));
    audio().stopAllEffects();
    EXPECT_EQ(silent->activeChannelCount(), 0u);
    EXPECT_EQ(audio().activeEffectCount(), 0u);
}

// A game may ask for the same bad file on each frame, so the complaint is made once per file.
// Playing and preloading share that memory, and so do repeated music calls.
TEST_F(AudioTest, AMissingOrUnplayableSoundIsSilentAndLoggedOnce) {
    for (int i = 0; i < 3; ++i) {
        audio().playEffect("missing.ogg");
        audio().preloadEffect("missing.ogg");
        audio().playEffect("broken.ogg", true);
    }
    audio().playBackgroundMusic("missing_music.ogg", true);
    audio().playBackgroundMusic("missing_music.ogg", true);

    EXPECT_EQ(audio().activeEffectCount(), 0u);
    EXPECT_EQ(silent->activeChannelCount(), 0u);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(log.countContaining("Audio: missing sound \"missing.ogg\""), 1u);
    EXPECT_EQ(log.countContaining("Audio: cannot play \"broken.ogg\""), 1u);
    EXPECT_EQ(log.countContaining("Audio: missing sound \"missing_music.ogg\""), 1u);
    // Three bad files, three lines: the total shows that nothing else was logged along the way.
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(AudioTest, TheFormatIsFoundFromTheContentsNotTheName) {
    // The bytes are an OGG stream, so going by the extension would refuse this file or choose the
    // wrong decoder.
    audio().playEffect("voice.mp3");
    EXPECT_EQ(audio().activeEffectCount(), 1u);
    EXPECT_TRUE(log.lines.empty());
}

// Sounds are cached by file name. The second preload finds the first one, and playing the file
// uses the loaded copy, so two files make two loaded sounds however often they are used.
TEST_F(AudioTest, PreloadLoadsOnceAndUnloadStopsTheEffect) {
    audio().preloadEffect("correct.ogg");
    audio().preloadEffect("correct.ogg");
    EXPECT_EQ(silent->loadedSoundCount(), 1u);
    audio().playEffect("correct.ogg", true);
    audio().playEffect("short.wav", true);
    EXPECT_EQ(silent->loadedSoundCount(), 2u);

    // Unloading takes the running loop with it, since its channel cannot go on without the data.
    audio().unloadEffect("correct.ogg");
    EXPECT_EQ(silent->loadedSoundCount(), 1u);
    EXPECT_EQ(audio().activeEffectCount(), 1u);  // short.wav plays on
    audio().unloadEffect("never_loaded.ogg");
    EXPECT_EQ(audio().activeEffectCount(), 1u);
}

// Follows one 10 s track through pause, rewind and natural end. Pausing makes
// isBackgroundMusicPlaying() false although the track stays loaded and keeps its place.
TEST_F(AudioTest, BackgroundMusicPlaysPausesAndEnds) {
    audio().playBackgroundMusic("BG.ogg", false);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    // 20 s, twice the length of the track.
    frames(1200);  // paused music does not run out
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    frames(540);
    audio().rewindBackgroundMusic();  // 9 s in, back to the start: 10 s more
    // 18 s have now played since the resume. Without the rewind the track would have ended after
    // 10.
    frames(540);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // This makes 601 frames since the rewind, about 10.02 s, one frame past the end.
    frames(61);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().playBackgroundMusic("BG.ogg", true);
    frames(1200);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());  // loops
}

// Loaded and playing are separate states: willPlayBackgroundMusic() asks whether music data is
// held, isBackgroundMusicPlaying() whether it is running. A plain stop clears the second, and a
// stop with release clears both.
TEST_F(AudioTest, StoppingMusicKeepsItsDataUnlessReleased) {
    EXPECT_FALSE(audio().willPlayBackgroundMusic());
    audio().preloadBackgroundMusic("BG.ogg");
    EXPECT_TRUE(audio().willPlayBackgroundMusic());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().playBackgroundMusic("BG.ogg", true);
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_TRUE(audio().willPlayBackgroundMusic());
    // Still 1: the preload and the play shared one copy, and the stop kept it.
    EXPECT_EQ(silent->loadedSoundCount(), 1u);

    audio().stopBackgroundMusic(true);
    EXPECT_FALSE(audio().willPlayBackgroundMusic());
    EXPECT_EQ(silent->loadedSoundCount(), 0u);
    audio().resumeBackgroundMusic();  // nothing loaded: nothing happens
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().playBackgroundMusic("BG.ogg", true);
    audio().playBackgroundMusic("voice.mp3", true);  // replaces the old music
    // Starting other music frees the earlier track, so the count does not grow with each change.
    EXPECT_EQ(silent->loadedSoundCount(), 1u);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

// Commands are traced as they were asked for, even when they change nothing: stopping the unknown
// effect 7 or pausing the silent effect 2 still gives a line. Volumes show the given number, 10
// rather than the clamped 1.
TEST_F(AudioTest, EveryCommandHasItsTraceLine) {
    struct Case {
        std::function<void()> call;
        const char* line;
    };
    // The order matters: the first two cases receive ids 1 and 2 from the counter that SetUp
    // restarted, so a new playEffect case placed before them would change both lines.
    const Case cases[] = {
        {[] { audio().playEffect("correct.ogg"); }, "audio: effect \"correct.ogg\" loop=0 id=1"},
        {[] { audio().playEffect("missing.ogg", true); }, "audio: effect \"missing.ogg\" loop=1 id=2"},
        {[] { audio().stopEffect(7); }, "audio: stop effect 7"},
        {[] { audio().pauseEffect(2); }, "audio: pause effect 2"},
        {[] { audio().resumeEffect(2); }, "audio: resume effect 2"},
        {[] { audio().stopAllEffects(); }, "audio: stop all effects"},
        {[] { audio().pauseAllEffects(); }, "audio: pause all"},
        {[] { audio().resumeAllEffects(); }, "audio: resume all"},
        {[] { audio().preloadEffect("short.wav"); }, "audio: preload effect \"short.wav\""},
        {[] { audio().unloadEffect("short.wav"); }, "audio: unload effect \"short.wav\""},
        {[] { audio().playBackgroundMusic("BG.ogg", true); }, "audio: music \"BG.ogg\" loop=1"},
        {[] { audio().playBackgroundMusic("BG.ogg"); }, "audio: music \"BG.ogg\" loop=0"},
        {[] { audio().pauseBackgroundMusic(); }, "audio: pause music"},
        {[] { audio().resumeBackgroundMusic(); }, "audio: resume music"},
        {[] { audio().rewindBackgroundMusic(); }, "audio: rewind music"},
        {[] { audio().stopBackgroundMusic(); }, "audio: stop music release=0"},
        {[] { audio().stopBackgroundMusic(true); }, "audio: stop music release=1"},
        {[] { audio().preloadBackgroundMusic("BG.ogg"); }, "audio: preload music \"BG.ogg\""},
        {[] { audio().setBackgroundMusicVolume(10.f); }, "audio: music volume 10"},
        {[] { audio().setBackgroundMusicVolume(0.35f); }, "audio: music volume 0.35"},
        {[] { audio().setEffectsVolume(0.f); }, "audio: effects volume 0"},
        {[] { audio().setEffectsVolume(-1.5f); }, "audio: effects volume -1.5"},
    };
    for (const Case& c : cases) {
        trace.clear();
        c.call();
        // Comparing the whole vector also catches extra lines, such as a hidden stop when one
        // piece of music replaces another.
        EXPECT_EQ(trace, std::vector<std::string>{c.line});
    }
    // Queries are not commands.
    trace.clear();
    (void)audio().isBackgroundMusicPlaying();
    (void)audio().getEffectsVolume();
    EXPECT_TRUE(trace.empty());
}

/// A device whose sound card is missing.
class BrokenDevice : public engine::SilentAudioDevice {
public:
    bool open() override { return false; }
};

TEST_F(AudioTest, ADeviceThatDoesNotOpenLeavesTheGameSilentButWorking) {
    audio().setDevice(std::make_unique<BrokenDevice>());
    EXPECT_EQ(log.countContaining("Audio: the sound device did not open"), 1u);
    // The failed device must not stay in place; the engine runs on another one.
    EXPECT_EQ(dynamic_cast<BrokenDevice*>(&audio().device()), nullptr);
    EXPECT_NE(audio().playEffect("correct.ogg"), 0u);
    audio().playBackgroundMusic("BG.ogg", true);
    // Music still counts as playing on the substitute, so game code that waits for it behaves as
    // usual.
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

// Volumes, music, effects, the id counter and the observer all go back to their starting state.
// The test sets each away from its default first, for instance the effects volume to 10 before
// expecting 1.
TEST_F(AudioTest, ResetStartsOver) {
    audio().playEffect("correct.ogg", true);
    audio().setEffectsVolume(10.f);
    audio().playBackgroundMusic("BG.ogg", true);
    audio().reset();
    EXPECT_EQ(audio().getEffectsVolume(), 1.f);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().activeEffectCount(), 0u);
    EXPECT_EQ(audio().playEffect("correct.ogg"), 1u);
    // Removes the lines written before the reset, so that an empty trace below can be blamed on
    // the missing observer alone.
    trace.clear();
    audio().stopAllEffects();
    EXPECT_TRUE(trace.empty());  // the observer went with the reset
}

}  // namespace
