/*
 * Tests a progress timer that changes its picture with the percentage, and the bar factory built
 * on it. Each state added covers a range and has its own sprite. Setting the percentage first
 * decides whether the current state still fits, then switches if another one does. The same has to
 * happen when an engine action drives the value, so one test goes through actions instead of
 * calling the setter.
 */
#include "KitFixture.h"
#include "kit/VyrProgressBar.h"
#include "kit/VyrProgressTimerMulti.h"

using tavolin::VyrProgressBar;
using tavolin::VyrProgressTimerMulti;

namespace gametest {
namespace {

class VyrProgressTimerMultiTest : public KitTest {};

TEST_F(VyrProgressTimerMultiTest, ANewTimerHasNoState) {
    VyrProgressTimerMulti* timer = VyrProgressTimerMulti::create();
    EXPECT_EQ(timer->currentState(), -1);
    EXPECT_EQ(timer->currentFrom(), -1.f);
    EXPECT_EQ(timer->currentTo(), -1.f);
    timer->setPercentage(50);  // no state to switch to; still a plain progress timer
    EXPECT_EQ(timer->getPercentage(), 50.f);
}

TEST_F(VyrProgressTimerMultiTest, ThePercentagePicksTheStatePicture) {
    VyrProgressTimerMulti* timer = VyrProgressTimerMulti::create();
    timer->addState(0, 40, "dot.png", 100);
    EXPECT_EQ(timer->currentState(), 0);  // the first state is current at once
    engine::Sprite* first = timer->getSprite();
    ASSERT_NE(first, nullptr);
    // The last argument of addState is the opacity of that state's picture.
    EXPECT_EQ(first->getOpacity(), 100);
    timer->addState(30, 100, "arrow_intersect.png");
    timer->addState(90, 100, "VaccumeDot.png");
    EXPECT_EQ(timer->stateCount(), 3u);

    struct Step {
        float percentage;
        int state;
        float clamped;
    };
    // Inside the current range nothing switches, even where a later range
    // overlaps; once outside, the last state holding the value wins.
    const Step steps[] = {{35, 0, 35}, {50, 1, 50}, {35, 1, 35},   {95, 1, 95},
                          {10, 0, 10}, {95, 2, 95}, {150, 2, 100}, {-5, 2, 0}};
    // The value 95 shows both rules: coming from 50 it stays in state 1, but coming from 10 it
    // lands in state 2, the last match. No range holds 150 or -5, so state 2 stays and only the
    // percentage is clamped. For -5 that means the search uses the raw value, since the clamped 0
    // would fit state 0.
    for (const Step& s : steps) {
        timer->setPercentage(s.percentage);
        EXPECT_EQ(timer->currentState(), s.state) << s.percentage;
        EXPECT_EQ(timer->getPercentage(), s.clamped) << s.percentage;
    }
    timer->setPercentage(20);
    // Going back to a state shows the very sprite made when it was added, not a new copy.
    EXPECT_EQ(timer->getSprite(), first);
}

TEST_F(VyrProgressTimerMultiTest, AProgressActionSwitchesTheStateToo) {
    // Actions reach the timer through the engine's progress timer type.
    VyrProgressTimerMulti* timer = VyrProgressTimerMulti::create();
    timer->addState(0, 50, "dot.png");
    timer->addState(50, 100, "arrow_intersect.png");
    root->addChild(timer);
    timer->runAction(engine::ProgressTo::create(0.5f, 80.f));
    advance(1.0);
    EXPECT_EQ(timer->getPercentage(), 80.f);
    EXPECT_EQ(timer->currentState(), 1);
    // The action stops at 80, so the current range is the second one, which starts at 50.
    EXPECT_EQ(timer->currentFrom(), 50.f);
    timer->runAction(engine::ProgressFromTo::create(0.5f, 60.f, 20.f));
    advance(1.0);
    EXPECT_EQ(timer->getPercentage(), 20.f);
    EXPECT_EQ(timer->currentState(), 0);
}

TEST_F(VyrProgressTimerMultiTest, AMissingPictureStillMakesAState) {
    VyrProgressTimerMulti* timer = VyrProgressTimerMulti::create();
    timer->addState(0, 100, "no_such_bar.png");
    EXPECT_EQ(timer->currentState(), 0);
    root->addChild(timer);
    // Draws the state without its picture, which must not fail.
    frames(1);
}

TEST_F(VyrProgressTimerMultiTest, ProgressBarIsAnUprightBarNotAttached) {
    VyrProgressTimerMulti* bar = VyrProgressBar::addProgressBar("arrow_intersect.png", 0, 100, 30, {200, 300});
    EXPECT_EQ(bar->getParent(), nullptr);
    EXPECT_EQ(bar->getType(), engine::ProgressTimerType::Bar);
    EXPECT_EQ(bar->getRotation(), 90.f);
    // The bar changes along x only, and the quarter turn checked above is what stands it upright.
    EXPECT_EQ(bar->getBarChangeRate(), engine::Vec2(1, 0));
    EXPECT_EQ(bar->getMidpoint(), engine::Vec2(1, 1));
    EXPECT_EQ(bar->getPercentage(), 30.f);
    EXPECT_EQ(bar->getScale(), 1.f);
    EXPECT_EQ(bar->getPosition(), engine::Vec2(200, 300));
    EXPECT_EQ(bar->getSprite()->getOpacity(), 255);
}

}  // namespace
}  // namespace gametest
