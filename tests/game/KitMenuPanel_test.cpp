/*
 * Drives a MenuPanel with made-up touches and checks when its item fires. The fixture puts one
 * large item in the panel and counts its callbacks in fired; drag then plays a whole touch from
 * finger down to finger up. With the finger on the item throughout, the result depends only on how
 * far and in which direction it moved.
 */
#include "KitFixture.h"
#include "kit/MenuPanel.h"
#include "kit/VyrButtonImage.h"

using tavolin::MenuPanel;
using tavolin::VyrButtonImage;

namespace gametest {
namespace {

// A window-sized item, so the finger stays on it however far it drags and
// only the tap rule decides.
class MenuPanelTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        auto* item = VyrButtonImage::imageAdd("Backgrounds-I-Pad-Size.png", "Backgrounds-I-Pad-Size.png");
        item->setCallback([this](engine::Ref*) { ++fired; });
        panel = MenuPanel::create(item, nullptr);
        root->addChild(panel);
        frames(1);
    }
    // Plays one complete touch: down at the start point, a move to half the distance, a move to
    // the full distance, and the lift at that same point. For dx = 40 the x values are 384, 404,
    // 424 and 424.
    void drag(float dx, float dy) {
        touch(engine::TouchPhase::Began, kStartX, kStartY);
        touch(engine::TouchPhase::Moved, kStartX + dx / 2, kStartY + dy / 2);
        touch(engine::TouchPhase::Moved, kStartX + dx, kStartY + dy);
        touch(engine::TouchPhase::Ended, kStartX + dx, kStartY + dy);
    }
    static constexpr float kStartX = 384, kStartY = 500;
    MenuPanel* panel = nullptr;
    int fired = 0;
};

TEST_F(MenuPanelTest, FiresOnlyForATapOrAnEqualDiagonal) {
    struct Drag {
        float dx, dy;
        bool fires;
    };
    // The rows follow one pattern: the item fires when neither distance exceeds 10, or when dx and
    // dy are equal. So (-10, 10) fires and (11, 0) does not, while (40, 40) fires and (40, -40)
    // does not.
    const Drag drags[] = {
        {0, 0, true},      {6, -9, true},   {0, -10, true}, {10, 10, true},   {-10, 10, true},  {11, 0, false},
        {0, 10.5f, false}, {-11, 3, false}, {40, 40, true}, {-25, -25, true}, {40, -40, false}, {200, 0, false},
    };
    for (const Drag& d : drags) {
        fired = 0;
        // Cleared for each drag, so the "Yes" looked for below must come from this one. It is
        // expected whether or not the item fires.
        logs.clear();
        drag(d.dx, d.dy);
        EXPECT_EQ(fired, d.fires ? 1 : 0) << "drag (" << d.dx << ", " << d.dy << ")";
        EXPECT_TRUE(logged("Yes"));
        EXPECT_EQ(panel->getState(), engine::MenuState::Waiting);
    }
}

TEST_F(MenuPanelTest, KeepsWhereTheFingerCameDownAndLifted) {
    // Moves lie between the two points, so this also shows that they do not overwrite where the
    // touch began. The lift is expected at (390, 491).
    drag(6, -9);
    EXPECT_EQ(panel->beganLocation(), engine::Vec2(kStartX, kStartY));
    EXPECT_EQ(panel->endedLocation(), engine::Vec2(kStartX + 6, kStartY - 9));
}

// The finger has not moved, so a normal lift here would fire; only the cancel makes the
// difference. The panel must still return to Waiting.
TEST_F(MenuPanelTest, ACancelledTouchFiresNothing) {
    touch(engine::TouchPhase::Began, kStartX, kStartY);
    touch(engine::TouchPhase::Cancelled, kStartX, kStartY);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(panel->getState(), engine::MenuState::Waiting);
}

}  // namespace
}  // namespace gametest
