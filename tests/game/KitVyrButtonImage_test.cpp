/*
 * Tests the picture button as a menu item on its own: its callback, its pictures, and the colour
 * and opacity it hands on to them. Most tests call activate or a setter directly and read the
 * result back from the item or its normal picture. The callbacks store their sender in the target,
 * so a check can tell which button fired and whether it fired at all.
 */
#include "KitFixture.h"
#include "engine/Sprite.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"

using tavolin::VyrButton;
using tavolin::VyrButtonImage;

namespace gametest {
namespace {

// A scene-like target: the kit calls its member functions, also ones it
// inherits from a shared base.
class Handlers : public engine::Layer {
public:
    void shared(engine::Ref* sender) { sharedFrom = sender; }
    engine::Ref* sharedFrom = nullptr;
};
class Target : public Handlers {
public:
    void own(engine::Ref* sender) { ownFrom = sender; }
    engine::Ref* ownFrom = nullptr;
};

class VyrButtonImageTest : public KitTest {};

TEST_F(VyrButtonImageTest, ActivationCallsTheTargetsMemberFunction) {
    engine::RefPtr<Target> holder(new Target());
    // The new object starts with one reference and the RefPtr adds another, so 2 - 1 leaves one
    // and the target is freed with the holder.
    holder->release();  // the RefPtr keeps the only reference
    Target& target = *holder;
    VyrButtonImage* own = VyrButtonImage::imageAdd("dot.png", "dot.png", &target, &Target::own);
    // The function is declared in the base class, so &Target::shared has the type of a Handlers
    // member, and the factory has to accept that together with a Target pointer.
    VyrButtonImage* shared = VyrButtonImage::imageAdd("dot.png", "dot.png", "dot.png", &target, &Target::shared);
    own->activate();
    shared->activate();
    EXPECT_EQ(target.ownFrom, own);
    EXPECT_EQ(target.sharedFrom, shared);

    shared->applyEnabled(false);
    EXPECT_FALSE(shared->fetchEnable());
    // Reset first, or the pointer left by the earlier activation would look like a call from the
    // disabled button.
    target.sharedFrom = nullptr;
    shared->activate();
    EXPECT_EQ(target.sharedFrom, nullptr);
}

TEST_F(VyrButtonImageTest, MissingPicturesStillGiveAButton) {
    logs.clear();
    VyrButtonImage* item = VyrButtonImage::imageAdd("missing_normal.png", "missing_selected.png", "missing_off.png");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fetchWidth(), 0.f);
    EXPECT_TRUE(logged("missing_normal.png"));
    VyrButton::btnAdd(item, root, 100, 100, nullptr);
    tap(100, 100);  // nothing to hit, nothing breaks
    frames(1);
}

TEST_F(VyrButtonImageTest, ChangingPicturesKeepsTheOldOneWhenTheFileIsMissing) {
    VyrButtonImage* item = VyrButtonImage::imageAdd("dot.png", "dot.png");
    item->changeNormalImage("arrow_intersect.png");
    EXPECT_EQ(item->fetchWidth(), 260.f);
    // Comparing pointers shows that a failed load leaves the same picture node in place, not a new
    // one of equal size.
    engine::Node* before = item->getNormalImage();
    item->changeNormalImage("no_such.png");
    EXPECT_EQ(item->getNormalImage(), before);
    item->changeSelectedImage("arrow_intersect.png");
    EXPECT_EQ(item->getSelectedImage()->getContentSize().width, 260.f);
}

TEST_F(VyrButtonImageTest, ColourChannelsAreFloatsTruncatedAndPassedToThePictures) {
    VyrButtonImage* item = VyrButtonImage::imageAdd("dot.png", "dot.png");
    item->applyColor(227.9f, 185.2f, 300.f);
    // 227.9 becomes 227 and 185.2 becomes 185 by truncation, while 300 is held at 255.
    EXPECT_EQ(item->getColor(), (engine::Color3B{227, 185, 255}));
    EXPECT_EQ(item->getNormalImage()->getColor(), (engine::Color3B{227, 185, 255}));
    item->applyAlpha(127.9f);
    EXPECT_EQ(item->getNormalImage()->getOpacity(), 127);
    item->applyHidden(true);
    EXPECT_TRUE(item->fetchHidden());
}

}  // namespace
}  // namespace gametest
