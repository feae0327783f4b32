// What every touch menu of the kit shares, and where they differ: when an
// item fires, the touch priority and whether the touch goes on to the scene.

#include <functional>
#include <string>

#include "KitFixture.h"
#include "KitMenuProbes.h"
#include "kit/MenuPanel.h"
#include "kit/VyrBeganMenu.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrMenuPanel.h"
#include "kit/VyrMoveMenu.h"
#include "kit/VyrScrollingMenu.h"

using tavolin::MenuPanel;
using tavolin::VyrBeganMenu;
using tavolin::VyrButton;
using tavolin::VyrButtonImage;
using tavolin::VyrMenuPanel;
using tavolin::VyrMoveMenu;
using tavolin::VyrScrollingMenu;

namespace gametest {
namespace {

constexpr float kItemX = 300, kItemY = 400;  // the 40 x 40 dot item's centre

// Gives the menu types one common way to be built, so they can sit in a single table. VyrButton
// takes its position in btnAdd, and its parent is left null because the fixture adds the menu to
// holder itself. The other types are created first and placed afterwards.
template <class M>
engine::Menu* makeMenu(engine::MenuItem* item) {
    // Must be decided at compile time: only the chosen branch is compiled for M, so a type needs
    // just the factory that its own branch calls.
    if constexpr (std::is_same_v<M, VyrButton>) {
        return VyrButton::btnAdd(item, nullptr, kItemX, kItemY, nullptr);
    } else {
        M* menu = M::create(item, nullptr);
        menu->setPosition(kItemX, kItemY);
        return menu;
    }
}

// One menu type together with the behaviour expected of it. The tests below read their expected
// values from these flags.
struct MenuKind {
    std::string name;
    std::function<engine::Menu*(engine::MenuItem*)> make;
    // True when the item fires as the finger comes down, false when it fires on the lift.
    bool firesOnBegan;
    // True when the scene's touch-set listener gets nothing of a touch that the menu took.
    bool swallows;
    bool aheadOfLayers;  // served before a one-touch layer at priority -1
};

// In these rows the menus that swallow touches are also the ones served ahead of the layer. The
// two flags are still checked by separate tests, so a new row may combine them freely.
const MenuKind kKinds[] = {
    {"VyrButton", makeMenu<VyrButton>, false, true, true},
    {"VyrBeganMenu", makeMenu<VyrBeganMenu>, true, false, false},
    {"VyrMoveMenu", makeMenu<VyrMoveMenu>, true, false, false},
    {"VyrMenuPanel", makeMenu<VyrMenuPanel>, false, false, false},
    {"MenuPanel", makeMenu<MenuPanel>, false, false, false},
    {"VyrScrollingMenu", makeMenu<VyrScrollingMenu>, false, true, true},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of MenuKind.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const MenuKind& kind, std::ostream* os) { *os << kind.name; }

class TouchMenuTest : public KitTest, public ::testing::WithParamInterface<MenuKind> {
protected:
    // Builds the scene for one menu type: the listener and holder are children of root, and the
    // menu sits inside holder.
    void SetUp() override {
        KitTest::SetUp();
        item = VyrButtonImage::imageAdd("dot.png", "dot.png");
        item->setCallback([this](engine::Ref*) { ++fired; });
        menu = GetParam().make(item);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use menu
        // without checking it.
        ASSERT_NE(menu, nullptr);
        listener = SetListener::create();
        root->addChild(listener);
        holder = engine::Layer::create();
        root->addChild(holder);
        holder->addChild(menu);
        frames(1);
    }

    VyrButtonImage* item = nullptr;
    engine::Menu* menu = nullptr;
    SetListener* listener = nullptr;
    engine::Layer* holder = nullptr;  // the menu's parent, a panel to hide
    int fired = 0;
};

// Checks the count after both phases. A menu that fires on Began goes 1, 1 and the others go 0, 1,
// so a second call on the lift would be noticed.
TEST_P(TouchMenuTest, FiresOnTheRightPhaseExactlyOnce) {
    touch(engine::TouchPhase::Began, kItemX, kItemY);
    EXPECT_EQ(fired, GetParam().firesOnBegan ? 1 : 0);
    EXPECT_EQ(menu->getState(), engine::MenuState::Tracking);
    EXPECT_TRUE(item->isSelected());
    touch(engine::TouchPhase::Ended, kItemX, kItemY);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(menu->getState(), engine::MenuState::Waiting);
    EXPECT_FALSE(item->isSelected());
}

TEST_P(TouchMenuTest, OnlyNonSwallowingMenusLetTheSceneSeeTheTouch) {
    tap(kItemX, kItemY);
    EXPECT_EQ(listener->began, GetParam().swallows ? 0 : 1);
    // Shows that the menu did take the tap, so a listener count of 0 means swallowed and not lost.
    EXPECT_EQ(fired, 1);
}

// Both want the same tap and just one may get it, so the two expected counts are opposites.
TEST_P(TouchMenuTest, PriorityAgainstAOneTouchLayer) {
    auto* claimer = Claimer::create(-1);
    root->addChild(claimer);
    tap(kItemX, kItemY);
    EXPECT_EQ(fired, GetParam().aheadOfLayers ? 1 : 0);
    EXPECT_EQ(claimer->claimed, GetParam().aheadOfLayers ? 0 : 1);
}

TEST_P(TouchMenuTest, RefusedTouchesLeaveTheMenuWaiting) {
    struct Refusal {
        const char* why;
        std::function<void()> arrange;
        float x, y;
    };
    // The first row touches x = 330, which is 30 from the centre of an item reaching only 20 to
    // each side. The other rows touch the centre, so only the arranged state can cause the
    // refusal.
    const Refusal refusals[] = {
        {"outside every item", [] {}, kItemX + 30, kItemY},
        {"hidden ancestor", [this] { holder->setVisible(false); }, kItemX, kItemY},
        {"hidden menu", [this] { menu->setVisible(false); }, kItemX, kItemY},
        {"disabled menu", [this] { menu->setEnabled(false); }, kItemX, kItemY},
        {"disabled item", [this] { item->setEnabled(false); }, kItemX, kItemY},
    };
    for (const Refusal& r : refusals) {
        // Undoes what the row before arranged. Otherwise a menu hidden earlier would refuse the
        // touch for the wrong reason.
        holder->setVisible(true);
        menu->setVisible(true);
        menu->setEnabled(true);
        item->setEnabled(true);
        r.arrange();
        touch(engine::TouchPhase::Began, r.x, r.y);
        EXPECT_EQ(menu->getState(), engine::MenuState::Waiting) << r.why;
        touch(engine::TouchPhase::Ended, r.x, r.y);
        // The counter is not reset between rows, so it must stay 0 over the whole loop.
        EXPECT_EQ(fired, 0) << r.why;
    }
}

// Events for a touch the menu never claimed break its bookkeeping: it says
// so in the log, carries on, and is ready for the next real touch.
TEST_P(TouchMenuTest, StrayEventsAreLoggedAndChangeNothing) {
    engine::RefPtr<engine::Touch> stray(new engine::Touch());
    // Gives up the reference that came with new, which leaves the RefPtr as the owner that frees
    // the touch.
    stray->release();
    stray->setTouchInfo(7, {0, 0}, {kItemX, kItemY}, true);
    logs.clear();
    menu->touchMoved(stray.get());
    menu->touchEnded(stray.get());
    menu->touchCancelled(stray.get());
    for (const char* event : {"touchMoved", "touchEnded", "touchCancelled"}) {
        EXPECT_TRUE(logged(event)) << event;
    }
    // One failed assert for each of the three calls at least; a handler may log more than one.
    EXPECT_GE(countLogged("Assert failed"), 3);
    EXPECT_EQ(menu->getState(), engine::MenuState::Waiting);
    EXPECT_FALSE(item->isSelected());

    fired = 0;
    // A real tap must work straight after the stray events, which shows that the menu was not left
    // in a half-tracked state.
    tap(kItemX, kItemY);
    EXPECT_EQ(fired, 1);
}

// The last argument makes the menu's name part of the test name. GoogleTest requires such names to
// be unique and to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kit, TouchMenuTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return info.param.name; });

TEST_F(KitTest, TouchBeganMenuSelectionFollowsTheFingerWithoutFiringAgain) {
    int fired = 0;
    VyrButtonImage* a = VyrButtonImage::imageAdd("dot.png", "dot.png");
    VyrButtonImage* b = VyrButtonImage::imageAdd("dot.png", "dot.png");
    a->setCallback([&](engine::Ref*) { ++fired; });
    b->setCallback([&](engine::Ref*) { ++fired; });
    // Relative to the menu, so b is centred at x = 400. It covers 380 to 420 and a covers 280 to
    // 320; the move by 100 therefore leaves a and lands on b.
    b->setPosition(100, 0);
    VyrBeganMenu::btnAdd(root, kItemX, kItemY, a, b, nullptr);
    frames(1);
    touch(engine::TouchPhase::Began, kItemX, kItemY);
    touch(engine::TouchPhase::Moved, kItemX + 100, kItemY);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    touch(engine::TouchPhase::Ended, kItemX + 100, kItemY);
    // The single call came from a when the finger went down. Neither sliding onto b nor lifting
    // there adds another.
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace gametest
