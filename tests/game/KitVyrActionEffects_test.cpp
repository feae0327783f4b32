/*
 * Starts entrance, exit, shake, pulse and jelly effects through VyrEntryAction and checks
 * positions and scales at chosen moments. The call comes in forms with a duration and a delay,
 * with a duration only, or with neither, and it takes sprites, menu items and menus. Some changes
 * happen inside the call and others only as frames pass, so several tests look at the node before
 * moving the clock. Frame counts assume 60 frames per second.
 */
#include "KitFixture.h"
#include "kit/VyrActionEffects.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrImage.h"

using namespace tavolin;  // the kit under test

namespace gametest {
namespace {

class VyrActionEffectsTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The middle of a 768 x 1024 window. One window to the left is 384 - 768 = -384, and one
        // window up is 512 + 1024 = 1536.
        sprite = VyrImage::imageAdd(root, "dot.png", 384, 512);
    }
    VyrImage* sprite = nullptr;
};

TEST_F(VyrActionEffectsTest, EnterFromLeftStartsOffScreenWaitsThenOvershootsHome) {
    VyrActionEffects::VyrEntryAction(sprite, 1.0f, 0.5f, EnterFromLeft);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(-384, 512));  // at once, before any frame
    // Still inside the 0.5 s delay, so the sprite must wait at its off-screen start.
    advance(0.4);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(-384, 512));
    float furthest = -384;
    // 66 frames are 1.1 s; with the 0.4 s already gone this reaches 1.5 s, the delay plus the
    // duration. Every frame is sampled, because the overshoot is gone again by the end.
    for (int i = 0; i < 66; ++i) {
        frames(1);
        furthest = std::max(furthest, sprite->getPositionX());
    }
    EXPECT_GT(furthest, 384.f);  // back-out passes the target before settling
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, 512));
}

TEST_F(VyrActionEffectsTest, EnterAndExitEffectsMoveOneWindowAway) {
    struct Case {
        int effect;
        engine::Vec2 startsAt;
        engine::Vec2 endsAt;
    };
    const Case cases[] = {
        {EnterFromTop, {384, 1536}, {384, 512}},  {EnterFromBottom, {384, -512}, {384, 512}},
        {EnterFromLeft, {-384, 512}, {384, 512}}, {EnterFromRight, {1152, 512}, {384, 512}},
        {ExitToTop, {384, 512}, {384, 1536}},     {ExitToBottom, {384, 512}, {384, -512}},
        {ExitToLeft, {384, 512}, {-384, 512}},    {ExitToRight, {384, 512}, {1152, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        sprite->stopAllActions();
        // Needed because an exit leaves the sprite outside the window, and the expected points are
        // all reckoned from the middle.
        sprite->setPosition(384, 512);
        VyrActionEffects::VyrEntryAction(sprite, 0.3f, c.effect);
        // Read before any frame runs: an entrance has already jumped to its outside point, while
        // an exit has not moved yet.
        EXPECT_EQ(sprite->getPosition(), c.startsAt);
        advance(0.3 + kStep);
        EXPECT_EQ(sprite->getPosition(), c.endsAt);
    }
}

TEST_F(VyrActionEffectsTest, EnterFromRightBouncesWithoutOvershooting) {
    VyrActionEffects::VyrEntryAction(sprite, 1.0f, EnterFromRight);
    float nearest = 1152;
    for (int i = 0; i < 61; ++i) {
        frames(1);
        // Keeps the smallest x reached on the way in from 1152. Going below 384 would mean passing
        // the target; the 0.01 allows for float rounding.
        nearest = std::min(nearest, sprite->getPositionX());
    }
    EXPECT_GE(nearest, 384.f - 0.01f);
    EXPECT_EQ(sprite->getPositionX(), 384.f);
}

TEST_F(VyrActionEffectsTest, ShakeEndsExactlyAtItsStart) {
    VyrActionEffects::VyrEntryAction(sprite, 5.0f, 0.2f, Shake);  // the duration is not used
    frames(12);                                                   // the delay
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, 512));
    frames(9);  // 0.15 s: five steps of 0.03 s
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(387, 515));
    // 12 + 9 + 19 = 40 frames, just short of the 0.68 s end, which the next frame passes at 0.683
    // s.
    frames(19);  // 0.667 s: the last step is still under way
    EXPECT_EQ(sprite->fetchRunAction(), 1);
    frames(1);  // past 0.2 + 16 x 0.03 = 0.68 s
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, 512));
    EXPECT_EQ(sprite->fetchRunAction(), 0);
}

TEST_F(VyrActionEffectsTest, PulseAndJellyOnItemsAndMenus) {
    VyrButtonImage* item = VyrButtonImage::imageAdd("dot.png", "dot.png");
    VyrButton* menu = VyrButton::btnAdd(item, root, 100, 100, nullptr);

    // The duration applies to each of three stages, not to the whole effect: narrower, then
    // flatter, then even. The item ends at 0.8 on both axes, not at 1.
    VyrActionEffects::VyrEntryAction(item, 0.3f, Jelly);
    advance(0.3);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.7f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.8f);
    advance(0.3);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.7f);
    advance(0.3);
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.8f);

    VyrActionEffects::VyrEntryAction(menu, 0.25f, 0.1f, Pulse);
    // First the delay, then one 0.25 s stage down to 0.8. The second stage of the same length
    // brings the menu back to 1.
    advance(0.1 + 0.25);
    EXPECT_FLOAT_EQ(menu->getScale(), 0.8f);
    advance(0.25);
    EXPECT_FLOAT_EQ(menu->getScale(), 1.f);
}

TEST_F(VyrActionEffectsTest, UnknownEffectsAndMissingNodesDoNothing) {
    // Numbers that belong to no effect must neither move the sprite nor leave an action running on
    // it.
    for (int effect : {-1, 11, 1000}) {
        VyrActionEffects::VyrEntryAction(sprite, 0.3f, 0.1f, effect);
        EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, 512));
        EXPECT_EQ(sprite->fetchRunAction(), 0);
    }
    // The casts choose the overload, which a bare nullptr could not do. Returning normally is all
    // that is checked here.
    VyrActionEffects::VyrEntryAction(static_cast<engine::Sprite*>(nullptr), 0.3f, EnterFromTop);
    VyrActionEffects::VyrEntryAction(static_cast<engine::MenuItem*>(nullptr), Shake);
}

TEST_F(VyrActionEffectsTest, WithoutDurationAnEntranceLandsOnTheFirstFrame) {
    // Even without a duration the sprite is first placed outside and comes home with the next
    // frame, not within the call.
    VyrActionEffects::VyrEntryAction(sprite, EnterFromBottom);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, -512));
    frames(1);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(384, 512));
}

}  // namespace
}  // namespace gametest
