// The colour panel of the design scenes: opening, picking, closing, the
// timing flag, the idle pulse, which hair takes the colour, and a closed
// panel that cannot be hit.

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "kit/SlidingLayer.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrImage.h"
#include "scenes/HairDesignBase.h"

using tavolin::GridPoint;

using tavolin::HairDesignBase;

namespace {

using engine::TouchPhase;
using engine::Vec2;
using namespace tavolin::design;

constexpr Vec2 kColourBottle{615, 400};

engine::Color3B colorOf(const HairColor& c) { return {c.r, c.g, c.b}; }

// Call open first: it boots the scene and fills d, which the scene owns.
class HairDesignColourTest : public gametest::GameTest {
protected:
    // The observer goes in after boot, so sounds played while the scene is built stay out of
    // effects and clicks() starts at 0. The cast leaves d null when the first child is not a hair
    // design.
    HairDesignBase* open(int design) {
        boot("HairDesign" + std::to_string(design));
        engine::AudioEngine::instance().setObserver([this](const engine::AudioEvent& e) {
            if (e.kind == engine::AudioEvent::Kind::PlayEffect) effects.push_back(e.file);
        });
        engine::Scene* s = director().getRunningScene();
        d = dynamic_cast<HairDesignBase*>(s->getChildren().front());
        return d;
    }
    void tapAt(Vec2 p) {
        tap(p.x, p.y);
        frames(1);
    }
    // The 0.6 s wait outlasts the growth, which is complete 0.5 s after the tap.
    void openPanel() {
        tapAt(kColourBottle);
        advance(0.6);
    }
    [[nodiscard]] int clicks() const { return int(std::count(effects.begin(), effects.end(), "Other button.ogg")); }
    void pick(int index) {
        const GridPoint at = bottlePosition(index);
        tapAt({at.x, at.y});
    }

    HairDesignBase* d = nullptr;
    std::vector<std::string> effects;
};

TEST_F(HairDesignColourTest, EveryBottleShowsTheColourItGivesTheHair) {
    open(1);
    for (int i = 0; i < kHairColorCount; ++i) {
        SCOPED_TRACE("bottle " + std::to_string(i));
        const GridPoint at = bottlePosition(i);
        EXPECT_EQ(d->bottleMenus[i]->getPosition(), Vec2(at.x, at.y));
        EXPECT_EQ(d->capMenus[i]->getPosition(), Vec2(at.x, at.y));
        EXPECT_EQ(d->bottleItems[i]->getColor(), colorOf(hairColorTable[i]));
        openPanel();
        pick(i);
        EXPECT_EQ(d->selectedColorIndex, i);
        EXPECT_EQ(d->hairSprite->getColor(), d->bottleItems[i]->getColor());
        advance(1.2);  // closed 0.4 s after the pick, open again 0.6 s later
        // The next round needs the flag cleared, or its tap on the colour bottle would be ignored
        // and every later check would fail for the wrong reason.
        ASSERT_EQ(d->colorFlag, 0);
    }
    // The loop compares with hairColorTable itself; this literal also catches a change to row 9 of
    // the table.
    EXPECT_EQ(d->bottleItems[9]->getColor(), (engine::Color3B{255, 0, 255}));
}

TEST_F(HairDesignColourTest, OpeningShowsTheDimmerAndGrowsThePanel) {
    open(1);
    EXPECT_FLOAT_EQ(d->colorPopupLayer->getScale(), 0.f);
    EXPECT_FALSE(d->colorDimmer->isVisible());
    tapAt(kColourBottle);
    EXPECT_EQ(d->colorFlag, 1);
    EXPECT_TRUE(d->colorDimmer->isVisible());
    EXPECT_EQ(clicks(), 1);
    advance(0.5);
    EXPECT_FLOAT_EQ(d->colorPopupLayer->getScale(), 1.f);
    tapAt({607, 950});  // close
    EXPECT_FALSE(d->colorDimmer->isVisible());
    advance(0.5);
    EXPECT_FLOAT_EQ(d->colorPopupLayer->getScale(), 0.f);
    // The panel has shrunk to nothing 0.5 s after the close, yet the flag stays up and is down by
    // 0.7 s, so scale and flag are checked apart.
    EXPECT_EQ(d->colorFlag, 1);
    advance(0.2);
    EXPECT_EQ(d->colorFlag, 0);
}

TEST_F(HairDesignColourTest, TheBottleDoesNothingWhileThePanelIsOpenOrJustClosed) {
    open(1);
    openPanel();
    d->Color_Action(nullptr);  // open: the panel's own bottles cover the colour bottle
    EXPECT_EQ(clicks(), 1);
    tapAt({607, 950});
    advance(0.3);
    tapAt(kColourBottle);  // closed less than 0.6 s ago
    EXPECT_EQ(clicks(), 2);
    EXPECT_FALSE(d->colorDimmer->isVisible());
    // Together with the 0.3 s above this makes 0.7 s since the close, past the 0.6 s in which the
    // bottle is ignored.
    advance(0.4);
    tapAt(kColourBottle);
    EXPECT_EQ(clicks(), 3);
    EXPECT_TRUE(d->colorDimmer->isVisible());
}

TEST_F(HairDesignColourTest, APickFollowedByACloseClosesTwice) {
    open(1);
    openPanel();
    pick(4);
    tapAt({607, 950});
    // The opening gives the first click and the close button the second. The pick makes none by
    // itself; its delayed close adds the third.
    EXPECT_EQ(clicks(), 2);
    advance(0.4);
    EXPECT_EQ(clicks(), 3);  // the pick's own close still finds the flag set
    advance(0.6);
    EXPECT_EQ(d->colorFlag, 0);
    EXPECT_FLOAT_EQ(d->colorPopupLayer->getScale(), 0.f);
}

TEST_F(HairDesignColourTest, TheIdlePulseEndsWithTheFirstOpening) {
    open(1);
    float largest = 0.f;
    // Samples 240 frames, 4 s at 60 a second, and keeps the peak, because a single reading could
    // fall between two pulses.
    for (int f = 0; f < 4 * 60; ++f) {
        frames(1);
        largest = std::max(largest, d->colorBottleItem->getScale());
    }
    EXPECT_GT(largest, 1.15f);
    openPanel();
    tapAt({607, 950});
    // Starting again from 0 drops the earlier peak, so a result of exactly 1 means that no frame
    // of the next 6 s went above normal size.
    largest = 0.f;
    for (int f = 0; f < 6 * 60; ++f) {
        frames(1);
        largest = std::max(largest, d->colorBottleItem->getScale());
    }
    EXPECT_FLOAT_EQ(largest, 1.f);
    EXPECT_FLOAT_EQ(d->colorBottleItem->getScale(), 1.f);
}

TEST_F(HairDesignColourTest, AClosedPanelCannotBeHit) {
    open(1);
    // A panel shrunk to nothing maps every finger onto its own origin; its
    // buttons must not answer a tap in the corner, nor where they stand open.
    for (Vec2 p : {Vec2{0, 0}, Vec2{10, 10}, Vec2{20, 30}, Vec2{150, 770}, Vec2{607, 950}}) tapAt(p);
    // The hair starts with kHairTint, so an unchanged value shows that no bottle took a tap.
    EXPECT_EQ(d->hairSprite->getColor(), HairDesignBase::kHairTint);
    EXPECT_EQ(clicks(), 0);
    EXPECT_FALSE(d->colorPopupLayer->isVisible());
}

TEST_F(HairDesignColourTest, TouchesBesideThePanelButtonsStillReachTheScene) {
    open(1);
    openPanel();
    // Drops earlier log lines, so the match at the end can only come from this touch.
    logs.clear();
    // A finger beside the bottles while the panel is open: the scene sees it.
    touch(TouchPhase::Began, 60, 150);
    touch(TouchPhase::Moved, 64, 150);
    EXPECT_EQ(d->touchPoint, Vec2(64, 150));
    touch(TouchPhase::Ended, 64, 150);
    EXPECT_TRUE(logged("Objects_Move_Tag 2 :- 0"));
}

TEST_F(HairDesignColourTest, AColourChosenFirstSurvivesEveryStage) {
    open(4);
    openPanel();
    pick(9);
    advance(1.2);
    const engine::Color3B magenta{255, 0, 255};
    for (int k = 1; k <= 13; ++k) {
        touch(TouchPhase::Began, d->dot1->getPosition().x, d->dot1->getPosition().y);
        for (Vec2 target : {d->dot2->getPosition(), d->dot3->getPosition()}) {
            // Each leg begins at the last point the scene received, so the second one goes on from
            // dot2 without a jump.
            const Vec2 from = d->touchPoint;
            for (int j = 1; j <= 40; ++j) {
                const Vec2 p = from + (target - from) * (float(j) / 40.f);
                touch(TouchPhase::Moved, p.x, p.y);
                frames(1);
            }
        }
        touch(TouchPhase::Ended, d->dot3->getPosition().x, d->dot3->getPosition().y);
        // Gives the stage's delayed work time to swap the picture and place the next dots before
        // the next round reads them.
        advance(1.2);
        EXPECT_EQ(d->hairSprite->getColor(), magenta) << "stage " << k;
    }
    EXPECT_EQ(d->hairDesignFlag, 26);
}

class HairDesignColourSprites : public HairDesignColourTest, public ::testing::WithParamInterface<int> {};

TEST_P(HairDesignColourSprites, EveryHairPictureOfTheDesignTakesTheColour) {
    open(GetParam());
    openPanel();
    pick(2);
    const engine::Color3B chosen = colorOf(hairColorTable[2]);
    EXPECT_EQ(d->hairSprite->getColor(), chosen);
    const bool twoPictures = GetParam() == 2 || GetParam() == 5;
    // Checks both directions, and stops before the colour of a missing second sprite would be
    // read.
    ASSERT_EQ(d->hairUnderSprite != nullptr, twoPictures);
    if (twoPictures) {
        EXPECT_EQ(d->hairUnderSprite->getColor(), chosen);
    }
}

// Range leaves out its upper end, so this runs designs 1 to 6.
INSTANTIATE_TEST_SUITE_P(AllDesigns, HairDesignColourSprites, ::testing::Range(1, 7));

TEST_F(HairDesignColourTest, DuringTheAccessoryStageThePanelSetsTheAccessoryToolsAside) {
    open(1);
    // Calling the two handlers directly reaches the accessory stage, flag 100, without tracing a
    // single stage.
    d->Show_ClipArt(0.f);
    d->brooch_panel(nullptr);
    ASSERT_EQ(d->hairDesignFlag, 100);
    ASSERT_NE(d->deleteMenu, nullptr);
    ASSERT_NE(d->clipArtSlider, nullptr);
    advance(1.1);

    openPanel();
    EXPECT_FALSE(d->deleteMenu->isVisible());
    EXPECT_FALSE(d->clipArtSlider->isTouchEnabled());
    tapAt({607, 950});
    EXPECT_TRUE(d->deleteMenu->isVisible());
    EXPECT_TRUE(d->clipArtSlider->isTouchEnabled());
    advance(0.3);
    // The layer is 768 points wide, so a larger x is beyond its right edge.
    EXPECT_GT(d->scaleOutButton->getPositionX(), 768.f) << "no accessory selected: the edit buttons stay away";
}

}  // namespace
