// The application shell: start-up, background and foreground, the surface
// entry points and the view-factor step carried by scene switches.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <tuple>

#include "GameFixture.h"
#include "app/AppDelegate.h"
#include "app/Globals.h"
#include "app/NativeEntry.h"
#include "app/SceneRegistry.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/NotificationCenter.h"
#include "platform/HostCallbacks.h"

using namespace engine;

namespace {

class AppTest : public gametest::GameTest {};

TEST_F(AppTest, StartUpCallsAnalyticsThenWritesTheStoreInOrder) {
    std::vector<std::string> writes;
    // Set before boot(), so the first write is seen as well. The list is compared whole, so an
    // extra, missing or reordered Set fails the test.
    KeyValueStore::instance().setObserver([&](const StoreEvent& e) {
        if (e.kind == StoreEvent::Kind::Set) writes.push_back(e.key + " = " + e.value);
    });
    boot();
    ASSERT_FALSE(host.calls.empty());
    // The recording host writes a call as class, dot, method name, signature and then the
    // arguments, with strings in quotes. Taking the front entry checks that no other recorded call
    // comes earlier.
    EXPECT_EQ(host.calls.front(), "com/elvora/tavolin/Analytics.setTrackerWithTrackingId (Ljava/lang/String;)V \"" +
                                      std::string(tavolin::kDefaultTrackingId) + "\"");
    const std::vector<std::string>& sets = writes;
    const std::vector<std::string> expected{"Scale_Ratio = 1", "Ad_Gravity_Bottom = true", "AdScaleRatio = 1",
                                            "Scale_Ratio = 1", "Ad_Gravity_Bottom = true"};
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(director().getWinSize(), Size(768, 1024));
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(runningLayerName(), "SplashActivity");  // the first scene
}

TEST_F(AppTest, TheGameNamesItselfToTheEngine) {
    // The engine's default writable folder and the desktop's data folder are
    // named after the game, which tells the engine its name when it starts.
    boot();
    EXPECT_EQ(FileSystem::appName(), "tavolin");
    EXPECT_STREQ(tavolin::kAppName, "tavolin");
}

TEST_F(AppTest, AFreshStartResetsWhatAnEarlierRunLeft) {
    auto& store = KeyValueStore::instance();
    EXPECT_TRUE(store.setFloatForKey("Scale_Ratio", 0.5f));
    EXPECT_TRUE(store.setFloatForKey("AdScaleRatio", 0.3f));
    EXPECT_TRUE(store.setBoolForKey("Ad_Gravity_Bottom", false));
    EXPECT_TRUE(store.flush());
    store.reset();  // as if the process had ended
    boot();
    // Each fallback differs from the expected value (0 against 1, false against true), so a key
    // that is absent cannot pass.
    EXPECT_FLOAT_EQ(store.getFloatForKey("Scale_Ratio", 0), 1.0f);
    EXPECT_FLOAT_EQ(store.getFloatForKey("AdScaleRatio", 0), 1.0f);
    EXPECT_TRUE(store.getBoolForKey("Ad_Gravity_Bottom", false));
}

TEST_F(AppTest, LibraryLoadAnswersJniOnePointFour) {
    int vm = 0;
    // A JNI version holds the major number in the upper 16 bits and the minor in the lower, so
    // 0x00010004 is 1.4. Only the pointer's identity is checked afterwards, so the address of an
    // int will do for a VM.
    EXPECT_EQ(tavolin::nativeOnLoad(&vm), 0x00010004);
    EXPECT_EQ(tavolin::javaVm(), &vm);
}

TEST_F(AppTest, ASecondSurfaceCreatedRestoresDrawingButStartsNothing) {
    boot();
    Scene* first = director().getRunningScene();
    tavolin::AppDelegate* app = tavolin::AppDelegate::instance();
    int foreground = 0;
    struct Counter : Ref {};
    RefPtr<Ref> observer = new Counter();
    observer->release();
    director().notificationCenter().addObserver(
        observer.get(), [&](Ref*) { ++foreground; }, "event_come_to_foreground");
    const std::size_t calls = host.calls.size();
    tavolin::nativeSurfaceCreated(768, 1024);
    frames(1);
    EXPECT_EQ(tavolin::AppDelegate::instance(), app);
    EXPECT_EQ(director().getRunningScene(), first);
    EXPECT_EQ(host.calls.size(), calls);  // no second analytics start-up
    EXPECT_EQ(foreground, 1);
    // The callback refers to the local counter, so it must be gone before the test returns.
    director().notificationCenter().removeAllObservers(observer.get());
}

struct VolumeCase {
    int soundFlag;
    float musicAfterBackground, effectsAfterBackground;
    float musicAfterForeground, effectsAfterForeground;
};

TEST_F(AppTest, BackgroundAndForegroundVolumesFollowTheSoundSetting) {
    const VolumeCase cases[] = {
        {1, 0.f, 0.f, 10.f, 10.f},
        // Muted by the player: the muted volumes stay as they were.
        {0, 0.25f, 0.5f, 0.25f, 0.5f},
    };
    boot();
    auto* app = tavolin::AppDelegate::instance();
    auto& audio = AudioEngine::instance();
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.soundFlag);
        sound_flag = c.soundFlag;
        // Set again each round, because a round with sound on leaves 10 behind. The two values
        // differ from each other and from 0 and 10, so an untouched volume can be told from a
        // written one.
        audio.setBackgroundMusicVolume(0.25f);
        audio.setEffectsVolume(0.5f);
        app->applicationDidEnterBackground();
        EXPECT_TRUE(director().isPaused());
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), c.musicAfterBackground);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.effectsAfterBackground);
        app->applicationWillEnterForeground();
        EXPECT_FALSE(director().isPaused());
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), c.musicAfterForeground);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.effectsAfterForeground);
    }
}

// One report and its outcome. Each factor below fits |p / 100 + 0.01|, with p the number in the
// text held to -100..100 and the result at least 0.01. So 90 gives 0.91, -90 gives |-0.89| = 0.89,
// 250 counts as 100 and gives 1.01, and -1 gives 0, which is raised to 0.01.
struct ScaleCase {
    const char* text;
    bool bannerAtBottom;
    // Follows the banner and not the sign of the number: y 1 keeps the top edge in place for a
    // banner at the bottom, y 0 keeps the bottom edge for one at the top.
    Vec2 anchor;
    float factor;
};

TEST_F(AppTest, ScaleMyViewSqueezesTheRunningSceneAndTheNextOne) {
    const ScaleCase cases[] = {
        {"90", true, {0.5f, 1.f}, 0.91f},
        {"-90", false, {0.5f, 0.f}, 0.89f},
        {"90", false, {0.5f, 0.f}, 0.91f},  // the negative factor loses its sign
        {"-90", true, {0.5f, 1.f}, 0.89f},  // and so does a negative percentage at the bottom
        {"100", true, {0.5f, 1.f}, 1.01f},
        {"0", true, {0.5f, 1.f}, 0.01f},
        {" 75px", true, {0.5f, 1.f}, 0.76f},
        // Beyond a hundred per cent, either sign, counts as a hundred.
        {"99999999999", true, {0.5f, 1.f}, 1.01f},
        {"250", false, {0.5f, 0.f}, 1.01f},
        {"-250", true, {0.5f, 1.f}, 0.99f},
        {"-101", false, {0.5f, 0.f}, 0.99f},
        // A factor that would squeeze the game to nothing is the smallest there is.
        {"-1", true, {0.5f, 1.f}, 0.01f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.bannerAtBottom ? " bottom" : " top"));
        boot();
        // Written after boot(), because start-up stores true under this key and would undo the
        // row's choice.
        EXPECT_TRUE(KeyValueStore::instance().setBoolForKey("Ad_Gravity_Bottom", c.bannerAtBottom));
        // Held here so that it can still be looked at once it has been replaced.
        engine::RefPtr<Scene> scene(director().getRunningScene());
        tavolin::AndroidJNI::ScaleMyView(c.text);
        // The anchor is in place as soon as the report returns, while the scale is reached by an
        // animation, hence the half second before it is checked.
        EXPECT_EQ(scene->getAnchorPoint(), c.anchor);
        advance(0.5);
        EXPECT_NEAR(scene->getScaleY(), c.factor, 1e-6f);
        EXPECT_FLOAT_EQ(scene->getScaleX(), 1.f);
        EXPECT_NEAR(KeyValueStore::instance().getFloatForKey("Scale_Ratio", 0), c.factor, 1e-6f);
        EXPECT_LE(std::fabs(ScalePixels), 100.f);

        // The next scene enters squeezed, about its centre.
        Scene* next = Scene::create();
        director().replaceScene(next);
        frames(1);
        EXPECT_EQ(director().getRunningScene(), next);
        EXPECT_NEAR(next->getScaleY(), c.factor, 1e-6f);
        EXPECT_EQ(next->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);  // the outgoing one was put back
        // The held scene is released first so that this reference does not keep it alive past the
        // shutdown. Without the shutdown the next boot() would find the application running, and a
        // second surface only restores drawing.
        scene.reset();
        tavolin::nativeShutdownForTests();
        director().reset();
    }
}

TEST_F(AppTest, TheSameReportAfterTheAnimationStoresNothing) {
    boot();
    tavolin::AndroidJNI::ScaleMyView("90");
    // Long enough for the animation to end, so an action found running later was started by the
    // second report.
    advance(0.6);
    std::vector<std::string> writes;
    KeyValueStore::instance().setObserver([&](const StoreEvent& e) {
        if (e.kind == StoreEvent::Kind::Set) writes.push_back(e.key + " = " + e.value);
    });
    tavolin::AndroidJNI::ScaleMyView("90");
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(director().getRunningScene()->numberOfRunningActions(), 0u);
    EXPECT_TRUE(logged("90 View Scale"));
}

TEST_F(AppTest, TextWithoutANumberChangesNothing) {
    boot();
    Scene* scene = director().getRunningScene();
    // None of these holds a digit: an empty text, letters, a lone sign and a sign between spaces.
    // ScalePixels must still be the 100 it had before.
    for (const char* text : {"", "abc", "-", " + "}) {
        SCOPED_TRACE(text);
        tavolin::AndroidJNI::ScaleMyView(text);
        advance(0.6);
        EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);
        EXPECT_FLOAT_EQ(ScalePixels, 100.f);
    }
    EXPECT_TRUE(logged("not a number"));
}

TEST_F(AppTest, AReportBeyondAHundredIsLoggedAndTakenAsAHundred) {
    boot();
    // The log names what the host sent, not the number it was read as.
    for (const auto& [text, taken, line] :
         {std::tuple{"99999999999", 100.f, "ScaleMyView: \"99999999999\" per cent is beyond 100, taken as 100"},
          std::tuple{"-99999999999", -100.f, "ScaleMyView: \"-99999999999\" per cent is beyond 100, taken as -100"},
          std::tuple{"101", 100.f, "ScaleMyView: \"101\" per cent is beyond 100, taken as 100"}}) {
        SCOPED_TRACE(text);
        tavolin::AndroidJNI::ScaleMyView(text);
        // The sign survives the limit, so -99999999999 ends as -100. That text and its positive
        // twin exceed a 32-bit integer, while 101 is the first whole number past the limit.
        EXPECT_FLOAT_EQ(ScalePixels, taken);
        EXPECT_TRUE(logged(line));
    }
    EXPECT_TRUE(logged("100 View Scale"));
}

// A stored factor is held to 0.01..1.01 and does not lose its sign as a reported one does: -3
// enters as 0.01, not as 1.01. NaN has a row of its own because it compares false with both
// bounds; it enters as 1.
TEST_F(AppTest, AStoredFactorOutOfRangeIsBroughtIntoRangeByTheNextScene) {
    const struct {
        float stored;
        float entered;
    } cases[] = {
        {2.1e7f, 1.01f}, {-3.f, 0.01f}, {0.f, 0.01f}, {std::numeric_limits<float>::quiet_NaN(), 1.f}, {0.5f, 0.5f}};
    boot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written after boot(), which stores 1 under this key.
        EXPECT_TRUE(KeyValueStore::instance().setFloatForKey("Scale_Ratio", c.stored));
        Scene* next = Scene::create();
        director().replaceScene(next);
        frames(1);
        ASSERT_EQ(director().getRunningScene(), next);
        EXPECT_FLOAT_EQ(next->getScaleY(), c.entered);
    }
}

TEST_F(AppTest, NoRunningSceneMeansTheStepDoesNothing) {
    tavolin::AndroidJNI::ScaleMyView("90");  // before start-up
    // The fallback is 1, so the check holds with the key absent as well as with 1 stored; a stored
    // 0.91 would fail it.
    EXPECT_FLOAT_EQ(KeyValueStore::instance().getFloatForKey("Scale_Ratio", 1.f), 1.f);
}

TEST_F(AppTest, PushCarriesTheFactorButLeavesTheSceneBelowAlone) {
    boot();
    tavolin::AndroidJNI::ScaleMyView("90");
    advance(0.6);
    Scene* below = director().getRunningScene();
    Scene* top = Scene::create();
    director().pushScene(top);
    frames(1);
    EXPECT_NEAR(top->getScaleY(), 0.91f, 1e-6f);
    // A replaced scene is put back to 1, but this one stays on the stack below the new one and
    // keeps its 0.91.
    EXPECT_NEAR(below->getScaleY(), 0.91f, 1e-6f);
}

}  // namespace
