/*
 * Tests the builder that turns a list of picture names into a timed frame animation. Each name
 * that loads becomes one frame of the given length, while entries that are missing or are not
 * strings are left out. The first test runs the result on a sprite and compares textures as time
 * is advanced by hand.
 */
#include "KitFixture.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"
#include "kit/VyrArray.h"
#include "kit/VyrFrameAnimation.h"
#include "kit/VyrImage.h"
#include "kit/VyrString.h"

using tavolin::VyrArray;
using tavolin::VyrFrameAnimation;
using tavolin::VyrImage;
using tavolin::VyrString;

namespace gametest {
namespace {

class VyrFrameAnimationTest : public KitTest {};

TEST_F(VyrFrameAnimationTest, ShowsEachPictureInTurnAndKeepsTheLast) {
    VyrImage* sprite = VyrImage::imageAdd(root, "dot.png", 100, 100);
    VyrArray* names = VyrArray::setObjects(VyrString::stringWithFormat("Hair_Design1_%d.png", 1),
                                           VyrString::stringWithFormat("no_such_frame.png"),
                                           VyrString::stringWithFormat("Hair_Design1_%d.png", 2), nullptr);
    engine::Animate* animate = VyrFrameAnimation::applyFrame(0.5f, names);
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getAnimation()->getFrameCount(), 2u);  // the missing picture is skipped
    // Two frames of 0.5 seconds each; the skipped picture leaves no pause behind.
    EXPECT_FLOAT_EQ(animate->getDuration(), 1.f);

    engine::Texture2D* first = engine::TextureCache::instance().textureForKey("Hair_Design1_1.png");
    engine::Texture2D* second = engine::TextureCache::instance().textureForKey("Hair_Design1_2.png");
    sprite->applyAction(animate);
    EXPECT_EQ(sprite->getTexture(), first);
    // 0.4 seconds is still inside the first frame; the next step brings the total to 0.6, past the
    // change at 0.5.
    advance(0.4);
    EXPECT_EQ(sprite->getTexture(), first);
    advance(0.2);
    EXPECT_EQ(sprite->getTexture(), second);
    // At 1.6 seconds the animation is over: the last picture stays instead of the sprite's
    // original dot.png, and no action is left running.
    advance(1.0);
    EXPECT_EQ(sprite->getTexture(), second);
    EXPECT_EQ(sprite->fetchRunAction(), 0);
}

TEST_F(VyrFrameAnimationTest, NonStringsAndNoListAreLoggedNotFatal) {
    logs.clear();
    // The inner array is a valid object but not a string, so one of the two entries is left to
    // become a frame.
    VyrArray* names = VyrArray::setObjects(VyrArray::create(), VyrString::stringWithFormat("dot.png"), nullptr);
    engine::Animate* animate = VyrFrameAnimation::applyFrame(0.1f, names);
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getAnimation()->getFrameCount(), 1u);
    EXPECT_TRUE(logged("VyrFrameAnimation"));
    EXPECT_EQ(VyrFrameAnimation::applyFrame(0.1f, nullptr), nullptr);
}

}  // namespace
}  // namespace gametest
