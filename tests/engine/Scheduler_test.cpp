/*
 * Simulated game time is moved forward in fixed frames, and the tests check when a node's timers
 * and per-frame updates are called. A probe node logs the total time or the frame's dt on each
 * call, and a test compares the log's length and entries with the expected schedule. The usual
 * order is to run a scene, attach the probe, schedule, then advance, because a node that has not
 * entered a running scene gets no calls. The last test is repeated for three update priorities.
 */
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Layer.h"
#include "engine/Node.h"

using namespace engine;

namespace {

class SchedulerTest : public enginetest::EngineTest {};

// Records the game time of each firing.
struct TimerProbe : Node {
    static TimerProbe* make() {
        // The creation reference goes to the autorelease pool, so a probe must get a parent or a
        // RefPtr to outlive the pool's next drain.
        auto* p = new TimerProbe();
        p->autorelease();
        return p;
    }
    void tick(float) { fired.push_back(Director::instance().getTotalTime()); }
    void stopSelf(float) {
        // Logged before unscheduling, so the firing that ends the timer is counted too.
        fired.push_back(Director::instance().getTotalTime());
        unschedule(timerFn(&TimerProbe::stopSelf));
    }
    void update(float dt) override { updates.push_back(dt); }
    std::vector<double> fired;
    std::vector<float> updates;
};

TEST_F(SchedulerTest, IntervalTimerStaysOnTime) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->schedule(timerFn(&TimerProbe::tick), 2.f);
    advance(6.5);
    ASSERT_EQ(probe->fired.size(), 3u);
    // Expects 2, 4 and 6 s; the next firing, at 8 s, lies past the 6.5 s run. The tolerance stays
    // one step for each firing, so lateness must not add up.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(probe->fired[i], 2.0 * (i + 1), kStep + 1e-9) << i;
}

TEST_F(SchedulerTest, OneShotFiresOnceAfterItsDelay) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->scheduleOnce(timerFn(&TimerProbe::tick), 1.5f);
    advance(1.4);
    EXPECT_TRUE(probe->fired.empty());
    // The total is now 4.4 s, enough for a repeating 1.5 s timer to fire again at 3.0.
    advance(3);
    ASSERT_EQ(probe->fired.size(), 1u);
    EXPECT_NEAR(probe->fired[0], 1.5, kStep + 1e-9);
}

TEST_F(SchedulerTest, RepeatCountAndFirstDelay) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    // A repeat count of 2 means two firings after the first, three in total. The 5 s run leaves
    // room for unwanted ones at 3.5 and 4.5.
    probe->schedule(timerFn(&TimerProbe::tick), 1.f, 2, 0.5f);  // 0.5, 1.5, 2.5
    advance(5);
    ASSERT_EQ(probe->fired.size(), 3u);
    EXPECT_NEAR(probe->fired[0], 0.5, kStep + 1e-9);
    EXPECT_NEAR(probe->fired[2], 2.5, kStep + 1e-9);
}

TEST_F(SchedulerTest, ReschedulingOnlyChangesTheInterval) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->schedule(timerFn(&TimerProbe::tick), 1.f);
    advance(0.5);
    probe->schedule(timerFn(&TimerProbe::tick), 2.f);  // keeps the 0.5 s already run
    EXPECT_EQ(director().scheduler().timerCount(), 1u);
    // This ends at 2.5 s. With the elapsed 0.5 s kept, the firing comes at 2.0; a timer started
    // afresh would fire at 2.5, outside the tolerance.
    advance(2.0);
    ASSERT_EQ(probe->fired.size(), 1u);
    EXPECT_NEAR(probe->fired[0], 2.0, kStep + 1e-9);
}

TEST_F(SchedulerTest, ZeroIntervalFiresEveryFrameAndUnscheduleFromInside) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->schedule(timerFn(&TimerProbe::tick), 0.f);
    // Both callbacks write to the same log, and this one removes its timer while timers are being
    // served; tick must still fire in all five frames.
    probe->schedule(timerFn(&TimerProbe::stopSelf), 0.f);
    frames(5);
    EXPECT_EQ(probe->fired.size(), 6u);  // 5 ticks + one self-stopping firing
    probe->unscheduleAllSelectors();
    frames(3);
    EXPECT_EQ(probe->fired.size(), 6u);
}

TEST_F(SchedulerTest, UpdatesRunEveryFrameAndPauseWithTheNode) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->scheduleUpdate();
    probe->schedule(timerFn(&TimerProbe::tick), 0.f);
    frames(3);
    EXPECT_EQ(probe->updates.size(), 3u);
    probe->pauseSchedulerAndActions();
    frames(3);
    EXPECT_EQ(probe->updates.size(), 3u);
    EXPECT_EQ(probe->fired.size(), 3u);
    probe->resumeSchedulerAndActions();
    frames(1);
    EXPECT_EQ(probe->updates.size(), 4u);
}

TEST_F(SchedulerTest, TimersOfAReplacedSceneNeverFire) {
    Scene* first = runScene();
    auto* probe = TimerProbe::make();
    // This reference keeps the log readable after the scene is gone. It also means that the zero
    // timer count below cannot come from the probe's destruction.
    RefPtr<TimerProbe> keep = probe;
    first->addChild(probe);
    probe->scheduleOnce(timerFn(&TimerProbe::tick), 0.5f);
    director().replaceScene(Scene::create());
    advance(2);
    EXPECT_TRUE(probe->fired.empty());
    EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

TEST_F(SchedulerTest, TimersOfANodeNotYetRunningWaitForItToEnter) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    RefPtr<TimerProbe> keep = probe;
    probe->scheduleOnce(timerFn(&TimerProbe::tick), 0.5f);
    // Twice the delay passes while the probe has no parent, and the timer must hold its firing
    // back until the node enters.
    advance(1);
    EXPECT_TRUE(probe->fired.empty());
    scene->addChild(probe);
    advance(0.6);
    EXPECT_EQ(probe->fired.size(), 1u);
}

TEST_F(SchedulerTest, DirectorPauseStopsTimersAndActionsButNotTheFrameCount) {
    Scene* scene = runScene();
    auto* probe = TimerProbe::make();
    scene->addChild(probe);
    probe->schedule(timerFn(&TimerProbe::tick), 0.f);
    director().pause();
    frames(10);
    EXPECT_TRUE(probe->fired.empty());
    // Paused frames add nothing to the total time either.
    EXPECT_DOUBLE_EQ(director().getTotalTime(), 0.0);
    director().resume();
    frames(1);
    EXPECT_EQ(probe->fired.size(), 1u);
}

// A node whose first update starts the updates of another node, served
// before it (a lower priority number). The newcomer is inserted ahead of the
// running one; that must neither run the starter twice in the frame nor
// run the newcomer before its first full frame.
struct StartsAnother : TimerProbe {
    RefPtr<TimerProbe> other;
    int otherPriority = 0;
    void update(float dt) override {
        TimerProbe::update(dt);
        // The base call has already logged this update, so a size of 1 marks the first one, and
        // later updates don't schedule the other node again.
        if (other && updates.size() == 1) other->scheduleUpdate(otherPriority);
    }
};

class SchedulerUpdateDuringUpdatesTest : public SchedulerTest, public ::testing::WithParamInterface<int> {};

TEST_P(SchedulerUpdateDuringUpdatesTest, TheNewcomerRunsFromTheNextFrameAndNoOtherUpdateRepeatsOrIsSkipped) {
    Scene* scene = runScene();
    auto* starter = new StartsAnother();
    starter->autorelease();
    starter->other = TimerProbe::make();
    starter->otherPriority = GetParam();
    scene->addChild(starter);
    scene->addChild(starter->other.get());
    auto* bystander = TimerProbe::make();
    scene->addChild(bystander);
    starter->scheduleUpdate();
    bystander->scheduleUpdate();
    frames(1);
    EXPECT_EQ(starter->updates.size(), 1u) << "the starter runs once in its frame";
    EXPECT_EQ(bystander->updates.size(), 1u) << "the update after it is not skipped";
    EXPECT_TRUE(starter->other->updates.empty()) << "the newcomer waits for the next frame";
    // Two more frames bring the starter and the bystander to 1 + 2 = 3 updates, and the newcomer
    // to 0 + 2 = 2.
    frames(2);
    EXPECT_EQ(starter->updates.size(), 3u);
    EXPECT_EQ(bystander->updates.size(), 3u);
    EXPECT_EQ(starter->other->updates.size(), 2u);
}

// Served before, with and after the nodes already updating.
INSTANTIATE_TEST_SUITE_P(Priorities, SchedulerUpdateDuringUpdatesTest, ::testing::Values(-1, 0, 1));

}  // namespace
