/*
 * Tests the kit's sprite: creation from a file, a sprite frame or a frame name, then its accessors
 * and its handling of children. The ways of creating it fail differently, and callers depend on
 * that: a missing file still gives a usable empty sprite, while a null frame or an unknown frame
 * name gives null. Setters take loose numeric input and bring it into range before the engine node
 * stores it, so the tests set through the kit and read back through the engine. Failures are
 * checked through the captured log.
 */
#include <limits>
#include <string>

#include "KitFixture.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "kit/VyrImage.h"

using tavolin::VyrImage;

namespace gametest {
namespace {

class VyrImageTest : public KitTest {};

TEST_F(VyrImageTest, ImageAddPlacesTheSpriteInItsParent) {
    VyrImage* image = VyrImage::imageAdd(root, "dot.png", 120, 340);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getParent(), root);
    EXPECT_EQ(image->getZOrder(), 0);
    EXPECT_EQ(image->getTag(), engine::Node::kInvalidTag);
    EXPECT_EQ(image->getPosition(), engine::Vec2(120, 340));
    EXPECT_EQ(image->fetchWidth(), 40.f);
    EXPECT_EQ(image->fetchHeight(), 40.f);

    VyrImage* atOrigin = VyrImage::imageAdd(root, "dot.png");
    EXPECT_EQ(atOrigin->getPosition(), engine::Vec2(0, 0));
    // Without a parent argument the sprite is attached to nothing, and the caller has to add it
    // somewhere.
    VyrImage* loose = VyrImage::imageAdd("dot.png");
    EXPECT_EQ(loose->getParent(), nullptr);
    EXPECT_NE(loose->getTexture(), nullptr);
}

TEST_F(VyrImageTest, AMissingPictureLeavesAnEmptyWorkingSpriteAndOneLogLine) {
    logs.clear();
    VyrImage* image = VyrImage::imageAdd(root, "no_such_picture.png", 10, 20);
    ASSERT_NE(image, nullptr);  // the scene's next calls on it must not crash
    EXPECT_EQ(image->getTexture(), nullptr);
    EXPECT_EQ(image->getParent(), root);
    EXPECT_EQ(image->getPosition(), engine::Vec2(10, 20));
    EXPECT_EQ(image->fetchWidth(), 0.f);
    EXPECT_TRUE(logged("no_such_picture.png"));

    // Scaling, a null action and a second failed load must all be harmless on a sprite without a
    // texture.
    image->applyScale(2.f);
    image->applyAction(nullptr);
    image->imageChange("still_missing.png");
    EXPECT_EQ(image->getTexture(), nullptr);
    // The empty sprite is not stuck: a later load that succeeds gives it a texture and the 40 wide
    // size.
    image->imageChange("dot.png");
    EXPECT_EQ(image->fetchWidth(), 40.f);
    frames(2);  // draws an empty sprite and a real one
}

TEST_F(VyrImageTest, AccessorsFollowTheKitConventions) {
    VyrImage* image = VyrImage::imageAdd(root, "dot.png", 0, 0);
    struct AlphaCase {
        float alpha;
        int opacity;
    };
    // Truncation, not rounding; out of range and NaN clamp instead of wrapping.
    for (const AlphaCase& c : {AlphaCase{127.9f, 127},
                               {0.f, 0},
                               {255.f, 255},
                               {254.99f, 254},
                               {300.f, 255},
                               {-4.f, 0},
                               {std::numeric_limits<float>::quiet_NaN(), 0}}) {
        image->applyAlpha(c.alpha);
        EXPECT_EQ(image->getOpacity(), c.opacity) << c.alpha;
        // What is read back is the stored whole opacity and not the float passed in, so 127.9
        // returns as 127.
        EXPECT_EQ(image->fetchAlpha(), float(c.opacity));
    }

    // The kit's "ignore" means the opposite of the engine flag it sets.
    image->applyIgnoreAnchorePoint(true);
    // The getter returns the engine flag as it is while the setter inverts it, so the pair does
    // not round-trip: true goes in and false comes out. Copying the value from one sprite to
    // another would flip it.
    EXPECT_FALSE(image->fetchIgnoreAnchorePoint());
    image->applyIgnoreAnchorePoint(false);
    EXPECT_TRUE(image->fetchIgnoreAnchorePoint());

    image->applyHidden(true);
    EXPECT_TRUE(image->fetchHidden());
    EXPECT_FALSE(image->isVisible());

    image->applyColor(227, 185, 136);
    EXPECT_EQ(image->getColor(), (engine::Color3B{227, 185, 136}));
    image->applyColor(300, -1, 128);
    // Channels are held at the nearest limit. Cut down to a byte instead, 300 would turn into 44
    // and -1 into 255.
    EXPECT_EQ(image->getColor(), (engine::Color3B{255, 0, 128}));

    image->applyPosition(5, 6);
    image->applyPositionX(7);
    // Setting x alone keeps the y of 6 from the call before.
    EXPECT_EQ(image->fetchPosition(), engine::Vec2(7, 6));
    image->applyPositionY(8);
    EXPECT_EQ(image->fetchPositionY(), 8.f);
}

TEST_F(VyrImageTest, AddObjectAndReorderIgnoreNodesThatAreNotTheirs) {
    VyrImage* parent = VyrImage::imageAdd(root, "dot.png");
    VyrImage* child = VyrImage::imageAdd("dot.png");
    parent->addObject(child);
    EXPECT_EQ(child->getParent(), parent);
    parent->addObject(nullptr);
    parent->addObject(child);  // already ours: not added twice
    EXPECT_EQ(parent->getChildrenCount(), 1u);

    parent->applyReorder(child, 5);
    EXPECT_EQ(child->getZOrder(), 5);
    // A child of root and not of parent, so the reorder below must leave its z order at 0.
    VyrImage* stranger = VyrImage::imageAdd(root, "dot.png");
    parent->applyReorder(stranger, 9);
    parent->applyReorder(nullptr, 9);
    EXPECT_EQ(stranger->getZOrder(), 0);
}

TEST_F(VyrImageTest, SpriteFramesByObjectAndByName) {
    engine::Texture2D* texture = engine::TextureCache::instance().addImage("dot.png");
    ASSERT_NE(texture, nullptr);
    // Covers a 20 x 10 part of the 40 x 40 picture, so a width of 20 shows that the frame's size
    // is used and not the texture's.
    engine::SpriteFrame* frame = engine::SpriteFrame::create(texture, engine::Rect(0, 0, 20, 10));
    // The lookup by name below finds the frame only because it is registered here first.
    engine::SpriteFrameCache::instance().addSpriteFrame(frame, "half_dot");

    VyrImage* byFrame = VyrImage::imageAddWithSpriteFrame(frame);
    ASSERT_NE(byFrame, nullptr);
    EXPECT_EQ(byFrame->fetchWidth(), 20.f);
    VyrImage* byName = VyrImage::imageAddWithSpriteFrameName("half_dot");
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->isFrameDisplayed(frame));
    EXPECT_EQ(VyrImage::imageAddWithSpriteFrame(nullptr), nullptr);
}

// The frame name comes from outside: it must reach the log as text, whatever
// conversions or length it carries.
TEST_F(VyrImageTest, AMissingFrameNameIsLoggedAsTextAndGivesNoSprite) {
    const std::string longName(600, 'x');
    // A plain name, one made of printf conversions and one of 600 characters: each must turn up
    // whole in the log, neither formatted nor cut short.
    for (const std::string& name : {std::string("ghost"), std::string("%s%n%x%p"), longName}) {
        logs.clear();
        EXPECT_EQ(VyrImage::imageAddWithSpriteFrameName(name), nullptr);
        EXPECT_TRUE(logged("Assert failed: Invalid spriteFrameName: " + name)) << name;
        // The message also carries a fixed path and the method's name, so changing either text in
        // the kit breaks this test.
        EXPECT_TRUE(logged("jni/../../Classes/VyrImage"));
        EXPECT_TRUE(logged("imageAddWithSpriteFrameName"));
    }
}

}  // namespace
}  // namespace gametest
