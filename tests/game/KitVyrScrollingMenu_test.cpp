/*
 * Drives a menu holding one image button with simulated touches and counts how often the button's
 * callback runs. The fixture hangs the menu under root and runs one frame; each test then sends
 * touch phases and reads the counter, the recorded last move and the menu's state.
 */
#include "KitFixture.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrScrollingMenu.h"

using tavolin::VyrButtonImage;
using tavolin::VyrScrollingMenu;

namespace gametest {
namespace {

class VyrScrollingMenuTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        auto* item = VyrButtonImage::imageAdd("Backgrounds-I-Pad-Size.png", "Backgrounds-I-Pad-Size.png");
        item->setCallback([this](engine::Ref*) { ++fired; });
        menu = VyrScrollingMenu::create(item, nullptr);
        root->addChild(menu);
        frames(1);
    }
    VyrScrollingMenu* menu = nullptr;
    int fired = 0;
};

// Less than 15 points of horizontal travel from where the finger came down
// is a tap; the side of the last move decides which way it is measured.
TEST_F(VyrScrollingMenuTest, FiresOnlyWhenTheFingerDidNotSwipe) {
    struct Swipe {
        float began, moved, ended;
        bool fires;
    };
    // The distance is signed, not absolute: after a move left to 70, lifting at 80 gives 100 - 80
    // = 20 and does not fire, while lifting at 140 gives 100 - 140 = -40, which is under 15 and
    // fires.
    const Swipe swipes[] = {
        {100, 130, 112, true},  {100, 130, 120, false}, {100, 130, 114.9f, true},
        {100, 130, 115, false}, {100, 70, 90, true},    {100, 70, 80, false},
        {100, 70, 100, true},   {100, 70, 140, true},   {100, 100, 300, true},
    };
    for (const Swipe& s : swipes) {
        fired = 0;
        touch(engine::TouchPhase::Began, s.began, 500);
        touch(engine::TouchPhase::Moved, s.moved, 500);
        touch(engine::TouchPhase::Ended, s.ended, 500);
        EXPECT_EQ(fired, s.fires ? 1 : 0) << s.began << " -> " << s.moved << " -> " << s.ended;
        EXPECT_EQ(menu->lastMovedX(), s.moved);
        EXPECT_EQ(menu->getState(), engine::MenuState::Waiting);
    }
}

TEST_F(VyrScrollingMenuTest, ATapWithoutMovesFires) {
    tap(200, 500);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace gametest
