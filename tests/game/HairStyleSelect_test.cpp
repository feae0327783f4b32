// The hair style select: the six buttons' rows, a choice that dims the
// others, bursts at the button and opens its design 1 s later, a second
// choice ignored, and the ways back that drop a pending design.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameFixture.h"
#include "engine/FileSystem.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "scenes/HairStyleSelect.h"

using tavolin::HairStyleSelect;

using namespace engine;

namespace {

// Drives the hair style select with taps, the Back key and simulated time, then reads back
// positions, scales, opacities, host calls and the running layer. One table row per button holds
// its picture, where it enters and where it comes to rest, and the resting point is also where the
// choice tests tap. Each test calls start() first, which boots the scene and fills select. Once
// another screen has taken over, the tests ask for its name and leave select alone.
struct Row {
    const char* picture;
    Vec2 start, end;
    float startScale;
};

// Buttons 1 to 6; 2 and 5 grow where they stand, the others slide in.
const Row kRows[HairStyleSelect::kDesignCount] = {
    {"level_hair1.png", {-200, 643}, {189, 643}, 0.5f}, {"level_hair3.png", {383, 643}, {383, 643}, 0.f},
    {"level_hair2.png", {1200, 643}, {570, 643}, 0.5f}, {"level_hair4.png", {-200, 311}, {189, 311}, 0.5f},
    {"level_hair5.png", {383, 311}, {383, 311}, 0.f},   {"level_hair6.png", {1200, 311}, {570, 311}, 0.5f},
};
// Both the place expected of the back menu and the point tapped to leave, so it must lie on the
// back item at its final scale of 0.5.
constexpr Vec2 kBack{160, 900};

class HairStyleSelectTest : public gametest::GameTest {
protected:
    // Booting is left to each test instead of SetUp, so that a test can change the asset root
    // before the scene loads its pictures. ASSERT_NE needs a void function, hence the result goes
    // into select.
    void start() {
        boot("HairStyleSelect");
        select = runningLayer<HairStyleSelect>();
        ASSERT_NE(select, nullptr);
    }
    [[nodiscard]] static std::string pictureOf(Node* image) {
        auto* sprite = dynamic_cast<Sprite*>(image);
        return sprite && sprite->getTexture() ? sprite->getTexture()->getFileName() : "";
    }
    HairStyleSelect* select = nullptr;
};

TEST_F(HairStyleSelectTest, SetUpPlacesTheSixButtonsOfTheTableAndCallsTheHost) {
    start();
    const std::vector<std::string> tail{"showInterstitialAd", "showMore", "mainScreenFalse", "sendScreen"};
    const auto names = host.names();
    // Stepping back four entries from the end below is valid only with at least four recorded
    // calls.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), tail);
    EXPECT_EQ(host.calls.back(),
              "com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_HairStyleSelect\"");
    EXPECT_EQ(select->backgroundSprite->getPosition(), Vec2(384, 512));
    ASSERT_NE(select->selectParticle, nullptr);
    EXPECT_FALSE(select->selectParticle->isActive());
    EXPECT_EQ(select->selectParticle->getZOrder(), 700);
    EXPECT_EQ(select->backMenu->getPosition(), kBack);
    EXPECT_FLOAT_EQ(select->backItem->getScale(), 0.f);

    for (int n = 1; n <= HairStyleSelect::kDesignCount; ++n) {
        SCOPED_TRACE(n);
        const Row& row = kRows[n - 1];
        // Picture numbers do not follow button numbers: button 2 shows level_hair3.png and button
        // 3 level_hair2.png.
        EXPECT_EQ(pictureOf(select->designItem[n]->getNormalImage()), row.picture);
        EXPECT_EQ(select->designMenu[n]->getPosition(), row.start);
        EXPECT_FLOAT_EQ(select->designItem[n]->getScale(), row.startScale);
    }
    advance(1.0);
    for (int n = 1; n <= HairStyleSelect::kDesignCount; ++n) {
        SCOPED_TRACE(n);
        // Checking x is enough, because start and end share the same y in every row.
        EXPECT_NEAR(select->designMenu[n]->getPositionX(), kRows[n - 1].end.x, 0.01);
        EXPECT_FLOAT_EQ(select->designItem[n]->getScale(), 0.5f);
    }
    EXPECT_FLOAT_EQ(select->backItem->getScale(), 0.5f);
    EXPECT_NEAR(select->backItem->getRotation(), 360.f, 0.01);
    // Then every button wobbles +20, -40, +20 degrees and ends upright.
    advance(0.2);
    EXPECT_NEAR(select->designItem[1]->getRotation(), 20.f, 0.5);
    EXPECT_NEAR(select->designItem[5]->getRotation(), 20.f, 0.5);
    // By now 1.65 s have passed and the turns have cancelled out (20 - 40 + 20 = 0). Tests that
    // wait 1.7 s before a tap therefore meet buttons at rest.
    advance(0.45);
    for (int n = 1; n <= HairStyleSelect::kDesignCount; ++n)
        EXPECT_NEAR(select->designItem[n]->getRotation(), 0.f, 0.01);
}

TEST_F(HairStyleSelectTest, AGrowingButtonCannotBeHitWhileItIsStillAtScaleZero) {
    start();
    // The point lies 20 off the centre on both axes, so a button shrunk to nothing cannot cover
    // it, while one at a quarter of its size does.
    tap(383 + 20, 643 + 20);  // button 2, not yet grown
    frames(1);
    EXPECT_EQ(select->selectedDesign, 0);
    advance(0.5);
    tap(383 + 20, 643 + 20);  // at 0.25 of its size, it is there
    EXPECT_EQ(select->selectedDesign, 2);
}

class HairStyleSelectChoiceTest : public HairStyleSelectTest, public ::testing::WithParamInterface<int> {};

TEST_P(HairStyleSelectChoiceTest, DimsTheOthersBurstsAtTheButtonAndOpensItsDesignOneSecondLater) {
    const int chosen = GetParam();
    const Vec2 at = kRows[chosen - 1].end;
    start();
    advance(1.7);
    tap(at.x, at.y);
    EXPECT_EQ(heardCount("effect \"Other button.ogg\""), 1);
    EXPECT_EQ(select->selectedDesign, chosen);
    EXPECT_TRUE(select->selectParticle->isActive());
    EXPECT_EQ(select->selectParticle->getPosition(), at);
    for (int n = 1; n <= HairStyleSelect::kDesignCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(select->designItem[n]->getOpacity(), n == chosen ? 255 : 130);
        EXPECT_FALSE(select->designItem[n]->isEnabled());
        EXPECT_FALSE(select->designMenu[n]->isTouchEnabled());
    }
    // Emptied here so that the hideMore checked at the end must come from the change of screen and
    // not from set-up.
    host.calls.clear();
    // The two waits bracket the delay: at 0.95 s the select still runs, at 1.05 s the design has
    // opened.
    advance(0.95);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    EXPECT_LT(select->designItem[chosen]->getScaleX(), 0.f);  // turning over
    advance(0.1);
    EXPECT_EQ(runningLayerName(), "HairDesign" + std::to_string(chosen));
    EXPECT_TRUE(host.called("hideMore"));
}

INSTANTIATE_TEST_SUITE_P(Designs, HairStyleSelectChoiceTest, ::testing::Range(1, 7));

TEST_F(HairStyleSelectTest, ASecondChoiceWithinThatSecondIsIgnored) {
    start();
    advance(1.7);
    tap(189, 311);
    advance(0.5);
    tap(189, 643);
    EXPECT_EQ(heardCount("Other button.ogg"), 1);
    EXPECT_EQ(select->selectedDesign, 4);
    EXPECT_EQ(select->designItem[1]->getOpacity(), 130);
    // This is 1.05 s after the first tap but 0.55 s after the second, so a second tap that
    // restarted the delay would leave the select still running here.
    advance(0.55);
    EXPECT_EQ(runningLayerName(), "HairDesign4");
}

TEST_F(HairStyleSelectTest, TheBackButtonDuringThatSecondLeavesAndTheDesignNeverOpens) {
    start();
    advance(1.7);
    tap(570, 311);
    advance(0.5);
    tap(kBack.x, kBack.y);
    EXPECT_EQ(heardCount("Other button.ogg"), 2);
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    advance(2.0);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(HairStyleSelectTest, TheBackKeyLeavesForTheModeSelectAtOnce) {
    start();
    tap(189, 311);  // still sliding in: a choice is pending when the key comes
    // Button 4 enters from x = -200, so a tap at 189 in the first moment finds nothing there. The
    // same tap after 1.7 s makes the choice that the key must drop.
    ASSERT_EQ(select->selectedDesign, 0);
    advance(1.7);
    tap(189, 311);
    ASSERT_EQ(select->selectedDesign, 4);
    audio.clear();
    director().handleBackKey();
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    EXPECT_FALSE(heard("Other button.ogg"));
    advance(1.5);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(HairStyleSelectTest, TheBackKeyWinsOverTheDesignDueInTheSameFrame) {
    start();
    advance(1.7);
    tap(189, 311);
    advance(0.9);
    host.calls.clear();
    director().handleBackKey();
    select->Transition_Design(0);  // as the timer would in the coming frame
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    // The mode select keeps the more-games button its set-up showed.
    EXPECT_EQ(host.names().back(), "sendScreen");
    EXPECT_FALSE(host.called("hideMore"));
    advance(1.0);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(HairStyleSelectTest, ATouchElsewhereOnlyNotesWhereItWasLifted) {
    start();
    tap(700, 100);
    EXPECT_TRUE(logged("700.000000 100.000000"));
    EXPECT_EQ(select->selectedDesign, 0);
}

TEST_F(HairStyleSelectTest, WithoutAnyPictureOrSoundTheButtonsStillLead) {
    const auto empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    FileSystem::setAssetRoot(empty.string());
    start();
    advance(1.7);
    // Empty buttons have no size and nothing to see: a tap on their very
    // centre does nothing; the button's action still leads when reached.
    tap(kRows[2].end.x, kRows[2].end.y);
    // Longer than the 1 s delay, so a choice made by that tap would have opened design 3 by now.
    advance(1.1);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    select->Hair_Design3(select->designItem[3]);
    EXPECT_EQ(select->selectedDesign, 3);
    advance(1.1);
    EXPECT_EQ(runningLayerName(), "HairDesign3");
}

}  // namespace
