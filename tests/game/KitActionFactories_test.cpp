/*
 * Builds actions through the kit's static factories and checks them either by running them or by
 * counting the actions they hold. A test that runs an action hands it to the sprite, moves the
 * clock with advance, then reads the sprite or the object the action called back. The sprite comes
 * from the fixture and hangs on the bare scene's root layer, so it is fresh for each test but
 * shared by the cases inside one test. Where a finished action is needed, the clock goes past the
 * action's total length.
 */
#include <functional>
#include <string>

#include "KitFixture.h"
#include "kit/VyrKit.h"

using namespace tavolin;  // the kit under test

namespace gametest {
namespace {

class ActionFactoryTest : public KitTest {
protected:
    void SetUp() override {
        // Has to run first: it creates the root layer that the sprite is added to.
        KitTest::SetUp();
        sprite = VyrImage::imageAdd(root, "dot.png", 100, 100);
    }
    VyrImage* sprite = nullptr;
};

// The scenes' wobbles are written as relative turns: +20, -40, +20 must come
// back to where they started, whatever the angle was.
TEST_F(ActionFactoryTest, RotateToTurnsRelativelyLikeRotateBy) {
    // Starting from 30 tells a relative turn from an absolute one: turning by 20 gives 50, while
    // turning to 20 would give 20.
    sprite->applyRotation(30);
    sprite->applyAction(VyrRotateTo::applyRotate(0.2f, 20));
    advance(0.2 + kStep);
    EXPECT_FLOAT_EQ(sprite->fetchRotation(), 50.f);

    sprite->applyAction(VyrSequence::applySequence(VyrRotateTo::applyRotate(0.1f, 20),
                                                   VyrRotateTo::applyRotate(0.2f, -40),
                                                   VyrRotateTo::applyRotate(0.1f, 20), nullptr));
    // 0.2 s covers the whole first turn (0.1 s, up to 70) and half of the second (0.1 of 0.2 s, 20
    // of its 40 degrees), which leads back to 50.
    advance(0.2);
    EXPECT_FLOAT_EQ(sprite->fetchRotation(), 50.f + 20.f - 20.f);  // half-way down the -40
    advance(0.2 + kStep);
    EXPECT_FLOAT_EQ(sprite->fetchRotation(), 50.f);
}

// Runs one action per table row on the same sprite, which is put back to a fixed state before each
// row. A row's expected value is therefore the reset state plus what its action does.
TEST_F(ActionFactoryTest, FactoriesReachTheirEndValues) {
    struct Case {
        const char* name;
        // Called inside the loop, so an action is built only when its own row runs and not while
        // the table is being filled.
        std::function<engine::FiniteTimeAction*()> make;
        std::function<void(VyrImage*)> check;
    };
    // Expected values start from position (100, 100), scale 2, rotation 0 and alpha 255. MoveBy
    // (-30, 40) gives (70, 140), JumpBy ends back at y = 100 whatever its height, ScaleBy 1.5
    // gives 2 x 1.5 = 3, and three repeats of +10 give x = 130. A negative repeat count must leave
    // x at 100.
    const Case cases[] = {
        {"MoveTo", [] { return VyrMoveTo::applyMove(0.5f, 300, 40); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(300, 40)); }},
        {"MoveBy", [] { return VyrMoveBy::applyMove(0.5f, -30, 40); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(70, 140)); }},
        {"JumpTo", [] { return VyrJumpTo::applyJump(0.5f, 200, 100, 50, 2); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(200, 100)); }},
        {"JumpBy", [] { return VyrJumpBy::applyJump(0.5f, 10, 0, 50, 3); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(110, 100)); }},
        {"ScaleTo", [] { return VyrScaleTo::applyScale(0.5f, 0.5f); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchScaleY(), 0.5f); }},
        {"ScaleTo xy", [] { return VyrScaleTo::applyScale(0.5f, 2.f, 3.f); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchScaleX() * s->fetchScaleY(), 6.f); }},
        {"ScaleBy", [] { return VyrScaleBy::applyScale(0.5f, 1.5f); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchScaleX(), 3.f); }},  // from the 2 it was given
        {"RotateBy", [] { return VyrRotateBy::applyRotate(0.5f, 720); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchRotation(), 720.f); }},
        {"FadeOut", [] { return VyrFadeOut::applyFadeOut(0.5f); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchAlpha(), 0.f); }},
        {"FadeIn", [] { return VyrFadeIn::applyFadeIn(0.5f); }, [](VyrImage* s) { EXPECT_EQ(s->fetchAlpha(), 255.f); }},
        {"FadeTo", [] { return VyrFadeTo::applyFade(0.5f, 100); },
         [](VyrImage* s) { EXPECT_EQ(s->fetchAlpha(), 100.f); }},
        {"Hide", [] { return VyrHide::create(); }, [](VyrImage* s) { EXPECT_TRUE(s->fetchHidden()); }},
        {"Show", [] { return VyrShow::create(); }, [](VyrImage* s) { EXPECT_FALSE(s->fetchHidden()); }},
        {"Repeat", [] { return VyrRepeat::applyRepeat(VyrMoveBy::applyMove(0.1f, 10, 0), 3); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchPositionX(), 130.f); }},
        {"Repeat negative", [] { return VyrRepeat::applyRepeat(VyrMoveBy::applyMove(0.1f, 10, 0), -2); },
         [](VyrImage* s) { EXPECT_FLOAT_EQ(s->fetchPositionX(), 100.f); }},
        {"Spawn",
         [] { return VyrSpawn::applySpawn(VyrMoveTo::applyMove(0.5f, 0, 0), VyrFadeTo::applyFade(0.2f, 9), nullptr); },
         [](VyrImage* s) {
             // The move lasts 0.5 s and the fade 0.2 s. Both run side by side, so both end values
             // must be there once the longer one is over.
             EXPECT_EQ(s->fetchPosition(), engine::Vec2(0, 0));
             EXPECT_EQ(s->fetchAlpha(), 9.f);
         }},
        {"Eased",
         [] {
             // Nested easings may bend the path, but the move must still end exactly on its
             // target.
             return VyrEaseBackOut::applyAction(
                 VyrEaseElasticIn::applyEaseElasticIn(VyrMoveTo::applyMove(0.5f, 1, 2), 0.4f));
         },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(1, 2)); }},
        {"Empty",
         [] {
             // Neither part changes the sprite, so the sequence only lets time pass and the
             // position stays where the reset put it.
             return VyrSequence::applyWithTwoActions(VyrAction::create(), VyrActionInterval::applyActionInterval(0.5f));
         },
         [](VyrImage* s) { EXPECT_EQ(s->fetchPosition(), engine::Vec2(100, 100)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the resets, so that no action left from the row before can change the
        // values set below.
        sprite->stopAllActions();
        sprite->applyPosition(100, 100);
        sprite->applyScale(2.f);
        sprite->applyRotation(0);
        sprite->applyAlpha(255);
        // The Show row has to start hidden, or its check would pass without the action doing
        // anything. The other rows start visible, which Hide needs for the same reason.
        sprite->applyHidden(std::string(c.name) == "Show");
        engine::FiniteTimeAction* action = c.make();
        // Ends the whole test on a null action, before it can be handed to the sprite.
        ASSERT_NE(action, nullptr);
        sprite->applyAction(action);
        // 0.5 s is the longest duration in the table; the extra step makes sure that the last
        // update has happened.
        advance(0.5 + kStep);
        c.check(sprite);
    }
}

// The plain elastic and bounce easings keep the pace of their action.
TEST_F(ActionFactoryTest, PlainElasticAndBounceBendNothing) {
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
    // different types, and the braced list needs one common type to loop over.
    for (auto make :
         {+[](engine::ActionInterval* a) -> engine::ActionInterval* { return VyrEaseElastic::applyEaseElastic(a); },
          +[](engine::ActionInterval* a) -> engine::ActionInterval* { return VyrEaseBounce::applyEaseBounce(a); }}) {
        sprite->applyPosition(0, 0);
        sprite->applyAction(make(VyrMoveTo::applyMove(1.f, 100, 0)));
        advance(0.5);
        // An unbent move is half-way at half its time: 50 of 100 after 0.5 of 1 s. A real elastic
        // or bounce curve would be measured here, since the end value alone cannot tell them
        // apart.
        EXPECT_NEAR(sprite->fetchPositionX(), 50.f, 0.01f);
        advance(0.5 + kStep);
        EXPECT_FLOAT_EQ(sprite->fetchPositionX(), 100.f);
    }
    EXPECT_EQ(VyrEaseElastic::applyEaseElastic(nullptr), nullptr);
}

TEST_F(ActionFactoryTest, SequenceListsStopAtTheFirstNull) {
    // The null in the middle ends the list, so the second move is not taken in and the count is 1.
    engine::Sequence* listed =
        VyrSequence::applySequence(VyrMoveBy::applyMove(0.1f, 1, 0), static_cast<engine::FiniteTimeAction*>(nullptr),
                                   VyrMoveBy::applyMove(0.1f, 1, 0), nullptr);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->getActionCount(), 1u);

    // The leading delay counts as well: delay and hide make 2, and the show behind the null is
    // dropped.
    engine::Sequence* fromList = VyrSequence::applyWithVariableList(VyrDelayTime::applyDelayTime(0.1f),
                                                                    {VyrHide::create(), nullptr, VyrShow::create()});
    EXPECT_EQ(fromList->getActionCount(), 2u);

    // An array entry that is not an action is passed over and does not end the list, unlike a
    // null. Hide and show remain, which makes 2 for both the sequence and the spawn.
    VyrArray* mixed =
        VyrArray::setObjects(VyrHide::create(), VyrString::stringWithFormat("no action"), VyrShow::create(), nullptr);
    EXPECT_EQ(VyrSequence::applyWithArray(mixed)->getActionCount(), 2u);
    EXPECT_EQ(VyrSpawn::applyWithArray(mixed)->getActionCount(), 2u);
    EXPECT_EQ(VyrSequence::applyWithArray(nullptr), nullptr);
}

// Offers one method for each callback signature of the call actions and records what it was given,
// so the test can compare the arguments afterwards.
class CallTarget : public engine::Layer {
public:
    void base() { ++calls; }
    void withNode(engine::Node* n) { node = n; }
    void withData(engine::Node*, void* d) { data = d; }
    void withObject(engine::Ref* o) { object = o; }
    int calls = 0;
    engine::Node* node = nullptr;
    void* data = nullptr;
    engine::Ref* object = nullptr;
};
// Adds nothing on purpose. The test passes a pointer to this type together with member pointers of
// its base, and the factories must accept that pair.
class DerivedTarget : public CallTarget {};

TEST_F(ActionFactoryTest, CallFunctionsReachInheritedMembersOnce) {
    auto* target = new DerivedTarget();
    target->autorelease();
    root->addChild(target);  // outlives the actions that call it
    // Only its address is compared. It lives on the stack, which is enough because the actions
    // finish before the test returns.
    int payload = 0;
    VyrString* object = VyrString::stringWithFormat("o");
    sprite->applyAction(
        VyrSequence::applySequence(VyrDelayTime::applyDelayTime(0.1f), VyrCallFunc::create(target, &CallTarget::base),
                                   VyrCallFuncN::create(target, &CallTarget::withNode),
                                   VyrCallFuncND::create(target, &CallTarget::withData, &payload),
                                   VyrCallFuncO::create(target, &CallTarget::withObject, object), nullptr));
    // Well past the 0.1 s delay, so a call that was made again on later frames would show up as a
    // count above 1.
    advance(0.5);
    EXPECT_EQ(target->calls, 1);
    // The node handed over is the one running the action, not the object being called.
    EXPECT_EQ(target->node, sprite);
    EXPECT_EQ(target->data, &payload);
    EXPECT_EQ(target->object, object);
    EXPECT_EQ(sprite->fetchRunAction(), 0);
}

}  // namespace
}  // namespace gametest
