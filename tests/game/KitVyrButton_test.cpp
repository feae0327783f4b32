/*
 * Tests the menu that holds the kit's buttons: how it is built from argument lists or an array,
 * how it lines its items up, and when it lets a tap through. The position given to btnAdd belongs
 * to the menu, and the items sit relative to it. Lists end at the first null, so each call closes
 * with one. The tap test sends touches through the running scene and counts callbacks, turning one
 * switch at a time.
 */
#include "KitFixture.h"
#include "kit/VyrArray.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrString.h"

using tavolin::VyrArray;
using tavolin::VyrButton;
using tavolin::VyrButtonImage;
using tavolin::VyrString;

namespace gametest {
namespace {

class VyrButtonTest : public KitTest {
protected:
    // Makes a new item on each call, since a node has one parent at a time and the tests fill
    // several menus.
    VyrButtonImage* item() { return VyrButtonImage::imageAdd("dot.png", "dot.png"); }
};

TEST_F(VyrButtonTest, BtnAddWithPositionPutsTheMenuThereAndLeavesTheItemAtTheOrigin) {
    VyrButtonImage* button = item();
    VyrButton* menu = VyrButton::btnAdd(button, root, 100, 200, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), root);
    EXPECT_EQ(menu->getZOrder(), 0);
    EXPECT_EQ(menu->getPosition(), engine::Vec2(100, 200));
    ASSERT_EQ(menu->getChildrenCount(), 1u);
    EXPECT_EQ(menu->getChildren().front(), button);
    EXPECT_EQ(button->getPosition(), engine::Vec2(0, 0));
}

TEST_F(VyrButtonTest, BtnAddWithoutPositionLeavesTheMenuAtTheWindowCentre) {
    VyrButtonImage *a = item(), *b = item(), *c = item(), *d = item();
    // The parent may come second or first. An item named before the parent becomes the first
    // child, so b is at index 1 here, while c is at index 0 in the other form.
    VyrButton* itemFirst = VyrButton::btnAdd(a, root, b, nullptr);
    VyrButton* parentFirst = VyrButton::btnAdd(root, c, d, nullptr);
    for (VyrButton* menu : {itemFirst, parentFirst}) {
        ASSERT_NE(menu, nullptr);
        // Half of the 768 x 1024 window.
        EXPECT_EQ(menu->getPosition(), engine::Vec2(384, 512));
        EXPECT_EQ(menu->getParent(), root);
        EXPECT_EQ(menu->getChildrenCount(), 2u);
    }
    EXPECT_EQ(itemFirst->getChildren()[1], b);
    EXPECT_EQ(parentFirst->getChildren()[0], c);
}

TEST_F(VyrButtonTest, ReadingStopsAtTheFirstNullItem) {
    VyrButtonImage *a = item(), *b = item();
    // The typed null stands where an item is expected. The item before the parent still counts, so
    // the menu holds a and never gets b.
    VyrButton* menu = VyrButton::btnAdd(a, root, 0, 0, static_cast<engine::MenuItem*>(nullptr), b, nullptr);
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    // A null first item still yields a menu, only an empty one, unlike VyrArray::setObjects, which
    // returns null in that case.
    VyrButton* empty = VyrButton::btnAdd(static_cast<engine::MenuItem*>(nullptr), root, 0, 0, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(VyrButtonTest, BtnAddWithArrayTakesOnlyMenuItemsAndIsNotAttached) {
    VyrButtonImage *a = item(), *b = item();
    VyrArray* array = VyrArray::setObjects(a, VyrString::stringWithFormat("not an item"), b, nullptr);
    VyrButton* menu = VyrButton::btnAddWithArray(array);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    // The string is passed over without leaving a gap, so b moves from array index 2 to child
    // index 1.
    EXPECT_EQ(menu->getChildren()[1], b);
    EXPECT_NE(VyrButton::btnAddWithArray(nullptr), nullptr);
}

// Items of different widths and scales line up edge to edge, padding apart,
// centred on the menu's origin.
TEST_F(VyrButtonTest, AlignmentUsesScaledSizesAndPadding) {
    VyrButtonImage* small = VyrButtonImage::imageAdd("dot.png", "dot.png");             // 40 x 40
    VyrButtonImage* wide = VyrButtonImage::imageAdd("arrow_intersect.png", "dot.png");  // 260 x 70
    wide->applyScale(0.5f);                                                             // 130 x 35
    VyrButton* menu = VyrButton::btnAdd(small, root, 0, 0, wide, nullptr);

    menu->alignItemsHorizontallyWithPadding(10);  // total 40 + 10 + 130 = 180
    // The row runs from -90 to 90. The small item covers -90 to -50, with its centre at -70; after
    // the gap of 10 the wide one covers -40 to 90, with its centre at 25.
    EXPECT_EQ(small->getPosition(), engine::Vec2(-90 + 20, 0));
    EXPECT_EQ(wide->getPosition(), engine::Vec2(-40 + 65, 0));

    menu->alignItemsVertically();  // padding 5: total 40 + 5 + 35 = 80
    // The column is filled from the top at 40 downwards: the small item covers 40 to 0, and after
    // the gap of 5 the wide one covers -5 to -40, with its centre at -22.5.
    EXPECT_EQ(small->getPosition(), engine::Vec2(0, 40 - 20));
    EXPECT_EQ(wide->getPosition(), engine::Vec2(0, -5 - 17.5f));
}

TEST_F(VyrButtonTest, TheMenuSwitchesAndTheTapThroughIt) {
    int fired = 0;
    VyrButtonImage* button = item();
    button->setCallback([&](engine::Ref*) { ++fired; });
    VyrButton* menu = VyrButton::btnAdd(button, root, 300, 300, nullptr);
    frames(1);

    // This tap has to land, or the unchanged counts further down could come from a missed button
    // and not from the switches.
    tap(300, 300);
    EXPECT_EQ(fired, 1);
    menu->applyEnabled(false);
    EXPECT_FALSE(menu->fetchEnable());
    tap(300, 300);
    EXPECT_EQ(fired, 1);
    // Enabled again before hiding, so that hiding alone can account for the next lost tap.
    menu->applyEnabled(true);
    menu->applyHidden(true);
    EXPECT_TRUE(menu->fetchHidden());
    tap(300, 300);
    EXPECT_EQ(fired, 1);
    menu->applyHidden(false);
    menu->applyTouchEnabled(false);
    EXPECT_FALSE(menu->fetchTouchEnable());
    tap(300, 300);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace gametest
