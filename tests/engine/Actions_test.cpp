// Concrete actions driven the way the game drives them: run on a node of the
// running scene and stepped by whole director frames.

#include "engine/Actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace {

using engine::CallFunc;
using engine::Color3B;
using engine::FiniteTimeAction;
using engine::Node;
using engine::Vec2;

// Each test starts with a running scene that holds one empty node. frames() steps at the usual 60
// a second, while stepBy() takes another frame length for tests about leftover time. Both pointers
// are plain: the scene graph keeps the objects alive, so a test that takes the node out of the
// scene must hold a reference itself.
class ActionsTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }

    /// Frames of `dt` seconds.
    void stepBy(double dt, int count) {
        for (int i = 0; i < count; ++i) director().stepFrame(dt);
    }
    /// A call that counts itself and notes the frame it ran in.
    CallFunc* counter(std::vector<unsigned long>& firedAt) {
        // The count is read while the call runs, and the director raises it only after the frame,
        // so a call in the first frame records the value from before that frame. The vector is
        // captured by reference and must outlive the action.
        return CallFunc::create([this, &firedAt] { firedAt.push_back(director().getFrameCount()); });
    }
    [[nodiscard]] unsigned long frameNow() { return director().getFrameCount(); }

    engine::Scene* scene = nullptr;
    Node* node = nullptr;
};

// Angles compared as headings.
float heading(float degrees) {
    // fmod keeps the sign of its first argument, so -175 stays -175 and needs the added 360 to
    // become 185; 757.5 comes out directly as 37.5.
    const float h = std::fmod(degrees, 360.f);
    return h < 0.f ? h + 360.f : h;
}

// --- interval actions: values at chosen times --------------------------------

struct IntervalCase {
    const char* name;
    // Runs before the action starts and so sets the values the action starts from.
    std::function<void(Node*)> prepare;
    // Called when the case's turn comes, just before runAction takes the action over.
    std::function<FiniteTimeAction*()> make;  // 1 s long
    // Checked after 30 of the 60 frames, with a tolerance where the value is interpolated.
    std::function<void(const Node*)> atHalf;
    // Compared with plain equality on the 60th frame and again five frames later, so an end value
    // that is merely close fails.
    std::function<void(const Node*)> atEnd;  // exact
};

TEST_F(ActionsTest, IntervalActionsPassTheirMiddleAndLandExactlyOnTheirEnd) {
    // Some ends lie outside the plain range. Opacity 55.9 ends as 55, cut and not rounded, and a
    // rotation is not wrapped, so 30 + 720 ends as 750. FadeOut ignores the node's opacity of 10:
    // it passes 128 halfway because it runs down from 255.
    const IntervalCase cases[] = {
        {"MoveTo", [](Node* n) { n->setPosition(10, 10); },
         [] {
             return engine::MoveTo::create(1.f, {100.3f, 50.7f});
         },
         [](const Node* n) {
             // Halfway between (10, 10) and (100.3, 50.7): 110.3 / 2 = 55.15 and 60.7 / 2 = 30.35.
             EXPECT_NEAR(n->getPositionX(), 55.15f, 1e-3f);
             EXPECT_NEAR(n->getPositionY(), 30.35f, 1e-3f);
         },
         [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100.3f, 50.7f)); }},
        {"MoveBy", [](Node* n) { n->setPosition(10.1f, 10); },
         [] {
             return engine::MoveBy::create(1.f, {30.2f, -20});
         },
         [](const Node* n) {
             // Half of the offset is added to the start: 10.1 + 15.1 = 25.2 and 10 - 10 = 0.
             EXPECT_NEAR(n->getPositionX(), 25.2f, 1e-3f);
             EXPECT_NEAR(n->getPositionY(), 0.f, 1e-3f);
         },
         [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10.1f + 30.2f, -10.f)); }},
        {"JumpBy peaks halfway", [](Node* n) { n->setPosition(0, 0); },
         [] {
             return engine::JumpBy::create(1.f, {100, 0}, 50, 1);
         },
         [](const Node* n) {
             // A single hop is at its top at half time, so the full height of 50 is added to a
             // straight path that stays at y = 0.
             EXPECT_NEAR(n->getPositionX(), 50.f, 1e-3f);
             EXPECT_NEAR(n->getPositionY(), 50.f, 1e-3f);
         },
         [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 0)); }},
        {"JumpTo with two hops lands between them halfway", [](Node* n) { n->setPosition(7, 3); },
         [] {
             return engine::JumpTo::create(1.f, {200.5f, 100.25f}, 40, 2);
         },
         [](const Node* n) {
             // With two hops, half time is the landing between them. No height is added there,
             // which leaves the middle of the straight path: (7 + 200.5) / 2 = 103.75 and (3 +
             // 100.25) / 2 = 51.625.
             EXPECT_NEAR(n->getPositionX(), 103.75f, 1e-2f);
             EXPECT_NEAR(n->getPositionY(), 51.625f, 1e-2f);
         },
         [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(200.5f, 100.25f)); }},
        {"ScaleTo uniform", [](Node* n) { n->setScale(1.f); }, [] { return engine::ScaleTo::create(1.f, 2.f); },
         [](const Node* n) { EXPECT_NEAR(n->getScaleX(), 1.5f, 1e-4f); },
         [](const Node* n) {
             // One factor sets both axes.
             EXPECT_EQ(n->getScaleX(), 2.f);
             EXPECT_EQ(n->getScaleY(), 2.f);
         }},
        {"ScaleTo per axis", [](Node* n) { n->setScale(1.f); }, [] { return engine::ScaleTo::create(1.f, 0.3f, 3.f); },
         [](const Node* n) { EXPECT_NEAR(n->getScaleY(), 2.f, 1e-4f); },
         [](const Node* n) {
             EXPECT_EQ(n->getScaleX(), 0.3f);
             EXPECT_EQ(n->getScaleY(), 3.f);
         }},
        {"ScaleBy multiplies the scale at start", [](Node* n) { n->setScale(2.f); },
         [] { return engine::ScaleBy::create(1.f, 3.f, 0.5f); },
         [](const Node* n) { EXPECT_NEAR(n->getScaleX(), 4.f, 1e-4f); },
         [](const Node* n) {
             // The factors apply to the scale of 2 found at the start: 2 * 3 = 6 and 2 * 0.5 = 1.
             // Halfway, x is (2 + 6) / 2 = 4.
             EXPECT_EQ(n->getScaleX(), 6.f);
             EXPECT_EQ(n->getScaleY(), 1.f);
         }},
        {"RotateBy adds", [](Node* n) { n->setRotation(30.f); }, [] { return engine::RotateBy::create(1.f, 720.f); },
         [](const Node* n) { EXPECT_NEAR(n->getRotation(), 390.f, 1e-2f); },
         [](const Node* n) { EXPECT_EQ(n->getRotation(), 750.f); }},
        {"FadeTo", [](Node* n) { n->setOpacity(255); }, [] { return engine::FadeTo::create(1.f, 55.9f); },
         [](const Node* n) { EXPECT_NEAR(n->getOpacity(), 155, 1); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 55); }},
        {"FadeIn starts from transparent even on an opaque node", [](Node* n) { n->setOpacity(255); },
         [] { return engine::FadeIn::create(1.f); }, [](const Node* n) { EXPECT_NEAR(n->getOpacity(), 128, 1); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"FadeOut", [](Node* n) { n->setOpacity(10); }, [] { return engine::FadeOut::create(1.f); },
         [](const Node* n) { EXPECT_NEAR(n->getOpacity(), 128, 1); },
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"TintTo",
         [](Node* n) {
             n->setColor({255, 255, 255});
         },
         [] { return engine::TintTo::create(1.f, 0, 100, 300); },
         [](const Node* n) {
             // From 255, red is halfway at 127.5 and green at 177.5, so the tolerance of 1 accepts
             // rounding either way. The blue target of 300 is held to 255, so blue does not move.
             EXPECT_NEAR(n->getColor().r, 128, 1);
             EXPECT_NEAR(n->getColor().g, 178, 1);
             EXPECT_EQ(n->getColor().b, 255);
         },
         [](const Node* n) {
             EXPECT_EQ(n->getColor(), (Color3B{0, 100, 255}));
         }},
        {"TintBy stays within a byte",
         [](Node* n) {
             n->setColor({100, 200, 250});
         },
         [] { return engine::TintBy::create(1.f, -55, 20, 10); },
         [](const Node* n) {
             // Half the change gives red 100 - 27.5 = 72.5, green 200 + 10 = 210 and blue 250 + 5
             // = 255, just at the limit.
             EXPECT_NEAR(n->getColor().r, 73, 1);
             EXPECT_NEAR(n->getColor().g, 210, 1);
             EXPECT_EQ(n->getColor().b, 255);
         },
         [](const Node* n) {
             // Blue would reach 250 + 10 = 260 and must stop at 255; wrapping in a byte would give
             // 4.
             EXPECT_EQ(n->getColor(), (Color3B{45, 220, 255}));
         }},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so no value or action carries over from the one before.
        Node* n = Node::create();
        scene->addChild(n);
        c.prepare(n);
        n->runAction(c.make());
        frames(30);
        c.atHalf(n);
        // Brings the total to 59 frames, one short of the end, where the action must still count
        // as running.
        frames(29);
        EXPECT_EQ(n->numberOfRunningActions(), 1u) << "ended a frame early";
        frames(1);
        c.atEnd(n);
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
        frames(5);
        c.atEnd(n);  // nothing moves once done
    }
}

TEST_F(ActionsTest, ZeroAndNegativeDurationsCompleteOnTheFirstStep) {
    // NaN compares false with everything, so a check such as d <= 0 does not catch it; it has to
    // behave like the other two all the same.
    for (float d : {0.f, -1.f, std::nanf("")}) {
        SCOPED_TRACE(d);
        node->setPosition(0, 0);
        node->runAction(engine::MoveTo::create(d, {5, 6}));
        EXPECT_EQ(node->getPosition(), Vec2(0, 0)) << "moved before its first step";
        frames(1);
        EXPECT_EQ(node->getPosition(), Vec2(5, 6));
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

TEST_F(ActionsTest, RotateToTakesTheShorterWayAndEndsOnTheGivenAngle) {
    struct Case {
        // The heading after 15 of the 60 frames, a quarter of the turn, given in the range 0 to
        // 360.
        float from, to, quarterHeading;
    };
    const Case cases[] = {
        {350.f, 10.f, 355.f},                          // +20 across 0
        {10.f, 350.f, 5.f},                            // -20 across 0
        {-170.f, 170.f, 185.f}, {750.f, 60.f, 37.5f},  // 750 is 30: +30, not -690
        {90.f, 90.f, 90.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        node->setRotation(c.from);
        node->runAction(engine::RotateTo::create(1.f, c.to));
        frames(15);
        // On the way the raw angle may leave the range 0 to 360. From -170 to 170 the short turn
        // is -20, so a quarter of it gives -175, which is heading 185.
        EXPECT_NEAR(heading(node->getRotation()), c.quarterHeading, 0.05f);
        frames(45);
        // The end is compared raw, not as a heading: going from 10 to 350 must leave 350, not -10.
        EXPECT_EQ(node->getRotation(), c.to);
    }
}

TEST_F(ActionsTest, MoveBysRunningTogetherAddUp) {
    node->setPosition(10, 10);
    // Three actions change one position in the same frames, so each must add its own change to
    // what it finds; writing start plus progress would wipe out the others. The sum is 10 + 100 =
    // 110 across and 10 + 40 = 50 up, as the jump with no offset lands where it began.
    node->runAction(engine::MoveBy::create(1.f, {100, 0}));
    node->runAction(engine::MoveBy::create(0.5f, {0, 40}));
    node->runAction(engine::JumpBy::create(1.f, {0, 0}, 30, 2));
    frames(60);
    EXPECT_NEAR(node->getPositionX(), 110.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 50.f, 1e-3f);
}

// --- sequences -------------------------------------------------------------------

TEST_F(ActionsTest, CallBetweenTwoMovesFiresOnceOnTheFrameTheFirstEnds) {
    std::vector<unsigned long> firedAt;
    Vec2 seenAtCall;
    const unsigned long start = frameNow();
    node->setPosition(0, 0);
    node->runAction(engine::Sequence::create({engine::MoveBy::create(0.5f, {60, 0}), CallFunc::create([&] {
                                                  firedAt.push_back(frameNow());
                                                  seenAtCall = node->getPosition();
                                              }),
                                              engine::MoveBy::create(0.5f, {0, 60})}));
    // The sequence needs 60 frames; the 20 extra ones would expose a second call.
    frames(80);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(firedAt[0] - start, 29u) << "due in the 30th frame (the counter moves on after the frame)";
    EXPECT_EQ(seenAtCall, Vec2(60, 0)) << "the first move must be finished exactly when the call runs";
    EXPECT_EQ(node->getPosition(), Vec2(60, 60));
}

TEST_F(ActionsTest, SequenceCarriesTheTimeAFrameRunsPastAJoin) {
    node->setPosition(0, 0);
    node->runAction(
        engine::Sequence::create({engine::MoveBy::create(0.25f, {100, 0}), engine::MoveBy::create(0.25f, {0, 100}),
                                  engine::DelayTime::create(0.2f), engine::MoveBy::create(0.25f, {-100, 0})}));
    stepBy(0.1, 3);  // 0.3 s: the second move has had 0.05 s of it
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f);
    // The second move has run 0.05 of its 0.25 s, a fifth, so y is 20. Starting it afresh on the
    // next frame would leave y at 0.
    EXPECT_NEAR(node->getPositionY(), 20.f, 1e-3f);
    stepBy(0.1, 4);  // 0.7 s: the delay is just over
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f);
    stepBy(0.1, 1);  // 0.8 s: 0.1 s into the last move
    // 0.1 of 0.25 s is two fifths of -100, so x is 100 - 40 = 60.
    EXPECT_NEAR(node->getPositionX(), 60.f, 1e-3f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // The parts add up to 0.95 s and this frame ends at 1.0 s.
    stepBy(0.2, 1);  // a long frame past the end lands it exactly
    EXPECT_EQ(node->getPosition(), Vec2(0, 100));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SequenceOfInstantPartsHappensInOrderInOneStep) {
    std::vector<std::string> order;
    // Starting hidden lets the calls before and after Show see different states; the final toggle
    // then hides the node again.
    node->setVisible(false);
    node->runAction(engine::Sequence::create(
        {engine::Place::create({3, 4}),
         CallFunc::create([&] { order.push_back(node->isVisible() ? "shown" : "hidden"); }), engine::Show::create(),
         CallFunc::create([&] { order.push_back(node->isVisible() ? "shown" : "hidden"); }),
         engine::ToggleVisibility::create()}));
    // None of the parts has a duration, so a single frame must run them all.
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"hidden", "shown"}));
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, LaterPartsTakeTheirStartValuesWhenReached) {
    node->setPosition(0, 0);
    // The move-to is reached after the first move; the scale-by after the game
    // changed the scale during the delay.
    node->runAction(
        engine::Sequence::create({engine::MoveBy::create(0.5f, {50, 0}), engine::MoveTo::create(0.5f, {50, 50}),
                                  engine::DelayTime::create(0.5f), engine::ScaleBy::create(0.5f, 2.f)}));
    // 45 frames is 0.75 s, so the move-to is halfway from (50, 0) to (50, 50). Had it taken its
    // start when the sequence began, at (0, 0), x would be 25 here.
    frames(45);
    EXPECT_NEAR(node->getPositionX(), 50.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 25.f, 1e-3f);
    // Reaches 1.25 s, inside the delay that lasts from 1.0 to 1.5 s, so the scale changes before
    // the scale-by is reached.
    frames(30);
    node->setScale(3.f);
    frames(45);
    // 3 * 2 = 6; a scale remembered from the start of the sequence would give 1 * 2 = 2.
    EXPECT_EQ(node->getScaleX(), 6.f);
}

// --- spawn and repeat -------------------------------------------------------------

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestPart) {
    std::vector<unsigned long> firedAt;
    const unsigned long start = frameNow();
    node->setPosition(0, 0);
    node->runAction(engine::Spawn::create(
        {engine::MoveBy::create(1.f, {100, 0}), engine::RotateBy::create(0.5f, 90.f), counter(firedAt)}));
    // The call has no duration, so it is due in the first frame while its companions run on.
    frames(1);
    EXPECT_EQ(firedAt, (std::vector<unsigned long>{start}));
    // 30 frames in total, or 0.5 s: the rotation is complete and the move is halfway.
    frames(29);
    EXPECT_EQ(node->getRotation(), 90.f);
    EXPECT_NEAR(node->getPositionX(), 50.f, 1e-3f);
    frames(15);
    EXPECT_EQ(node->getRotation(), 90.f) << "the short part holds its end";
    EXPECT_NEAR(node->getPositionX(), 75.f, 1e-3f);
    // 59 frames in total, so the spawn must still be running for its 1 s move.
    frames(14);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(node->getPositionX(), 100.f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(ActionsTest, RepeatRunsItsActionNTimesOnTime) {
    struct Case {
        unsigned int times;
        int framesToEnd;
        float endX;
    };
    // A round takes 15 frames, so three take 45. Zero rounds still need one frame, because the
    // action is ended by being stepped.
    for (const Case& c : {Case{3, 45, 30.f}, Case{1, 15, 10.f}, Case{0, 1, 0.f}}) {
        SCOPED_TRACE(c.times);
        std::vector<unsigned long> firedAt;
        const unsigned long start = frameNow();
        // The cases share one node, so each has to start from the origin again.
        node->setPosition(0, 0);
        // Each round: a 0.25 s move by 10, then a call.
        node->runAction(engine::Repeat::create(
            engine::Sequence::create({engine::MoveBy::create(0.25f, {10, 0}), counter(firedAt)}), c.times));
        frames(c.framesToEnd - 1);
        // For zero rounds no frame has run yet at this point, so nothing is asserted about the
        // action.
        if (c.times > 0) {
            EXPECT_EQ(node->numberOfRunningActions(), 1u);
        }
        frames(1);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        EXPECT_NEAR(node->getPositionX(), c.endX, 1e-3f);
        ASSERT_EQ(firedAt.size(), c.times);
        // Round i ends in frame 15 * (i + 1), where the counter still reads one less: 14, 29 and
        // 44 frames after start for three rounds.
        for (unsigned int i = 0; i < c.times; ++i) EXPECT_EQ(firedAt[i] - start, 15u * (i + 1) - 1);
    }
}

TEST_F(ActionsTest, RepeatOfAnInstantActionFiresEveryRoundInOneStep) {
    std::vector<unsigned long> firedAt;
    node->runAction(engine::Repeat::create(counter(firedAt), 4));
    // More frames than the rounds need, so a fifth call would show up as well as a missing one.
    frames(3);
    EXPECT_EQ(firedAt.size(), 4u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatForeverCarriesItsExtraTimeIntoTheNextRound) {
    node->setPosition(0, 0);
    node->runAction(engine::RepeatForever::create(engine::MoveBy::create(0.25f, {100, 0})));
    stepBy(0.1, 3);
    // 0.3 s is one round of 0.25 s plus 0.05 s of the next: 100 + 100 * 0.05 / 0.25 = 120.
    // Dropping the leftover would lose the 20.
    EXPECT_NEAR(node->getPositionX(), 120.f, 1e-3f);
    stepBy(0.1, 7);
    // 1.0 s is exactly four rounds.
    EXPECT_NEAR(node->getPositionX(), 400.f, 1e-3f);
    stepBy(0.7, 1);  // one long frame spans almost three rounds
    // 1.7 s / 0.25 s is 6.8 rounds, hence 680. This one frame has to finish the fifth and sixth
    // rounds and then start the seventh with the 0.2 s left.
    EXPECT_NEAR(node->getPositionX(), 680.f, 1e-3f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, RepeatForeverFiresItsCallsOnTheClock) {
    std::vector<unsigned long> firedAt;
    const unsigned long start = frameNow();
    node->runAction(
        engine::RepeatForever::create(engine::Sequence::create({engine::DelayTime::create(0.25f), counter(firedAt)})));
    stepBy(0.1, 10);
    // Due at 0.25, 0.5, 0.75 and 1.0 s: frames ending at 0.3, 0.5, 0.8 and 1.0 s.
    std::vector<unsigned long> rel;
    // A call in the nth frame after start gives n - 1, so the third, fifth, eighth and tenth
    // frames appear as 2, 4, 7 and 9.
    for (unsigned long f : firedAt) rel.push_back(f - start);
    EXPECT_EQ(rel, (std::vector<unsigned long>{2, 4, 7, 9}));
}

TEST_F(ActionsTest, RepeatForeverOfNothingLongRunsOnceAFrameWithoutHanging) {
    std::vector<unsigned long> firedAt;
    // A round of no length uses up no time, so looping until the frame's time is spent would not
    // end; one round a frame is the limit.
    node->runAction(engine::RepeatForever::create(engine::Sequence::create({counter(firedAt)})));
    frames(5);
    EXPECT_EQ(firedAt.size(), 5u);
}

// --- stopping ----------------------------------------------------------------------

TEST_F(ActionsTest, StoppedActionsChangeNothingMore) {
    std::vector<unsigned long> firedAt;
    node->setPosition(0, 0);
    node->runAction(engine::Sequence::create({engine::MoveBy::create(0.5f, {60, 0}), counter(firedAt)}));
    node->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.1f, 10.f)));
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    // 15 frames is 0.25 s, halfway through the move, so the stop comes well before the call is due
    // at 0.5 s.
    frames(15);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    const Vec2 at = node->getPosition();
    const float angle = node->getRotation();
    // Long enough for the move and the call to have happened if either action were still stepped.
    frames(60);
    EXPECT_EQ(node->getPosition(), at);
    EXPECT_EQ(node->getRotation(), angle);
    EXPECT_TRUE(firedAt.empty());
}

TEST_F(ActionsTest, RemoveSelfEndsTheSequenceItIsIn) {
    std::vector<unsigned long> firedAt;
    // Leaving the scene drops the parent's reference, and the node is still read afterwards.
    engine::RefPtr<Node> keep(node);
    node->runAction(
        engine::Sequence::create({engine::DelayTime::create(0.1f), engine::RemoveSelf::create(), counter(firedAt)}));
    // 6 frames cover the 0.1 s delay, and the removal follows in the frame where the delay ends.
    frames(6);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    frames(3);
    EXPECT_TRUE(firedAt.empty()) << "parts after the removal must not run";
}

// --- call-function actions ------------------------------------------------------------

/// What a callback target saw; outlives the target so tests can read it
/// after the target is gone.
struct CallLog {
    // Set by the destructor of the recorder that writes here, so it turns true when the last
    // reference goes.
    bool freed = false;
    std::vector<std::string> calls;
    // This and the pointers below stay null unless the form of call passes them, which is how the
    // test sees that nothing extra arrived.
    Node* node = nullptr;
    void* data = nullptr;
    engine::Ref* object = nullptr;
    // Noted during the call itself, as the payload may be gone by the time the test looks.
    bool objectAlive = false;
};

// A reference-counted target with one method for each form of call. It also serves as the payload
// object, where its part is to report its own destruction through its log.
class Recorder : public engine::Ref {
public:
    // Neither log is owned, and the destructor still writes to the first one, so both must outlive
    // the recorder. The payload log may be null.
    Recorder(CallLog& log, const CallLog* payload) : m_log(log), m_payload(payload) {}
    ~Recorder() override { m_log.freed = true; }
    void plain() { m_log.calls.push_back("plain"); }
    void withNode(Node* n) {
        m_log.calls.push_back("node");
        m_log.node = n;
    }
    void withData(Node* n, void* data) {
        m_log.calls.push_back("data");
        m_log.node = n;
        m_log.data = data;
    }
    void withObject(engine::Ref* object) {
        m_log.calls.push_back("object");
        m_log.object = object;
        m_log.objectAlive = m_payload && !m_payload->freed;
    }

private:
    CallLog& m_log;
    const CallLog* m_payload;
};

TEST_F(ActionsTest, CallFunctionsPassTheirArgumentsAndKeepTheirTargetAlive) {
    int data = 7;
    struct Case {
        const char* call;
        // The payload is handed to each maker, but only the object form uses it; the others leave
        // it with no owner but the test.
        std::function<FiniteTimeAction*(Recorder*, engine::Ref* payload)> make;
    };
    const Case cases[] = {
        {"plain", [](Recorder* r, engine::Ref*) { return CallFunc::create(r, engine::callFn(&Recorder::plain)); }},
        {"node", [](Recorder* r,
                    engine::Ref*) { return engine::CallFuncN::create(r, engine::callNodeFn(&Recorder::withNode)); }},
        {"data",
         [&data](Recorder* r, engine::Ref*) {
             // The action gets a bare pointer to a local that lives until the whole loop is over.
             return engine::CallFuncND::create(r, engine::callNodeDataFn(&Recorder::withData), &data);
         }},
        {"object",
         [](Recorder* r, engine::Ref* payload) {
             return engine::CallFuncO::create(r, engine::callObjectFn(&Recorder::withObject), payload);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CallLog log, payloadLog;
        // Made with new, so the test holds one reference to each until the releases below.
        auto* recorder = new Recorder(log, &payloadLog);
        auto* payload = new Recorder(payloadLog, nullptr);
        const bool passesObject = std::string(c.call) == "object";
        // 0.05 s is three frames, so the call is due in the third; the two before it show what the
        // waiting action keeps alive.
        node->runAction(engine::Sequence::create({engine::DelayTime::create(0.05f), c.make(recorder, payload)}));
        // From here on only the action holds them.
        recorder->release();
        payload->release();
        frames(2);
        EXPECT_FALSE(log.freed) << "the target must outlive the action";
        // In the object form the action holds the payload. In the other forms the release above
        // gave up its last reference, so it is already freed.
        EXPECT_EQ(payloadLog.freed, !passesObject);
        frames(1);
        EXPECT_EQ(log.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(log.node, c.call == std::string("node") || c.call == std::string("data") ? node : nullptr);
        EXPECT_EQ(log.data, c.call == std::string("data") ? &data : nullptr);
        if (passesObject) {
            EXPECT_EQ(log.object, payload);
            EXPECT_TRUE(log.objectAlive);
        }
        // The target is looked at one frame after the call and not straight after it.
        frames(1);
        EXPECT_TRUE(log.freed) << "the finished action must let its target go";
        EXPECT_TRUE(payloadLog.freed);
    }
}

// --- building, cloning and reversing ------------------------------------------------------

TEST_F(ActionsTest, BadArgumentsGiveNoActionAndALogLine) {
    // A list with nothing but null in it gives null, just as an empty list does.
    EXPECT_EQ(engine::Sequence::create({nullptr}), nullptr);
    EXPECT_EQ(engine::Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(engine::Spawn::createWithTwoActions(nullptr, nullptr), nullptr);
    EXPECT_EQ(engine::Repeat::create(nullptr, 3), nullptr);
    EXPECT_EQ(engine::RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(CallFunc::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(CallFunc::create(CallFunc::Function{}), nullptr);
    EXPECT_TRUE(logged("Actions:"));

    // A null between two parts is skipped and does not end the list: the delay after it still
    // counts, so the length is 1 + 2 = 3 s.
    auto* seq = engine::Sequence::create({engine::DelayTime::create(1.f), nullptr, engine::DelayTime::create(2.f)});
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getActionCount(), 2u);
    EXPECT_FLOAT_EQ(seq->getDuration(), 3.f);
    // Undoing a factor of 0 would need 1 / 0, so there is no reverse.
    EXPECT_EQ(engine::ScaleBy::create(1.f, 0.f)->reverse(), nullptr);
    // A move-to names its target but not where the node came from, so it cannot be reversed, and
    // one such part leaves the whole sequence without a reverse.
    EXPECT_EQ(engine::Sequence::create({engine::MoveTo::create(1.f, {1, 1})})->reverse(), nullptr);
}

TEST_F(ActionsTest, ReversedSequenceAndSpawnBringTheNodeBack) {
    node->setPosition(5, 5);
    node->setScale(1.f);
    // The scale-by lasts half as long as the parts beside it, so reversing has to cope with a
    // spawn of uneven lengths.
    auto* seq = engine::Sequence::create(
        {engine::MoveBy::create(0.5f, {100, 0}), engine::Spawn::create({
                                                     engine::JumpBy::create(0.5f, {0, 50}, 20, 1),
                                                     engine::ScaleBy::create(0.25f, 2.f),
                                                     engine::RotateBy::create(0.5f, 45.f),
                                                 })});
    auto* back = seq->reverse();
    ASSERT_NE(back, nullptr);
    node->runAction(engine::Sequence::create({seq, back}));
    // 1 s out and 1 s back. The results get a small tolerance because relative changes are added
    // and multiplied over many frames.
    frames(120);
    EXPECT_NEAR(node->getPositionX(), 5.f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 5.f, 1e-3f);
    EXPECT_NEAR(node->getScaleX(), 1.f, 1e-5f);
    EXPECT_NEAR(node->getRotation(), 0.f, 1e-4f);
}

TEST_F(ActionsTest, CloneIsAFreshCopyThatRunsOnItsOwn) {
    auto* original =
        engine::Sequence::create({engine::MoveBy::create(0.5f, {10, 0}), engine::MoveBy::create(0.5f, {0, 10})});
    node->runAction(original);
    // 40 frames is about 0.67 s, so the original is inside its second move when it is cloned. The
    // clone must not take over that progress.
    frames(40);
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(original->clone());
    // The original has had 70 frames and is done; the clone has had 30, which is just its first
    // move.
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_NEAR(other->getPositionX(), 10.f, 1e-3f);
    EXPECT_NEAR(other->getPositionY(), 0.f, 1e-3f);
    frames(30);
    EXPECT_EQ(other->getPosition(), Vec2(10, 10));
}

}  // namespace
