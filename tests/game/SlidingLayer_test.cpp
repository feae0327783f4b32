// The sliding layer: stacking children, following the finger, the flick's
// drift and friction, the springs back into range, and the globals it
// publishes for the accessory panel.

#include "kit/SlidingLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/TouchDispatcher.h"

using namespace tavolin;  // the kit under test

using engine::TouchPhase;

namespace {

// Fixture that boots the game before a test body runs, then lets the test put a sliding layer
// alone in a bare scene. Tests feed it touches in points and step it with frames(), then read the
// layer's own fields, because a move acts on the position at once while speed, drift and spring
// show up after a frame.
class SlidingLayerTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();
    }

    // Builds a layer of a given content size and runs it, with no children added. The null check
    // is an EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns a pointer.
    SlidingLayer* make(SlideDirection direction, engine::Size content, engine::Rect view) {
        SlidingLayer* layer = SlidingLayer::create(direction, content, view, {0, 0, 0, 0});
        EXPECT_NE(layer, nullptr);
        runInBareScene(layer);
        return layer;
    }

    /// The accessory list's shape: three children 100, 50 and 80 high in a
    /// viewport 1200 high, content 290 high resting at y 910.
    SlidingLayer* makeThreeChildList() {
        // The content starts at zero height, so its height comes from the children: 100 + 50 + 80
        // = 230, plus a padding of 30 above and below, gives 290. With its top on the viewport top
        // at 1200, the layer's y is 1200 - 290 = 910, the number many tests here start from.
        SlidingLayer* layer = SlidingLayer::create(SlideDirectionVertical, {0, 0}, {90, 0, 250, 1200}, {0, 0, 0, 0});
        for (float h : {100.f, 50.f, 80.f}) {
            engine::Node* child = engine::Node::create();
            child->setContentSize({40, h});
            layer->addChildWithSize(child, child->getContentSize(), AlignmentCenter);
        }
        runInBareScene(layer);
        return layer;
    }

    void touchAt(TouchPhase phase, float x, float y) { touch(phase, x, y); }
};

TEST_F(SlidingLayerTest, ThreeChildrenStackTopDownAndTheTopMeetsTheViewportTop) {
    SlidingLayer* layer = makeThreeChildList();
    EXPECT_FLOAT_EQ(layer->verticalPadding, 30.f);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 290.f);
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 0.f);  // never widened
    EXPECT_FLOAT_EQ(layer->getPositionY(), 910.f);
    EXPECT_EQ(layer->childCount, 3);
    // Worked down from the content's top: 290 - 30 of padding is 260, so the first child spans 260
    // to 160 with its centre at 210. The second spans 160 to 110 and the third 110 to 30. The
    // children touch one another; padding lies only at the two ends.
    const float centres[] = {210.f, 135.f, 70.f};
    for (int tag = 0; tag < 3; ++tag) {
        // Tags follow the order of adding, from 0, so tag 0 is the topmost child.
        engine::Node* child = layer->getChildByTag(tag);
        ASSERT_NE(child, nullptr) << "tag " << tag;
        EXPECT_FLOAT_EQ(child->getPositionY(), centres[tag]) << "tag " << tag;
        // The content width stayed 0, and a centred child is placed at half of it.
        EXPECT_FLOAT_EQ(child->getPositionX(), 0.f) << "tag " << tag;
    }
    // At rest: a few frames move nothing.
    frames(10);
    EXPECT_FLOAT_EQ(layer->getPositionY(), 910.f);
    EXPECT_EQ(layer->bounceState, BounceState::None);
}

TEST_F(SlidingLayerTest, AlignmentPicksTheAnchorAndTheX) {
    struct Case {
        // Held as an int so that the table can also carry 7, a value none of the named alignments
        // uses.
        int alignment;
        engine::Vec2 anchor;
        float x;
    };
    // Content 200 wide in a viewport 250 wide: horizontalPadding 10.
    const Case cases[] = {
        {AlignmentCenter, {0.5f, 0.5f}, 100.f}, {AlignmentLeft, {0.f, 0.5f}, 10.f},
        {AlignmentRight, {1.f, 0.5f}, 190.f},   {AlignmentTop, {0.5f, 1.f}, 100.f},
        {AlignmentBottom, {0.5f, 0.f}, 100.f},  {7, {0.25f, 0.75f}, 33.f},  // unknown: left as it was
    };
    for (const Case& c : cases) {
        SlidingLayer* layer = SlidingLayer::create(SlideDirectionVertical, {200, 0}, {0, 0, 250, 1000}, {0, 0, 0, 0});
        engine::Node* child = engine::Node::create();
        child->setContentSize({20, 60});
        // An anchor and a position that no known alignment produces, so a value left unset shows
        // up, and the unknown alignment can be seen to change neither.
        child->setAnchorPoint({0.25f, 0.75f});
        child->setPosition(33.f, 44.f);
        // The layer never enters a scene here: anchor, position and content growth must all be
        // done by the time this call returns.
        layer->addChildWithSize(child, child->getContentSize(), static_cast<Alignment>(c.alignment));
        EXPECT_EQ(child->getAnchorPoint(), c.anchor) << "alignment " << c.alignment;
        EXPECT_FLOAT_EQ(child->getPositionX(), c.x) << "alignment " << c.alignment;
        // Padding 25: the layer grows to 110, the child centre sits at 110 - 25 - 30.
        const float expectedY = c.alignment == 7 ? 44.f : 55.f;
        // All five known alignments expect the same y of 55, whatever their anchor. For Top and
        // Bottom that point is therefore the child's upper or lower edge, not its centre.
        EXPECT_FLOAT_EQ(child->getPositionY(), expectedY) << "alignment " << c.alignment;
    }
}

TEST_F(SlidingLayerTest, AFlickDriftsWithHalfTheLastStepSlowsByFrictionAndStopsExactly) {
    // Content 2000 high in a 1200 viewport: it may rest anywhere from y -800 to 0.
    SlidingLayer* layer = make(SlideDirectionVertical, {250, 2000}, {0, 0, 250, 1200});
    // The layer starts with its top on the viewport top: 1200 - 2000 = -800, the low end of its
    // range. Dragging upwards in y therefore moves into the range, and no spring disturbs the
    // drift measured below.
    ASSERT_FLOAT_EQ(layer->getPositionY(), -800.f);
    touchAt(TouchPhase::Began, 100, 500);
    // A frame runs between touch events because the speed is measured from frame to frame. Without
    // these, the 20-point and the 10-point step would merge into one of 30.
    frames(1);
    touchAt(TouchPhase::Moved, 100, 520);
    frames(1);
    touchAt(TouchPhase::Moved, 100, 530);
    frames(1);
    EXPECT_FLOAT_EQ(layer->velocity, 5.f);  // half of the last 10-point step
    touchAt(TouchPhase::Ended, 100, 530);
    EXPECT_FALSE(layer->dragging);

    float previous = layer->velocity;
    float y = layer->getPositionY();
    int drifting = 0;
    // The count is a guard against a drift that never ends; the assertion after the loop then
    // reports it. From 5 points a frame, a factor of 0.96 needs about 96 frames to get below 0.1.
    while (previous != 0.f && drifting < 1000) {
        frames(1);
        ++drifting;
        const float v = layer->velocity;
        // The test is on the speed before the frame, not after it. The frame that first brings the
        // speed under the limit still moves the layer by that small speed, and the following frame
        // sets it to exactly 0.
        if (previous >= SlidingLayer::kStopSpeed) {
            EXPECT_FLOAT_EQ(v, previous * SlidingLayer::kFriction) << "frame " << drifting;
        } else {
            EXPECT_EQ(v, 0.f) << "a speed below 0.1 must end the drift, frame " << drifting;
        }
        // Friction comes before the move: the first drifting frame moves 5 x 0.96 = 4.8 points,
        // not 5.
        EXPECT_FLOAT_EQ(layer->getPositionY(), y + v) << "frame " << drifting;
        EXPECT_EQ(layer->bounceState, BounceState::None);
        y = layer->getPositionY();
        previous = v;
    }
    // The tolerance below covers the cut-off tail. Stopping just under 0.1 gives up about 0.1 x
    // 0.96 / 0.04 = 2.4 points of the endless sum. The end near -650 is well inside the range,
    // which is why no spring was expected in the loop.
    ASSERT_EQ(previous, 0.f);
    // About 5 x 0.96 / 0.04 = 120 points of drift, then it stands still.
    EXPECT_NEAR(y, -800.f + 30.f + 120.f, 3.f);
    // Exact equality is meant: with the speed at 0 the position must not creep at all.
    frames(30);
    EXPECT_EQ(layer->getPositionY(), y);
}

TEST_F(SlidingLayerTest, TheFirstMoveAfterALongPressFollowsTheFingerWithoutAJump) {
    SlidingLayer* layer = make(SlideDirectionVertical, {250, 2000}, {0, 0, 250, 1200});
    // An earlier drag leaves lastPosition behind.
    touchAt(TouchPhase::Began, 100, 500);
    touchAt(TouchPhase::Moved, 100, 540);
    frames(1);
    touchAt(TouchPhase::Ended, 100, 540);
    // Half of the 40-point step is a speed of 20, which needs about 130 frames to fall below 0.1,
    // so 200 are enough. The drift of some 480 points still ends inside the range.
    frames(200);  // the drift dies away
    ASSERT_EQ(layer->velocity, 0.f);

    const float rest = layer->getPositionY();
    touchAt(TouchPhase::Began, 100, 300);
    // Time passes with the finger held still, so no move refreshes the stored position. A step
    // measured from the earlier drag's 540 would throw the layer by 303 - 540 = -237 points
    // instead of moving it by 3.
    advance(2.0);
    touchAt(TouchPhase::Moved, 100, 303);
    // Checked before a frame has run: the move event itself shifts the layer, and the frame after
    // it works out the speed.
    EXPECT_FLOAT_EQ(layer->getPositionY(), rest + 3.f);
    frames(1);
    // The release speed is measured from where this drag began.
    EXPECT_FLOAT_EQ(layer->velocity, 1.5f);
    touchAt(TouchPhase::Ended, 100, 303);
}

TEST_F(SlidingLayerTest, DraggedFarPastTheRangeItSpringsBackAQuarterOfTheGapPerFrame) {
    struct Case {
        const char* name;
        float drag;               // finger travel, points
        // Both cases rest at the same y because content shorter than the viewport has a single
        // resting place. The state names the direction the spring moves the layer in, not the side
        // the finger pulled it to.
        float restY;              // where the spring pulls the layer's y
        BounceState bounceState;  // the spring that takes over
    };
    // Content 290 high in a 1200 viewport rests with its top on 1200 (y 910).
    const Case cases[] = {{"pulled down", -400.f, 910.f, BounceState::Up},
                          {"pushed up", 300.f, 910.f, BounceState::Down}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlidingLayer* layer = makeThreeChildList();
        touchAt(TouchPhase::Began, 200, 600);
        const int steps = 20;
        // The travel is cut into steps with a frame after each, so the layer has a real speed at
        // release: 400 / 20 = 20 points a step, half of which is 10. That makes the check for no
        // drift below meaningful.
        for (int i = 1; i <= steps; ++i) {
            touchAt(TouchPhase::Moved, 200, 600 + c.drag * float(i) / steps);
            frames(1);
        }
        // While the finger holds it, the layer follows one to one even outside its range; the
        // spring must not pull during the frames of the drag.
        ASSERT_FLOAT_EQ(layer->getPositionY(), 910.f + c.drag);
        touchAt(TouchPhase::Ended, 200, 600 + c.drag);

        float gap = c.restY - layer->getPositionY();
        // A gap of 400 goes to 300, then 225, and is still about 12.7 after twelve frames, so the
        // spring is at work throughout this loop. The sign of the gap differs between the two
        // cases but the ratio of 0.75 holds for both.
        for (int frame = 1; frame <= 12; ++frame) {
            frames(1);
            EXPECT_EQ(layer->bounceState, c.bounceState) << "frame " << frame;
            const float newGap = c.restY - layer->getPositionY();
            // No drift from the drag: only the spring's quarter step.
            EXPECT_NEAR(newGap, gap * 0.75f, 1e-3f) << "frame " << frame;
            gap = newGap;
        }
        frames(300);
        // Near, not equal: quarter steps shrink the gap without ever closing it exactly.
        EXPECT_NEAR(layer->getPositionY(), c.restY, 0.5f);
        EXPECT_EQ(TAG_IS_TOUCH_ENABLED, 1);
    }
}

TEST_F(SlidingLayerTest, ATouchOutsideTheViewRectIsRecordedButNeverMovesTheLayer) {
    struct Case {
        engine::Vec2 start;
        bool claimed;
    };
    // The viewport runs from x 90 to 340, so 89 and 341 miss it by one point.
    const Case cases[] = {
        {{500, 600}, false}, {{89, 600}, false}, {{341, 600}, false},
        {{90, 600}, true},   {{340, 10}, true},  // the edges count as inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start.x << "," << c.start.y);
        SlidingLayer* layer = makeThreeChildList();
        const float y0 = layer->getPositionY();
        touchAt(TouchPhase::Began, c.start.x, c.start.y);
        // The published position is set by the touch going down, before it matters whether the
        // layer claims it; the unclaimed cases check this too.
        EXPECT_FLOAT_EQ(SlideposX, c.start.x);
        EXPECT_FLOAT_EQ(SlideposY, c.start.y);
        touchAt(TouchPhase::Moved, c.start.x, c.start.y + 100);
        EXPECT_EQ(layer->dragging, c.claimed);
        EXPECT_FLOAT_EQ(layer->getPositionY(), c.claimed ? y0 + 100 : y0);
        touchAt(TouchPhase::Ended, c.start.x, c.start.y + 100);
        // Only a claimed touch reports where it was lifted.
        EXPECT_FLOAT_EQ(SlideposY, c.claimed ? c.start.y + 100 : c.start.y);
    }
}

// The global reads 2 from a vertical drag step until the next frame puts it back to 1. A
// horizontal layer must leave it at 1 throughout.
TEST_F(SlidingLayerTest, OnlyAVerticalDragStepRaisesTheGlobalUntilTheNextFrame) {
    struct Case {
        SlideDirection direction;
        int afterMove;
    };
    for (const Case& c : {Case{SlideDirectionVertical, 2}, Case{SlideDirectionHorizontal, 1}}) {
        SCOPED_TRACE(c.direction == SlideDirectionVertical ? "vertical" : "horizontal");
        SlidingLayer* layer = make(c.direction, {1000, 2000}, {0, 0, 700, 1200});
        const engine::Vec2 start = layer->getPosition();
        touchAt(TouchPhase::Began, 300, 500);
        // A diagonal step with unequal parts, 30 across and 40 up, so a layer following the wrong
        // axis, or both, is told apart by the numbers.
        touchAt(TouchPhase::Moved, 330, 540);
        EXPECT_EQ(TAG_IS_TOUCH_ENABLED, c.afterMove);
        // Only the layer's own axis follows the finger.
        if (c.direction == SlideDirectionVertical)
            EXPECT_EQ(layer->getPosition(), start + engine::Vec2(0, 40));
        else
            EXPECT_EQ(layer->getPosition(), start + engine::Vec2(30, 0));
        frames(1);
        // The finger is still down here, so it is the frame that resets the global, not the lift.
        EXPECT_EQ(TAG_IS_TOUCH_ENABLED, 1);
        touchAt(TouchPhase::Ended, 330, 540);
    }
}

TEST_F(SlidingLayerTest, ACancelledTouchEndsTheDragSoTheLayerStillSpringsBack) {
    SlidingLayer* layer = makeThreeChildList();
    touchAt(TouchPhase::Began, 200, 600);
    touchAt(TouchPhase::Moved, 200, 300);
    frames(1);
    // The cancel comes with the layer at 910 - 300 = 610, out of range. If the drag did not end,
    // the spring would stay held off and the layer would hang there.
    touchAt(TouchPhase::Cancelled, 200, 300);
    EXPECT_FALSE(layer->dragging);
    EXPECT_FLOAT_EQ(SlideposY, 300.f);
    frames(300);
    EXPECT_NEAR(layer->getPositionY(), 910.f, 0.5f);
}

TEST_F(SlidingLayerTest, TouchesSwitchedOffMidDragForgetTheFingerSoLaterDragsStillWork) {
    // The colour panel switches the list's touches off while a finger may be
    // on it; that finger's lift never reaches the list.
    SlidingLayer* layer = makeThreeChildList();
    touch(TouchPhase::Began, 200, 600, 0);
    touch(TouchPhase::Moved, 200, 560, 0);
    // Switching touches off has to end the drag by itself, since the Ended event that follows no
    // longer arrives. Otherwise the layer would stay held 40 points out of place.
    layer->setTouchEnabled(false);
    touch(TouchPhase::Ended, 200, 560, 0);
    EXPECT_FALSE(layer->dragging);
    frames(300);
    EXPECT_NEAR(layer->getPositionY(), 910.f, 0.5f);  // sprang back

    layer->setTouchEnabled(true);
    // A different finger id on purpose: if the layer still remembered finger 0, this one would be
    // logged and ignored as a second finger.
    touch(TouchPhase::Began, 200, 600, 1);
    touch(TouchPhase::Moved, 200, 590, 1);
    EXPECT_FALSE(logged("second finger"));
    // The tolerance allows for where the spring came to rest, which is close to 910 but not
    // exactly on it.
    EXPECT_NEAR(layer->getPositionY(), 900.f, 0.5f);
    touch(TouchPhase::Ended, 200, 590, 1);
}

TEST_F(SlidingLayerTest, ASecondFingerDoesNotThrowTheLayerAbout) {
    SlidingLayer* layer = makeThreeChildList();
    touch(TouchPhase::Began, 200, 600, 0);
    touch(TouchPhase::Began, 200, 900, 1);
    EXPECT_TRUE(logged("second finger"));
    EXPECT_FLOAT_EQ(SlideposY, 900.f);  // still reported to the panel
    touch(TouchPhase::Moved, 200, 580, 0);
    // The second finger's move is placed between two moves of the first. Were both measured from
    // one shared last position, the layer would jump by hundreds of points; only the first
    // finger's 600 to 570 may count, which is -30.
    touch(TouchPhase::Moved, 200, 1000, 1);
    touch(TouchPhase::Moved, 200, 570, 0);
    EXPECT_FLOAT_EQ(layer->getPositionY(), 910.f - 30.f);
    touch(TouchPhase::Ended, 200, 1000, 1);
    touch(TouchPhase::Ended, 200, 570, 0);
    frames(300);
    // Once the first finger is up, the next one drags again.
    const float rest = layer->getPositionY();
    touch(TouchPhase::Began, 200, 600, 2);
    touch(TouchPhase::Moved, 200, 590, 2);
    EXPECT_FLOAT_EQ(layer->getPositionY(), rest - 10.f);
    touch(TouchPhase::Ended, 200, 590, 2);
}

TEST_F(SlidingLayerTest, HandlersBehindTheLayerStillSeeItsTouches) {
    struct Recorder : engine::TargetedTouchDelegate {
        int began = 0, ended = 0;
        bool touchBegan(engine::Touch*) override {
            ++began;
            return true;
        }
        void touchEnded(engine::Touch*) override { ++ended; }
    } behind;
    makeThreeChildList();
    director().touchDispatcher().addTargetedDelegate(&behind, 10, true);
    tap(200, 600);
    EXPECT_EQ(behind.began, 1);
    EXPECT_EQ(behind.ended, 1);
    // The recorder lives on this function's stack, so it must leave the dispatcher before the
    // function returns. The checks above are EXPECTs, which do not return early, so this line is
    // reached even when they fail.
    director().touchDispatcher().removeDelegate(&behind);
}

// Speeds strictly between -0.1 and 0.1, other than 0, become 0 and clear the bounce state. Exactly
// 0.1 passes unchanged, and so does 0 itself, which also leaves a spring running.
TEST_F(SlidingLayerTest, RoundZeroesOnlySmallNonZeroSpeedsAndEndsTheSpring) {
    SlidingLayer* layer = SlidingLayer::create(SlideDirectionVertical, {0, 0}, {0, 0, 100, 100}, {0, 0, 0, 0});
    ASSERT_NE(layer, nullptr);
    struct Case {
        float in, out;
        BounceState stateAfter;
    };
    using B = BounceState;
    const Case cases[] = {
        {0.05f, 0.f, B::None}, {-0.099f, 0.f, B::None}, {0.f, 0.f, B::Up}, {0.1f, 0.1f, B::Up}, {-3.f, -3.f, B::Up}};
    for (const Case& c : cases) {
        // Set again for each case, because an earlier case may have cleared it and a state left
        // alone could then not be told from one that was reset.
        layer->bounceState = B::Up;
        EXPECT_EQ(layer->round(c.in), c.out) << c.in;
        EXPECT_EQ(layer->bounceState, c.stateAfter) << c.in;
    }
}

}  // namespace
