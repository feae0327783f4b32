// Accessories on a finished design: the list opening (not while colouring),
// placing from the thumbnails, picking up and dragging within the area, the
// held edit buttons, deleting, and the per-design rules.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/Globals.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "kit/MenuPanel.h"
#include "kit/SlidingLayer.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrImage.h"
#include "scenes/HairDesignBase.h"

using tavolin::SlidingLayer;
using tavolin::TAG_IS_TOUCH_ENABLED;

using tavolin::HairDesignBase;

namespace {

using engine::TouchPhase;
using engine::Vec2;
using namespace tavolin::design;

constexpr Vec2 kPanelButton{160, 512};
constexpr Vec2 kColourBottle{615, 400};
constexpr Vec2 kColourClose{607, 950};
constexpr Vec2 kLanding{kAccessoryLanding.x, kAccessoryLanding.y};
constexpr Vec2 kGrow{kEditButtonOnX, 820};
constexpr Vec2 kAway{700, 300};  // touches nothing of the scene
constexpr Vec2 kDelete{607, 150};

class HairDesignAccessoriesTest : public gametest::GameTest {
protected:
    /// Design `design`, finished, with its side panel slid in (stage 99).
    HairDesignBase* finished(int design) {
        boot("HairDesign" + std::to_string(design));
        engine::AudioEngine::instance().setObserver([this](const engine::AudioEvent& e) {
            if (e.kind == engine::AudioEvent::Kind::PlayEffect) effects.push_back(e.file);
        });
        d = runningLayer<HairDesignBase>();
        d->Show_ClipArt(0.f);
        advance(0.6);
        return d;
    }
    /// The same with the thumbnail list open and dropped into place (stage 100).
    HairDesignBase* listOpen(int design) {
        finished(design);
        tapAt(kPanelButton);
        advance(1.1);
        return d;
    }
    void tapAt(Vec2 p) {
        tap(p.x, p.y);
        frames(1);
    }
    void down(Vec2 p) {
        touch(TouchPhase::Began, p.x, p.y);
        frames(1);
    }
    void move(Vec2 p) {
        touch(TouchPhase::Moved, p.x, p.y);
        frames(1);
    }
    void up(Vec2 p) {
        touch(TouchPhase::Ended, p.x, p.y);
        frames(1);
    }
    /// Where thumbnail n (1..10) stands on the screen now.
    [[nodiscard]] Vec2 thumbnail(int n) const {
        const engine::Node* item = d->clipArtItems[n - 1];
        return item->getParent()->convertToWorldSpace(item->getPosition());
    }
    /// Taps thumbnail n and lets the new accessory land.
    engine::Sprite* place(int n) {
        tapAt(thumbnail(n));
        advance(0.5);
        return accessory(d->clipArtCount - 1);
    }
    /// The k-th accessory placed (from 0).
    [[nodiscard]] engine::Sprite* accessory(int k) const {
        return dynamic_cast<engine::Sprite*>(d->getChildByTag(kAccessoryTagBase + k));
    }
    /// Touches the accessory at the landing point and lifts: it is selected
    /// and the edit buttons have come in.
    void select() {
        tapAt(kLanding);
        advance(0.3);
    }
    [[nodiscard]] int played(const std::string& file) const {
        return int(std::count(effects.begin(), effects.end(), file));
    }

    HairDesignBase* d = nullptr;
    std::vector<std::string> effects;
};

// --- the list ----------------------------------------------------------------------------

TEST_F(HairDesignAccessoriesTest, ThePanelButtonOpensTheListAndReadiesTheTools) {
    finished(3);
    // The list's pictures and its buttons came with the scene: the tap
    // that opens it reads and decodes none.
    const std::size_t loadedWithTheScene = engine::TextureCache::instance().count();
    tapAt(kPanelButton);
    EXPECT_EQ(engine::TextureCache::instance().count(), loadedWithTheScene);
    ASSERT_EQ(d->hairDesignFlag, 100);
    EXPECT_EQ(played("Other button.ogg"), 1);
    EXPECT_EQ(d->accessoryPanelSprite->getPosition(), Vec2(-2000, 452));
    EXPECT_EQ(d->clipArtPanelMenu->getPosition(), Vec2(-2000, 224));
    EXPECT_EQ(d->clipArtPanelSprite->getPosition(), Vec2(170, 512));
    EXPECT_EQ(d->clipArtTagCounter, 11);
    for (int n = 1; n <= kClipArtKinds; ++n) EXPECT_EQ(d->clipArtItems[n - 1]->getTag(), n);

    // 2 x 30 of padding and ten slots of 100 + 10; the top rests on y 1200,
    // and the list drops there from 1500 higher in 1 s.
    SlidingLayer* list = d->clipArtSlider;
    EXPECT_FLOAT_EQ(list->getContentSize().height, 1160.f);
    EXPECT_GT(list->getPositionY(), 1000.f);
    advance(1.0);
    EXPECT_EQ(list->getPosition(), Vec2(150, 40));
    EXPECT_EQ(list->getZOrder(), 20);
    // Ten 80-high items 5 apart, centred on the menu's origin at y 40 + 580.
    EXPECT_EQ(thumbnail(1), Vec2(150, 620 + 382.5f));
    EXPECT_EQ(thumbnail(10), Vec2(150, 620 - 382.5f));

    EXPECT_FALSE(d->deleteItem->isVisible());
    EXPECT_EQ(d->deleteItem->getOpacity(), 150);
    EXPECT_EQ(d->deleteMenu->getPosition(), Vec2(607, 150));
    EXPECT_EQ(d->clipButtonsHidden, 1);
    for (const engine::Sprite* b : {d->scaleInButton, d->scaleOutButton, d->rotateLeftButton, d->rotateRightButton})
        EXPECT_EQ(b->getPositionX(), kEditButtonMadeX);

    d->brooch_panel(nullptr);  // a second call must not stack a second list
    EXPECT_EQ(d->clipArtSlider, list);
    EXPECT_EQ(played("Other button.ogg"), 1);
}

TEST_F(HairDesignAccessoriesTest, ThePanelButtonWaitsWhileTheColourPanelIsOpenOrClosing) {
    finished(2);
    tapAt(kColourBottle);
    advance(0.6);
    d->brooch_panel(nullptr);  // open: the colour panel covers the button
    EXPECT_EQ(d->hairDesignFlag, 99);
    tapAt(kColourClose);
    advance(0.3);
    tapAt(kPanelButton);  // closing: the flag is still up
    EXPECT_EQ(d->hairDesignFlag, 99);
    EXPECT_EQ(d->clipArtSlider, nullptr);
    advance(0.4);
    tapAt(kPanelButton);
    EXPECT_EQ(d->hairDesignFlag, 100);
    EXPECT_NE(d->clipArtSlider, nullptr);
}

// --- placing -----------------------------------------------------------------------------------

TEST_F(HairDesignAccessoriesTest, ANewAccessoryFliesFromTheFingerToTheHair) {
    listOpen(4);
    for (int n : {1, 5, 10}) {
        SCOPED_TRACE("thumbnail " + std::to_string(n));
        const Vec2 at = thumbnail(n) + Vec2(6, -4);
        tap(at.x, at.y);
        const int k = d->clipArtCount - 1;
        engine::Sprite* a = accessory(k);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(d->broochTag, n);
        EXPECT_EQ(a->getPosition(), at);
        EXPECT_EQ(a->getTexture(),
                  engine::TextureCache::instance().addImage("ClipArt_Use" + std::to_string(n) + ".png"));
        EXPECT_EQ(a->getZOrder(), 500);
        EXPECT_FLOAT_EQ(a->getScale(), 1.f);
        advance(0.25);
        EXPECT_NE(a->getPosition(), at);
        EXPECT_NE(a->getPosition(), kLanding);
        advance(0.25);
        EXPECT_EQ(a->getPosition(), kLanding);
    }
    EXPECT_EQ(d->clipArtCount, 3);
    EXPECT_EQ(played("Accesories Pop up.ogg"), 3);
    EXPECT_TRUE(d->deleteItem->isVisible());
    EXPECT_EQ(d->deleteItem->getOpacity(), 255);
    EXPECT_EQ(d->selectedClipArtTag, 0) << "a new accessory is not selected";
    EXPECT_EQ(d->clipButtonsHidden, 1);
}

TEST_F(HairDesignAccessoriesTest, DraggingTheListPlacesNothing) {
    listOpen(1);
    const Vec2 from = thumbnail(4);
    down(from);
    for (float dy = 5; dy <= 40; dy += 5) move(from + Vec2(0, dy));
    up(from + Vec2(0, 40));
    EXPECT_EQ(d->clipArtCount, 0);
    advance(1.0);
    EXPECT_FLOAT_EQ(d->clipArtSlider->getPositionX(), 150.f);
    EXPECT_NEAR(d->clipArtSlider->getPositionY(), 40.f, 0.1f) << "the list springs back";
}

// Designs 2 to 6 refuse a thumbnail tap whose finger moved the list a
// little just before lifting (still a tap for the menu); design 1 places.
struct DesignRule {
    int design;
    bool placesAfterDragStep;
    float editButtonsParkX;
};

class HairDesignAccessoryRules : public HairDesignAccessoriesTest, public ::testing::WithParamInterface<DesignRule> {};

TEST_P(HairDesignAccessoryRules, ATapRightAfterADragStepAndTheEditButtonsPark) {
    const DesignRule rule = GetParam();
    listOpen(rule.design);
    const Vec2 at = thumbnail(2);
    down(at);
    touch(TouchPhase::Moved, at.x, at.y + 3);  // no frame in between: the step is still reported
    ASSERT_EQ(TAG_IS_TOUCH_ENABLED, 2);
    touch(TouchPhase::Ended, at.x, at.y + 3);
    EXPECT_EQ(d->clipArtCount, rule.placesAfterDragStep ? 1 : 0);
    advance(1.0);

    tapAt(thumbnail(2));  // a still tap places in every design
    advance(0.5);
    const int placed = d->clipArtCount;
    ASSERT_EQ(placed, rule.placesAfterDragStep ? 2 : 1);

    select();
    EXPECT_EQ(d->rotateRightButton->getPosition(), Vec2(kEditButtonOnX, 560));
    tapAt(kDelete);
    advance(0.3);
    EXPECT_EQ(d->scaleInButton->getPosition(), Vec2(rule.editButtonsParkX, 950));
    EXPECT_EQ(d->scaleOutButton->getPosition(), Vec2(rule.editButtonsParkX, 820));
    EXPECT_EQ(d->rotateLeftButton->getPosition(), Vec2(rule.editButtonsParkX, 690));
    EXPECT_EQ(d->rotateRightButton->getPosition(), Vec2(rule.editButtonsParkX, 560));
}

INSTANTIATE_TEST_SUITE_P(AllDesigns, HairDesignAccessoryRules,
                         ::testing::Values(DesignRule{1, true, 1607}, DesignRule{2, false, 1677},
                                           DesignRule{3, false, 1677}, DesignRule{4, false, 1677},
                                           DesignRule{5, false, 1677}, DesignRule{6, false, 1677}));

// The list must still see a thumbnail tap before its menu fires it, also
// after the colour panel has switched the list off and on: the new accessory
// starts where the finger came down, and designs 2 to 6 still refuse a tap
// right after a drag step.
TEST_F(HairDesignAccessoriesTest, AfterAColourRoundTheListStillReportsTheTapFirst) {
    listOpen(2);
    for (bool colourRound : {false, true}) {
        SCOPED_TRACE(colourRound ? "after a colour round" : "before");
        if (colourRound) {
            tapAt(kColourBottle);
            advance(0.6);
            tapAt(kColourClose);
            advance(1.2);
        }
        const int before = d->clipArtCount;
        const Vec2 at = thumbnail(6);
        down(at);
        move(at + Vec2(0, 8));
        touch(TouchPhase::Ended, at.x, at.y + 8);
        ASSERT_EQ(d->clipArtCount, before + 1);
        EXPECT_EQ(accessory(before)->getPosition(), at) << "it starts where the finger came down";
        advance(1.0);

        down(at);
        touch(TouchPhase::Moved, at.x, at.y + 3);
        touch(TouchPhase::Ended, at.x, at.y + 3);
        EXPECT_EQ(d->clipArtCount, before + 1) << "a tap right after a drag step";
        advance(1.0);
    }
}

// --- picking up and dragging ---------------------------------------------------------------------

TEST_F(HairDesignAccessoriesTest, OfTwoOverlappingAccessoriesTheLaterIsSelectedAndDragged) {
    listOpen(5);
    engine::Sprite* first = place(3);
    engine::Sprite* second = place(7);
    effects.clear();
    down(kLanding + Vec2(10, 10));
    EXPECT_EQ(played("Other button.ogg"), 2) << "each accessory under the finger answers";
    EXPECT_EQ(d->selectedClipArtTag, kAccessoryTagBase + 1);
    EXPECT_EQ(d->objectsMoveTag, kAccessoryTagBase + 1);
    EXPECT_EQ(d->clipButtonsHidden, 0);
    move({300, 600});
    up({300, 600});
    EXPECT_EQ(second->getPosition(), Vec2(300, 600)) << "its centre goes under the finger";
    EXPECT_EQ(second->getZOrder(), 501);
    EXPECT_EQ(first->getPosition(), kLanding);
    EXPECT_EQ(first->getZOrder(), 500);
    EXPECT_EQ(d->objectsMoveTag, 0);
    advance(0.2);
    EXPECT_EQ(d->scaleInButton->getPosition(), Vec2(kEditButtonOnX, 950));
}

TEST_F(HairDesignAccessoriesTest, ADraggedAccessoryFollowsOnlyInsideItsArea) {
    listOpen(6);
    engine::Sprite* a = place(1);
    struct Case {
        Vec2 finger;
        bool follows;
    };
    const Case cases[] = {
        {{185, 362}, true},  {{580, 795}, true},  {{580, 362}, true},  {{185, 795}, true},  {{581, 600}, false},
        {{184, 600}, false}, {{400, 361}, false}, {{400, 796}, false}, {{700, 900}, false}, {{580.5f, 500}, false},
    };
    down(kLanding);
    Vec2 last = kLanding;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "finger at " << c.finger.x << ", " << c.finger.y);
        move(c.finger);
        if (c.follows) last = c.finger;
        EXPECT_EQ(a->getPosition(), last);
        move({300, 500});  // back inside: it follows again
        last = {300, 500};
        EXPECT_EQ(a->getPosition(), last);
    }
    up({300, 500});
    move({500, 500});  // no finger holds it any more
    EXPECT_EQ(a->getPosition(), Vec2(300, 500));
}

TEST_F(HairDesignAccessoriesTest, TheColourPanelCoversTheAccessories) {
    listOpen(2);
    engine::Sprite* a = place(2);
    tapAt(kColourBottle);
    advance(0.6);
    effects.clear();
    down(kLanding);  // between the bottles, over the accessory
    move({300, 500});
    up({300, 500});
    EXPECT_EQ(d->selectedClipArtTag, 0);
    EXPECT_EQ(a->getPosition(), kLanding);
    EXPECT_EQ(played("Other button.ogg"), 0);
    EXPECT_EQ(d->scaleInButton->getPositionX(), kEditButtonMadeX);
}

// --- the edit buttons ----------------------------------------------------------------------------

TEST_F(HairDesignAccessoriesTest, HoldingGrowStepsUntilTheLimit) {
    listOpen(1);
    engine::Sprite* a = place(6);
    select();
    down(kGrow);
    EXPECT_FLOAT_EQ(a->getScale(), 1.f);
    advance(0.1);
    const float early = a->getScale();
    EXPECT_GT(early, 1.f) << "the first step starts 0.1 s after the press";
    EXPECT_LT(early, 1.05f);
    float previous = early;
    for (int i = 0; i < 10; ++i) {
        advance(0.1);
        EXPECT_GT(a->getScale(), previous);
        previous = a->getScale();
    }
    advance(4.0);  // each step is cut short by the next: about 0.25 a second
    EXPECT_GE(a->getScale(), 2.f);
    EXPECT_LE(a->getScale(), 2.05f);
    const float top = a->getScale();
    advance(1.0);
    EXPECT_FLOAT_EQ(a->getScale(), top) << "no step starts past the limit";
    up(kGrow);
}

TEST_F(HairDesignAccessoriesTest, EachEditButtonHasItsOwnStepAndLimit) {
    struct Case {
        EditButton button;
        float scaleLow, scaleHigh;  // after 6 s held
        float turnLow, turnHigh;
    };
    const Case cases[] = {
        {EditButton::ScaleIn, 0.75f, 0.8f, 0.f, 0.f},
        {EditButton::ScaleOut, 2.f, 2.05f, 0.f, 0.f},
        // Each 5 degree turn is cut short by the next: about 2.5 degrees every 0.1 s.
        {EditButton::RotateLeft, 1.f, 1.f, -155.f, -140.f},
        {EditButton::RotateRight, 1.f, 1.f, 140.f, 155.f},
    };
    listOpen(3);
    for (const Case& c : cases) {
        const EditButtonRow& row = kEditButtons[int(c.button)];
        SCOPED_TRACE(row.picture);
        engine::Sprite* a = place(1);  // the new one lands on top of the older ones
        select();
        const Vec2 at{kEditButtonOnX, row.y};
        down(at);
        advance(6.0);
        up(at);
        EXPECT_GE(a->getScale(), c.scaleLow);
        EXPECT_LE(a->getScale(), c.scaleHigh);
        EXPECT_GE(a->getRotation(), c.turnLow);
        EXPECT_LE(a->getRotation(), c.turnHigh);
        d->ClipArt_Delete(nullptr);
    }
}

TEST_F(HairDesignAccessoriesTest, LiftingOnTheButtonStopsAtOnceSlidingOffKeepsRepeating) {
    listOpen(4);
    engine::Sprite* a = place(2);
    select();

    down(kGrow);
    advance(0.45);
    up(kGrow);
    const float stopped = a->getScale();
    EXPECT_GT(stopped, 1.05f);
    advance(1.0);
    EXPECT_FLOAT_EQ(a->getScale(), stopped) << "the step under way stopped with the repeater";

    down(kGrow);
    advance(0.25);
    move(kAway);
    up(kAway);
    const float slidOff = a->getScale();
    advance(0.5);
    EXPECT_GT(a->getScale(), slidOff + 0.1f) << "still growing after the finger slid off";
    down(kAway);  // a touch elsewhere ends it
    up(kAway);
    advance(0.3);
    const float ended = a->getScale();
    advance(1.0);
    EXPECT_FLOAT_EQ(a->getScale(), ended);
}

TEST_F(HairDesignAccessoriesTest, ANewlyHeldButtonTakesOverFromOneLeftRepeating) {
    listOpen(2);
    engine::Sprite* a = place(9);
    select();
    down(kGrow);
    advance(0.25);
    move(kAway);
    up(kAway);  // the grow repeater runs on
    advance(0.3);
    const Vec2 turn{kEditButtonOnX, kEditButtons[int(EditButton::RotateRight)].y};
    down(turn);
    advance(0.3);  // the grow step under way has ended by now
    const float scale = a->getScale();
    advance(1.0);
    EXPECT_FLOAT_EQ(a->getScale(), scale) << "only the held button repeats";
    EXPECT_GT(a->getRotation(), 25.f);
    up(turn);
}

TEST_F(HairDesignAccessoriesTest, RepeatersWithoutASelectionDoNothing) {
    listOpen(1);
    engine::Sprite* a = place(4);
    down(kGrow);  // the buttons are away: nothing held
    advance(0.5);
    up(kGrow);
    d->Clipart_Scale_Out(0.f);
    d->Clipart_Rotate_Left(0.f);
    advance(0.3);
    EXPECT_FLOAT_EQ(a->getScale(), 1.f);
    EXPECT_FLOAT_EQ(a->getRotation(), 0.f);
}

// --- deleting ------------------------------------------------------------------------------------

TEST_F(HairDesignAccessoriesTest, DeleteClearsEveryAccessoryAndTheNextTakesTheNextTag) {
    listOpen(6);
    engine::Sprite* kept[3] = {place(1), place(2), nullptr};
    select();
    tapAt(thumbnail(3));  // still flying when the delete comes
    kept[2] = accessory(2);
    effects.clear();
    tapAt(kDelete);
    EXPECT_EQ(played("Other button.ogg"), 1);
    advance(1.0);
    for (engine::Sprite* a : kept) EXPECT_EQ(a->getPosition(), Vec2(1000000, 1000000));
    EXPECT_FALSE(d->deleteItem->isVisible());
    EXPECT_EQ(d->deleteItem->getOpacity(), 150);
    EXPECT_FLOAT_EQ(d->deleteItem->getScale(), 1.f);
    EXPECT_EQ(d->clipButtonsHidden, 1);
    EXPECT_EQ(d->clipArtCount, 3);

    engine::Sprite* next = place(8);
    EXPECT_EQ(next->getTag(), kAccessoryTagBase + 3);
    EXPECT_EQ(next->getPosition(), kLanding);
    EXPECT_EQ(d->clipArtCount, 4);
    EXPECT_TRUE(d->deleteItem->isVisible());
    for (engine::Sprite* a : kept) EXPECT_EQ(a->getPosition(), Vec2(1000000, 1000000));
}

TEST_F(HairDesignAccessoriesTest, WithoutAnyPicturesTheAccessoriesStillWork) {
    const auto empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    engine::FileSystem::setAssetRoot(empty.string());
    finished(5);
    d->brooch_panel(nullptr);  // an empty button has no size to tap
    ASSERT_EQ(d->hairDesignFlag, 100);
    advance(1.1);
    d->brooch_selection(d->clipArtItems[9]);
    advance(0.5);
    ASSERT_EQ(d->clipArtCount, 1);
    EXPECT_EQ(accessory(0)->getPosition(), kLanding);
    down(kLanding);  // an empty picture has nothing to take hold of
    EXPECT_NE(d->selectedClipArtTag, kAccessoryTagBase);
    move({300, 500});
    up({300, 500});
    EXPECT_EQ(accessory(0)->getPosition(), kLanding);
    d->ClipArt_Delete(nullptr);
    EXPECT_EQ(accessory(0)->getPosition(), Vec2(1000000, 1000000));
}

}  // namespace
