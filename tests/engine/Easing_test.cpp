// Easing curves: their values at chosen points, exact ends, and overshoot
// reaching the inner action (including containers) without harm.

#include "engine/Easing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace {

using engine::ActionEase;
using engine::ActionInterval;
using engine::Node;
using engine::Vec2;

// Puts a node into a running scene, so that actions started on it advance with frames(). The tests
// read a curve through the node's position, because an easing changes only the progress it passes
// to its inner action.
class EasingTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    /// A 1 s move from x = 0 to x = 100: the node's x reads eased progress x 100.
    static ActionInterval* unitMove() { return engine::MoveTo::create(1.f, {100, 0}); }

    // Plain pointers: the running scene owns the node, and the director holds the scene.
    engine::Scene* scene = nullptr;
    Node* node = nullptr;
};

struct Curve {
    const char* name;
    // A factory instead of a ready action, since each use needs a new easing around a new move.
    std::function<ActionEase*(ActionInterval*)> make;
};

// A curve added here is covered by the test of exact ends. The list mixes curves that stay within
// 0..1 with those that leave it, as the back and elastic ones do.
const Curve kCurves[] = {
    {"EaseIn 2", [](ActionInterval* a) { return engine::EaseIn::create(a, 2.f); }},
    {"EaseOut 2", [](ActionInterval* a) { return engine::EaseOut::create(a, 2.f); }},
    {"EaseInOut 3", [](ActionInterval* a) { return engine::EaseInOut::create(a, 3.f); }},
    {"EaseBackIn", [](ActionInterval* a) { return engine::EaseBackIn::create(a); }},
    {"EaseBackOut", [](ActionInterval* a) { return engine::EaseBackOut::create(a); }},
    {"EaseBackInOut", [](ActionInterval* a) { return engine::EaseBackInOut::create(a); }},
    {"EaseElasticIn", [](ActionInterval* a) { return engine::EaseElasticIn::create(a); }},
    {"EaseElasticOut", [](ActionInterval* a) { return engine::EaseElasticOut::create(a); }},
    {"EaseElasticInOut", [](ActionInterval* a) { return engine::EaseElasticInOut::create(a, 0.45f); }},
    {"EaseBounceIn", [](ActionInterval* a) { return engine::EaseBounceIn::create(a); }},
    {"EaseBounceOut", [](ActionInterval* a) { return engine::EaseBounceOut::create(a); }},
    {"EaseBounceInOut", [](ActionInterval* a) { return engine::EaseBounceInOut::create(a); }},
};

TEST_F(EasingTest, EveryCurveStartsAtZeroAndLandsExactlyOnTheEnd) {
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        scene->addChild(n);
        ActionEase* ease = c.make(unitMove());
        ASSERT_NE(ease, nullptr);
        EXPECT_FLOAT_EQ(ease->getDuration(), 1.f);
        // Has to come before the direct update() call, which needs a target to move.
        n->runAction(ease);
        ease->update(0.f);
        EXPECT_EQ(n->getPositionX(), 0.f);
        frames(59);
        EXPECT_EQ(n->numberOfRunningActions(), 1u);
        frames(1);
        // Exact equality is intended. The plain elastic-out formula at t = 1 gives 1 + 2^-10 *
        // 0.5, which would leave the node near 100.05, so the end value cannot come from the
        // formula alone.
        EXPECT_EQ(n->getPositionX(), 100.f);
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
    }
}

// Calls update() with a chosen time instead of running frames, so a result depends on the curve
// formula and not on summed frame times.
TEST_F(EasingTest, CurvesPassTheirKnownValues) {
    struct Point {
        const char* name;
        std::function<ActionEase*(ActionInterval*)> make;
        float t;
        float expected;
    };
    // The power curves can be checked by hand: EaseIn 2 gives 0.5^2 = 0.25, EaseOut 2 gives
    // 0.25^(1/2) = 0.5, and EaseInOut 2 at 0.25 gives (2 * 0.25)^2 / 2 = 0.125. In and out forms
    // mirror each other: bounce in at 0.5 is 1 - 0.765625 = 0.234375, and bounce in-out at 0.25 is
    // half of that.
    const Point points[] = {
        {"EaseIn 2 at 0.5", [](ActionInterval* a) { return engine::EaseIn::create(a, 2.f); }, 0.5f, 0.25f},
        {"EaseOut 2 at 0.25", [](ActionInterval* a) { return engine::EaseOut::create(a, 2.f); }, 0.25f, 0.5f},
        {"EaseInOut 2 at 0.25", [](ActionInterval* a) { return engine::EaseInOut::create(a, 2.f); }, 0.25f, 0.125f},
        {"EaseInOut 2 at 0.75", [](ActionInterval* a) { return engine::EaseInOut::create(a, 2.f); }, 0.75f, 0.875f},
        // Back: pulls back below 0 first / overshoots past 1 before settling.
        {"EaseBackIn at 0.5", [](ActionInterval* a) { return engine::EaseBackIn::create(a); }, 0.5f, -0.0876975f},
        {"EaseBackOut at 0.5", [](ActionInterval* a) { return engine::EaseBackOut::create(a); }, 0.5f, 1.0876975f},
        {"EaseBackInOut at 0.25", [](ActionInterval* a) { return engine::EaseBackInOut::create(a); }, 0.25f,
         -0.0996818f},
        // Elastic, period 0.3: 2^-5 * sin(+-pi/6) around the start or end.
        {"EaseElasticIn at 0.5", [](ActionInterval* a) { return engine::EaseElasticIn::create(a); }, 0.5f, -0.015625f},
        {"EaseElasticOut at 0.5", [](ActionInterval* a) { return engine::EaseElasticOut::create(a); }, 0.5f, 1.015625f},
        // Bounce: landings at 1/2.75 and 2/2.75, a bounce of 1/4 between.
        {"EaseBounceOut at 1/2.75", [](ActionInterval* a) { return engine::EaseBounceOut::create(a); }, 1.f / 2.75f,
         1.f},
        {"EaseBounceOut at 0.5", [](ActionInterval* a) { return engine::EaseBounceOut::create(a); }, 0.5f, 0.765625f},
        {"EaseBounceIn at 0.5", [](ActionInterval* a) { return engine::EaseBounceIn::create(a); }, 0.5f, 0.234375f},
        {"EaseBounceInOut at 0.25", [](ActionInterval* a) { return engine::EaseBounceInOut::create(a); }, 0.25f,
         0.1171875f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        Node* n = Node::create();
        scene->addChild(n);
        ActionEase* ease = p.make(unitMove());
        n->runAction(ease);
        ease->update(p.t);
        // x is progress times 100, so this allows an error of 0.00001 in the curve.
        EXPECT_NEAR(n->getPositionX(), 100.f * p.expected, 1e-3f);
    }
}

TEST_F(EasingTest, BackOutOvershootsWhenSteppedByFrames) {
    node->runAction(engine::EaseBackOut::create(unitMove()));
    frames(30);
    // Half way the curve is at 1.0877, hence 108.77. The tolerance is wider than in the direct
    // test because the time is a sum of frame steps.
    EXPECT_NEAR(node->getPositionX(), 108.77f, 0.05f);
    frames(30);
    EXPECT_EQ(node->getPositionX(), 100.f);
}

// A sequence has to pass progress above 1 on to its last part instead of cutting it off at the
// end. Otherwise the node would stop at 200 and the overshoot would be lost.
TEST_F(EasingTest, OvershootReachesTheLastPartOfAnEasedSequence) {
    node->setPosition(0, 0);
    auto* moves =
        engine::Sequence::create({engine::MoveBy::create(0.5f, {100, 0}), engine::MoveBy::create(0.5f, {100, 0})});
    node->runAction(engine::EaseBackOut::create(moves));
    // At t = 0.6 the curve gives about 1.099. The second move starts at 0.5 and so sees (1.099 -
    // 0.5) / 0.5, about 1.2, which puts x near 220.
    frames(36);  // near the back-out peak: progress about 1.1
    EXPECT_GT(node->getPositionX(), 215.f);
    frames(24);
    EXPECT_EQ(node->getPositionX(), 200.f);
}

TEST_F(EasingTest, ACallInAnEasedSequenceFiresOnceAlthoughTheCurveCrossesItAgain) {
    // Elastic out rings around the end, crossing the join with the call
    // several times; the call must still happen once, the first time.
    std::vector<double> firedAt;
    // One sample per frame, used below to prove that the curve really went back over the join.
    // Without that proof, a single call would show nothing.
    std::vector<float> progress;
    node->setPosition(0, 0);
    // The call takes no time, so its place in the sequence is the very end, at progress 1. With
    // the default period of 0.3 the curve first gets there at t = 0.075.
    node->runAction(engine::EaseElasticOut::create(
        engine::Sequence::create({engine::MoveTo::create(1.f, {100, 0}),
                                  engine::CallFunc::create([&] { firedAt.push_back(director().getTotalTime()); })})));
    for (int i = 0; i < 60; ++i) {
        frames(1);
        progress.push_back(node->getPositionX());
    }
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_LT(firedAt[0], 0.3) << "elastic out first reaches the end well before the time is up";
    int recrossings = 0;
    for (std::size_t i = 1; i < progress.size(); ++i)
        if (progress[i - 1] >= 100.f && progress[i] < 100.f) ++recrossings;
    // The curve falls below 1 near t = 0.225, 0.525 and 0.825, so at least two downward crossings
    // should be seen even with samples a frame apart.
    EXPECT_GE(recrossings, 2) << "the curve should have swung back over the call";
    EXPECT_EQ(node->getPositionX(), 100.f);
}

// Reversing an easing reverses the inner action and also swaps the curve: in becomes out for back,
// elastic and bounce, while a power curve keeps its type and inverts its rate. Running there and
// back must bring the node to its starting point.
TEST_F(EasingTest, ReverseMirrorsTheCurveOverTheReversedAction) {
    struct Case {
        const char* name;
        std::function<ActionEase*(ActionInterval*)> make;
        std::function<bool(const ActionEase*)> reverseIsMirror;
    };
    const Case cases[] = {
        {"BackIn", [](ActionInterval* a) { return engine::EaseBackIn::create(a); },
         [](const ActionEase* r) { return dynamic_cast<const engine::EaseBackOut*>(r) != nullptr; }},
        {"ElasticOut", [](ActionInterval* a) { return engine::EaseElasticOut::create(a, 0.4f); },
         [](const ActionEase* r) {
             auto* e = dynamic_cast<const engine::EaseElasticIn*>(r);
             // The period must be carried over; 0.4 differs from the default, so a lost value
             // would show.
             return e && e->getPeriod() == 0.4f;
         }},
        {"BounceIn", [](ActionInterval* a) { return engine::EaseBounceIn::create(a); },
         [](const ActionEase* r) { return dynamic_cast<const engine::EaseBounceOut*>(r) != nullptr; }},
        {"EaseIn 2", [](ActionInterval* a) { return engine::EaseIn::create(a, 2.f); },
         [](const ActionEase* r) {
             auto* e = dynamic_cast<const engine::EaseIn*>(r);
             // A rate of 2 turns into 1 / 2.
             return e && e->getRate() == 0.5f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one node and MoveBy is relative, so each case needs the same starting
        // point for the fixed numbers below.
        node->setPosition(10, 10);
        ActionEase* there = c.make(engine::MoveBy::create(0.5f, {50, -20}));
        // reverse() returns a more general action type. The cast checks that the result is still
        // an easing and gives access to it as one.
        auto* back = dynamic_cast<ActionEase*>(there->reverse());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(c.reverseIsMirror(back));
        node->runAction(engine::Sequence::create({there, back}));
        // The first half second ends the way there: (10, 10) plus (50, -20) is (60, -10).
        frames(30);
        EXPECT_NEAR(node->getPositionX(), 60.f, 1e-3f);
        EXPECT_NEAR(node->getPositionY(), -10.f, 1e-3f);
        frames(30);
        EXPECT_NEAR(node->getPositionX(), 10.f, 1e-4f);
        EXPECT_NEAR(node->getPositionY(), 10.f, 1e-4f);
    }
    // MoveTo knows its target but not where it will start, so it has no reverse, and the easing
    // passes that on as null instead of wrapping nothing.
    EXPECT_EQ(engine::EaseBounceOut::create(engine::MoveTo::create(1.f, {0, 0}))->reverse(), nullptr);
}

// Two kinds of bad input are told apart. Without an inner action there is nothing to run, so
// create() returns null; a bad rate or period still gives a working easing with a replacement
// value.
TEST_F(EasingTest, BadArgumentsAreLoggedAndMadeSafe) {
    EXPECT_EQ(engine::EaseIn::create(nullptr, 2.f), nullptr);
    EXPECT_EQ(engine::EaseElasticOut::create(nullptr), nullptr);
    EXPECT_TRUE(logged("Easing: an easing needs an action"));

    // A rate of 0 would make a step; it runs linear instead.
    auto* flat = engine::EaseOut::create(unitMove(), 0.f);
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(logged("Easing: rate 0"));
    node->runAction(flat);
    frames(15);
    // After 15 frames t is 0.25, and linear progress puts x at 25. An ease-out with rate 2 would
    // already be at 50.
    EXPECT_NEAR(node->getPositionX(), 25.f, 1e-3f);

    auto* spring = engine::EaseElasticInOut::create(unitMove(), -1.f);
    ASSERT_NE(spring, nullptr);
    // A period must be positive, as the wave divides by it; -1 falls back to the default.
    EXPECT_EQ(spring->getPeriod(), engine::kElasticDefaultPeriod);
}

}  // namespace
