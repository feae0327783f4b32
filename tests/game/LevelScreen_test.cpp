// The mode select: set-up and host calls, the pulse alternation, a choice
// (with a second one ignored and the change 2 s later), and leaving at once
// by the back button or the Back key, which drops a pending change.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameFixture.h"
#include "engine/FileSystem.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "scenes/LevelScreen.h"

using tavolin::VyrButtonImage;

using tavolin::LevelScreen;

using namespace engine;

namespace {

// Where the buttons rest once they have slid in, grid points.
constexpr Vec2 kSpa{236, 503};
constexpr Vec2 kStyle{543, 504};
constexpr Vec2 kBack{130, 895};

class LevelScreenTest : public gametest::GameTest {
protected:
    void start() {
        boot("LevelScreen");
        level = runningLayer<LevelScreen>();
        ASSERT_NE(level, nullptr);
    }
    LevelScreen* level = nullptr;
};

TEST_F(LevelScreenTest, SetUpCallsTheHostInOrderAndSlidesTheButtonsIn) {
    start();
    const std::vector<std::string> tail{"showInterstitialAd", "showMore", "mainScreenFalse", "sendScreen"};
    const auto names = host.names();
    // The last four names are compared, since booting may make host calls before the scene's own.
    // This check has to stop a short list first, as names.end() - 4 would otherwise point before
    // its beginning.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), tail);
    EXPECT_EQ(host.calls.back(),
              "com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_LevelScreen\"");

    EXPECT_EQ(level->backgroundSprite->getPosition(), Vec2(384, 512));
    EXPECT_EQ(level->starParticle->getPosition(), Vec2(384, 512));
    // The burst is made during set-up but stays idle until a choice is tapped, when the choice
    // tests expect it active at that button.
    ASSERT_NE(level->selectParticle, nullptr);
    EXPECT_FALSE(level->selectParticle->isActive());
    EXPECT_EQ(level->selectParticle->getZOrder(), 700);
    EXPECT_EQ(level->pulseTurn, 1);

    EXPECT_EQ(level->spaMenu->getPosition(), Vec2(900, 503));     // off the right edge
    EXPECT_EQ(level->styleMenu->getPosition(), Vec2(-200, 504));  // off the left edge
    EXPECT_EQ(level->backMenu->getPosition(), kBack);
    EXPECT_FLOAT_EQ(level->backItem->getScale(), 0.f);
    EXPECT_FLOAT_EQ(level->spaItem->getScale(), 0.5f);
    // One second covers both slides and the back button's growth from 0 to 0.5 with one full turn,
    // so what follows is the resting state.
    advance(1.0);
    EXPECT_NEAR(level->spaMenu->getPositionX(), kSpa.x, 0.01);
    EXPECT_NEAR(level->styleMenu->getPositionX(), kStyle.x, 0.01);
    EXPECT_FLOAT_EQ(level->backItem->getScale(), 0.5f);
    EXPECT_NEAR(level->backItem->getRotation(), 360.f, 0.01);
}

TEST_F(LevelScreenTest, TheButtonsPulseInTurnSpaFirstEveryTwoSeconds) {
    start();
    // at counts seconds from the start, and the scales are those expected then. The first pulse
    // begins at 2 s: at 2.2 spa is squeezed to 0.8, at 2.6 it is back at 1, and style stays at 0.5
    // until its own turn at 4 s.
    struct Step {
        double at;
        float spa, style;
    };
    // A pulse squeezes to 0.8 in 0.2 s, rests 0.1 s and springs to full size (1).
    const Step steps[] = {{1.9, 0.5f, 0.5f}, {2.2, 0.8f, 0.5f}, {2.6, 1.f, 0.5f}, {4.2, 1.f, 0.8f},
                          {4.6, 1.f, 1.f},   {6.2, 0.8f, 1.f},  {8.2, 1.f, 0.8f}};
    double now = 0;
    for (const Step& s : steps) {
        advance(s.at - now);
        now = s.at;
        SCOPED_TRACE(now);
        EXPECT_NEAR(level->spaItem->getScale(), s.spa, 0.02);
        EXPECT_NEAR(level->styleItem->getScale(), s.style, 0.02);
    }
}

// One mode to choose: where to tap, where the ignored second tap goes, and the layer that has to
// be running afterwards.
struct Choice {
    const char* name;
    Vec2 chosen, other;
    const char* next;
};

class LevelScreenChoiceTest : public LevelScreenTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(LevelScreenChoiceTest, BurstsTurnsOverIgnoresASecondChoiceAndMovesOnTwoSecondsLater) {
    const Choice& c = GetParam();
    start();
    advance(1.1);
    tap(c.chosen.x, c.chosen.y);
    const bool spa = c.chosen == kSpa;
    VyrButtonImage* chosen = spa ? level->spaItem : level->styleItem;
    VyrButtonImage* other = spa ? level->styleItem : level->spaItem;
    EXPECT_EQ(heardCount("effect \"Other button.ogg\""), 1);
    EXPECT_TRUE(level->selectParticle->isActive());
    EXPECT_EQ(level->selectParticle->getPosition(), c.chosen);
    EXPECT_EQ(other->getOpacity(), 150);
    EXPECT_FALSE(other->isEnabled());
    EXPECT_FALSE(chosen->isEnabled());
    EXPECT_FALSE(level->spaMenu->isTouchEnabled());
    EXPECT_FALSE(level->styleMenu->isTouchEnabled());

    advance(0.5);
    tap(c.other.x, c.other.y);  // ignored: no sound, no burst there
    EXPECT_EQ(heardCount("effect \"Other button.ogg\""), 1);
    EXPECT_EQ(level->selectParticle->getPosition(), c.chosen);
    advance(0.35);
    EXPECT_LT(chosen->getScaleX(), 0.f);  // half-way through turning over
    advance(1.0);
    // By now 0.5 + 0.35 + 1.0 = 1.85 s have passed since the tap, short of the 2 s wait; the next
    // 0.2 s bring it to 2.05 and the change has run.
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    advance(0.2);
    EXPECT_EQ(runningLayerName(), c.next);
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelScreenChoiceTest,
                         ::testing::Values(Choice{"Spa", kSpa, kStyle, "Hair_Spa"},
                                           Choice{"Style", kStyle, kSpa, "HairStyleSelect"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelScreenTest, TheBackKeyDuringTheWaitWinsAndTheChangeNeverRuns) {
    start();
    advance(1.1);
    tap(kSpa.x, kSpa.y);
    advance(1.0);
    // The choice's own click is wiped from the log, so a click found later could only come from
    // leaving by the key.
    audio.clear();
    director().handleBackKey();
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
    EXPECT_FALSE(heard("Other button.ogg"));  // the key leaves without a sound
    // The spa change was due 2 s after the tap; these 3 s run well past that, which shows it was
    // dropped and not just delayed.
    advance(3.0);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
}

TEST_F(LevelScreenTest, TheBackKeyWinsOverAChangeDueInTheSameFrame) {
    start();
    advance(1.1);
    tap(kSpa.x, kSpa.y);
    advance(1.9);
    director().handleBackKey();
    // Called by hand while the key's scene change is still pending, so that both meet before the
    // same frame. The handler has to notice that the layer is already leaving and do no more than
    // log it.
    level->Spaview_Action(0);  // as the timer would in the coming frame
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
    EXPECT_TRUE(logged("LevelScreen: already leaving; spa change ignored"));
}

TEST_F(LevelScreenTest, MoreWaysOutWithinOneFrameBuildOneMainMenu) {
    start();
    advance(1.0);
    // No frame runs between the two taps and the key, so all three arrive before the first change
    // takes effect. One click and one mainScreenTrue show that the later two built nothing.
    tap(kBack.x, kBack.y);
    tap(kBack.x, kBack.y);
    director().handleBackKey();
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
    EXPECT_EQ(heardCount("Other button.ogg"), 1);
    const auto names = host.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "mainScreenTrue"), 1);
}

TEST_F(LevelScreenTest, TheBackButtonLeavesForTheMainMenuAtOnce) {
    start();
    advance(1.0);
    tap(kBack.x, kBack.y);
    EXPECT_TRUE(heard("effect \"Other button.ogg\""));
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
}

TEST_F(LevelScreenTest, ATouchElsewhereOnlyNotesWhereItWasLifted) {
    start();
    touch(TouchPhase::Began, 300, 200);
    touch(TouchPhase::Moved, 320, 180);
    EXPECT_EQ(level->touchPoint, Vec2(320, 180));
    touch(TouchPhase::Ended, 100, 150);
    // The log carries the point of the lift, 100 and 150, and not the last move at 320 and 180.
    EXPECT_TRUE(logged("->applyPosition(POSX*100, POSY*150);"));
    EXPECT_FALSE(heard("Other button.ogg"));
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(LevelScreenTest, WithoutAnyPictureOrSoundTheChoiceStillLeads) {
    const auto empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    // The empty root has to be in place before start, which builds the scene and its buttons.
    FileSystem::setAssetRoot(empty.string());
    start();
    advance(1.1);
    // Empty buttons have no size and nothing to see: a tap on their very
    // centre does nothing; the button's action still leads when reached.
    tap(level->styleMenu->getPositionX(), level->styleMenu->getPositionY());
    // This outlasts the 2 s wait of a choice, so still being on LevelScreen proves that the tap
    // did not count as one.
    advance(2.1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    level->HairStyle(level->styleItem);
    advance(2.1);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
}

}  // namespace
