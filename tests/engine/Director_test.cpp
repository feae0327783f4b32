/*
 * Drives the director frame by frame and checks what it does with scenes, touches, the back key
 * and work handed to it. Scene changes, queued functions and sliced work are only requested by a
 * call and carried out by later frames, so the tests look at the state before and after frames().
 * Touches and the back key act at once and need no frame in between. The switch that turns
 * background workers off outlives a single test, so the test that uses it has to turn them on
 * again.
 */
#include "engine/Director.h"

#include <gtest/gtest.h>

#include <thread>

#include "EngineFixture.h"
#include "engine/ActionManager.h"
#include "engine/BackgroundWork.h"
#include "engine/Layer.h"
#include "engine/Scheduler.h"

using namespace engine;

namespace {

class DirectorTest : public enginetest::EngineTest {};

// A layer with a method of its own to put on a timer. The tick does nothing, since the tests care
// only that the timer exists.
struct NamedLayer : Layer {
    static NamedLayer* make() {
        auto* l = new NamedLayer();
        EXPECT_TRUE(l->init());
        l->autorelease();
        return l;
    }
    void tick(float) {}
};

// Builds a scene of seven objects: the scene, a layer and five child nodes. The layer asks both
// for a 1 s timer and for an update each frame, so that a scene left behind would show up in the
// object count or in the scheduler.
Scene* sceneWithTimers() {
    Scene* s = Scene::create();
    auto* layer = NamedLayer::make();
    s->addChild(layer);
    for (int i = 0; i < 5; ++i) {
        Node* n = Node::create();
        n->setContentSize({10, 10});
        layer->addChild(n, i);
    }
    layer->schedule(timerFn(&NamedLayer::tick), 1.f);
    layer->scheduleUpdate();
    return s;
}

TEST_F(DirectorTest, ReplaceTakesEffectAtTheNextFrame) {
    Scene* first = runScene();
    Scene* second = Scene::create();
    director().replaceScene(second);
    // The old scene must still be the running one here, because the replacement waits for the
    // frame.
    EXPECT_EQ(director().getRunningScene(), first);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), second);
    EXPECT_TRUE(second->isRunning());
}

TEST_F(DirectorTest, SwitchHookRunsWhenReplaceAndPushAreCalled) {
    runScene();
    std::vector<SceneSwitch> kinds;
    director().setSceneSwitchHook([&](SceneSwitch kind, Scene* incoming, Scene* running) {
        kinds.push_back(kind);
        // At call time the incoming scene has not entered yet.
        EXPECT_FALSE(incoming->isRunning());
        EXPECT_EQ(running, director().getRunningScene());
        // A hook may change the incoming scene. The scale is read back below before any frame has
        // run, which shows that the hook is called inside replaceScene.
        incoming->setScaleY(0.91f);
    });
    Scene* next = Scene::create();
    director().replaceScene(next);
    EXPECT_EQ(kinds, std::vector<SceneSwitch>{SceneSwitch::Replace});
    EXPECT_FLOAT_EQ(next->getScaleY(), 0.91f);
    // Lets the replacement finish, so that the push starts from a settled scene.
    frames(1);
    director().pushScene(Scene::create());
    EXPECT_EQ(kinds.back(), SceneSwitch::Push);
}

TEST_F(DirectorTest, PushAndPopKeepTheSceneBelow) {
    Scene* base = runScene();
    // Holds base for the whole test, so the raw pointer stays valid whatever the director lets go
    // of.
    RefPtr<Scene> keep = base;
    Scene* top = Scene::create();
    director().pushScene(top);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), top);
    // A covered scene stops running but keeps its place in the stack, hence the size of 2.
    EXPECT_FALSE(base->isRunning());
    EXPECT_EQ(director().sceneStackSize(), 2u);
    director().popScene();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), base);
    EXPECT_TRUE(base->isRunning());
    director().popScene();  // the last one ends the director
    frames(1);
    EXPECT_TRUE(director().isEnded());
    EXPECT_EQ(director().getRunningScene(), nullptr);
}

TEST_F(DirectorTest, TwoHundredReplacedScenesLeaveNothingBehind) {
    runScene(sceneWithTimers());
    frames(2);
    // The baseline is taken with one such scene already running. Every replacement has the same
    // make-up, so the count must come back to exactly this number; one object lost per switch
    // would add 200.
    const std::size_t before = Ref::liveCount();
    for (int i = 0; i < 200; ++i) {
        director().replaceScene(sceneWithTimers());
        frames(2);
    }
    EXPECT_EQ(Ref::liveCount(), before);
    // 201 scenes have set timers by now, and only those of the running one may remain. The
    // per-frame update does not add a second to this count.
    EXPECT_EQ(director().scheduler().timerCount(), 1u);
}

TEST_F(DirectorTest, ViewToDesignConversionStretchesExactly) {
    // The design size is 768 x 1024, so the view is 2 times as wide but only 1.5 times as high.
    director().getView()->setFrameSize(1536, 1536);  // not 3:4: stretched unevenly
    const Vec2 topLeft = director().convertToGL({0, 0});
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 1024);
    // x is 768 / 2 = 384. y is 1152 / 1.5 = 768 down from the top, and since design coordinates
    // count up from the bottom, 1024 - 768 = 256.
    const Vec2 p = director().convertToGL({768, 1152});
    EXPECT_FLOAT_EQ(p.x, 384);
    EXPECT_FLOAT_EQ(p.y, 256);
    const Vec2 back = director().convertToUI(p);
    EXPECT_FLOAT_EQ(back.x, 768);
    EXPECT_FLOAT_EQ(back.y, 1152);
    EXPECT_EQ(director().getWinSize(), Size(768, 1024));
}

TEST_F(DirectorTest, TouchesKeepTheirPreviousLocationAndStormsAreBounded) {
    struct Recorder : Layer {
        // Copies both positions at the time of the call, because the touch moves on with the next
        // event. The second entry should run from (110, 120) to (130, 150).
        void touchesMoved(const TouchSet& t) override {
            for (Touch* x : t) moves.push_back({x->getPreviousLocation(), x->getLocation()});
        }
        void touchesBegan(const TouchSet& t) override { began += int(t.size()); }
        std::vector<std::pair<Vec2, Vec2>> moves;
        int began = 0;
    };
    Scene* scene = runScene();
    auto* rec = new Recorder();
    EXPECT_TRUE(rec->init());
    rec->autorelease();
    rec->setTouchEnabled(true);
    scene->addChild(rec);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 110, 120);
    touch(TouchPhase::Moved, 130, 150);
    ASSERT_EQ(rec->moves.size(), 2u);
    EXPECT_NEAR(rec->moves[1].first.x, 110, 1e-3);
    EXPECT_NEAR(rec->moves[1].second.y, 150, 1e-3);
    touch(TouchPhase::Ended, 130, 150);
    touch(TouchPhase::Moved, 1, 1);  // a move after the end goes nowhere
    EXPECT_EQ(rec->moves.size(), 2u);
    EXPECT_EQ(director().activeTouchCount(), 0u);

    // 50 fingers with different ids go down and none is lifted. Those above the limit must neither
    // be tracked nor reach the layer, so began ends at the limit plus the one touch from the first
    // half. The loop has to stay longer than kMaxTouches to test this.
    for (int id = 0; id < 50; ++id) touch(TouchPhase::Began, 10, 10, id);
    EXPECT_EQ(director().activeTouchCount(), Director::kMaxTouches);
    EXPECT_EQ(rec->began, 1 + int(Director::kMaxTouches));
}

TEST_F(DirectorTest, BackKeyReachesEveryEnabledLayer) {
    struct BackLayer : Layer {
        void keyBackClicked() override { ++hits; }
        int hits = 0;
    };
    Scene* scene = runScene();
    auto* a = new BackLayer();
    auto* b = new BackLayer();
    auto* c = new BackLayer();
    for (BackLayer* l : {a, b, c}) {
        EXPECT_TRUE(l->init());
        l->autorelease();
        scene->addChild(l);
    }
    // c is left without the keypad on purpose, to show that layers which did not ask for the key
    // are passed over.
    a->setKeypadEnabled(true);
    b->setKeypadEnabled(true);
    director().handleBackKey();
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 1);
    EXPECT_EQ(c->hits, 0);
    // The scene may have held the last reference to b, so only a is read after this.
    b->removeFromParent();
    director().handleBackKey();
    EXPECT_EQ(a->hits, 2);
}

// Without worker threads, work cut into slices is done by the frames from
// the second after it was posted, in the order posted, a piece at a time and
// never again once it says it is done.
TEST_F(DirectorTest, FramesRunSlicedWorkUntilItIsDone) {
    runScene();
    BackgroundWork::setEnabled(false);
    // Turns the workers on again even when an ASSERT leaves the test early, so that later tests do
    // not run without them.
    const struct WorkersBack {
        ~WorkersBack() { BackgroundWork::setEnabled(true); }
    } workersBack;
    std::vector<int> ran;
    int left = 3;
    ASSERT_TRUE(BackgroundWork::postSlices([&](const BackgroundWork::SliceClock&) {
        ran.push_back(1);
        // A slice returns true once its job is finished. left goes 3, 2, 1, 0, so this job takes
        // three calls.
        return --left == 0;
    }));
    ASSERT_TRUE(BackgroundWork::postSlices([&](const BackgroundWork::SliceClock&) {
        ran.push_back(2);
        return true;
    }));
    EXPECT_TRUE(ran.empty()) << "posting runs nothing";
    frames(1);
    EXPECT_TRUE(ran.empty()) << "the frame after the post has had the post's cost";
    frames(1);
    // One frame has run both jobs, and the second started only after the first was through with
    // its three pieces.
    EXPECT_EQ(ran, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_FALSE(BackgroundWork::busy());
    BackgroundWork::setEnabled(true);
    // The browser build has no workers to turn back on: there sliced work is
    // all there is.
    EXPECT_EQ(BackgroundWork::postSlices([](const BackgroundWork::SliceClock&) { return true; }),
              !BackgroundWork::available())
        << "with workers, work is posted whole";
    // Where the last post was accepted, no frame has run since, so its slice is still waiting at
    // this point.
    BackgroundWork::drain();
}

}  // namespace

namespace {

TEST_F(DirectorTest, WorkQueuedFromAnotherThreadRunsOnTheNextFrame) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "the browser build has no threads";
#endif
    runScene();
    director().bindEngineThread();
    EXPECT_TRUE(director().isEngineThread());
    std::vector<int> ran;
    std::thread other([&] {
        EXPECT_FALSE(director().isEngineThread());
        // i is captured by value because the loop is over when the functions run. ran needs no
        // lock: this thread only queues them, and the numbers are added later, during frames(1).
        for (int i = 0; i < 3; ++i) director().runOnEngineThread([&ran, i] { ran.push_back(i); });
    });
    // With the thread joined, all three functions are known to be queued, so an empty list below
    // means that queuing ran none of them.
    other.join();
    EXPECT_TRUE(ran.empty());
    frames(1);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

}  // namespace
