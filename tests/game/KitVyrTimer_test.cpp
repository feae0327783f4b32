/*
 * Schedules member functions of a small layer through the timer helpers, advances the simulated
 * clock and reads what the layer recorded. Ticker keeps the time of each tick, counts its
 * one-shots and sums its update deltas, and the fixture puts a fresh one under root for each test.
 */
#include <vector>

#include "KitFixture.h"
#include "engine/Scene.h"
#include "kit/VyrNavigation.h"
#include "kit/VyrTimer.h"

using tavolin::VyrNavigation;
using tavolin::VyrTimer;

namespace gametest {
namespace {

class Ticker : public engine::Layer {
public:
    static Ticker* create() {
        auto* t = new Ticker();
        EXPECT_TRUE(t->init());
        t->autorelease();
        return t;
    }
    void tick(float) { ticks.push_back(engine::Director::instance().getTotalTime()); }
    void once(float) { ++onces; }
    void update(float dt) override { updated += dt; }
    std::vector<double> ticks;
    int onces = 0;
    float updated = 0;
};
class Other : public engine::Layer {
public:
    void tick(float) {}
};

class VyrTimerTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ticker = Ticker::create();
        root->addChild(ticker);
    }
    Ticker* ticker = nullptr;
};

TEST_F(VyrTimerTest, IntervalsStayOnTheClockAndOneShotsFireOnce) {
    const double start = director().getTotalTime();
    VyrTimer::VyrSchedule(ticker, &Ticker::tick, 2.f);
    VyrTimer::VyrScheduleOnce(ticker, &Ticker::once, 1.f);
    // The extra step leaves room for the tick due at 6 s. Ticks are expected at 2, 4 and 6 s, each
    // within one frame, so lateness must not add up.
    advance(6.0 + kStep);
    ASSERT_EQ(ticker->ticks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(ticker->ticks[i] - start, 2.0 * double(i + 1), kStep + 1e-9);
    EXPECT_EQ(ticker->onces, 1);

    VyrTimer::VyrUnschedule(ticker, &Ticker::tick);
    advance(2.5);
    EXPECT_EQ(ticker->ticks.size(), 3u);
}

TEST_F(VyrTimerTest, RepeatCountAndFirstDelay) {
    // The count is of repeats after the first call: 2 gives three ticks, and the rest of the 4 s
    // shows no fourth.
    VyrTimer::VyrSchedule(ticker, &Ticker::tick, 0.5f, 2, 1.f);  // at 1, 1.5, 2
    advance(4.0);
    EXPECT_EQ(ticker->ticks.size(), 3u);
}

TEST_F(VyrTimerTest, AFunctionOfAnotherClassOrNoNodeSchedulesNothing) {
    logs.clear();
    VyrTimer::VyrSchedule(ticker, &Other::tick, 0.1f);
    VyrTimer::VyrScheduleOnce(nullptr, &Ticker::once, 0.1f);
    EXPECT_TRUE(logged("VyrTimer::VyrSchedule"));
    EXPECT_TRUE(logged("VyrTimer::VyrScheduleOnce"));
    advance(1.0);  // nothing fires on the wrong object
    VyrTimer::VyrUnscheduleAllSelectors(nullptr);
    VyrTimer::VyrPauseSchedulerAndActions(nullptr);
}

TEST_F(VyrTimerTest, UpdatesAndPausing) {
    VyrTimer::VyrScheduleUpdate(ticker);
    frames(10);
    EXPECT_NEAR(ticker->updated, 10 * kStep, 1e-5);
    VyrTimer::VyrPauseSchedulerAndActions(ticker);
    frames(10);
    EXPECT_NEAR(ticker->updated, 10 * kStep, 1e-5);
    // No frame runs between resuming and unscheduling, so the sum stays at ten steps; VyrUpdate
    // then adds its 0.5 directly, without the scheduler.
    VyrTimer::VyrResumeSchedulerAndActions(ticker);
    VyrTimer::VyrUnscheduleUpdate(ticker);
    frames(10);
    EXPECT_NEAR(ticker->updated, 10 * kStep, 1e-5);
    VyrTimer::VyrUpdate(ticker, 0.5f);
    EXPECT_NEAR(ticker->updated, 10 * kStep + 0.5, 1e-5);
}

TEST_F(VyrTimerTest, TimersOfAReplacedSceneNeverFire) {
    VyrTimer::VyrScheduleOnce(ticker, &Ticker::once, 1.f);
    VyrTimer::VyrSchedule(ticker, &Ticker::tick, 0.f);
    frames(3);
    ticker->retain();  // outlive the old scene to look at it
    VyrNavigation::presentView(engine::Scene::create());
    frames(1);
    // Counted one frame after presentView, when the switch is done. The 2 s that follow include
    // the moment the 1 s one-shot would have fallen due.
    const std::size_t ticks = ticker->ticks.size();
    advance(2.0);
    EXPECT_EQ(ticker->onces, 0);
    EXPECT_EQ(ticker->ticks.size(), ticks);
    ticker->release();
}

}  // namespace
}  // namespace gametest
