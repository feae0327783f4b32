/*
 * Drives the engine's menu through the host's touch entry and checks which item is selected, which
 * callback fires and what passes on to the layers behind. Each test starts with a fresh director
 * and a running scene, adds menus whose buttons append a letter to a shared string, and reads that
 * string as the record of what fired. Touches are given in design points with y up and converted
 * to view pixels on the way in. Later parts cover stray events, menus removed in the middle of a
 * touch, alignment, and a subclass that fires when the finger lands.
 */
#include "engine/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"

using namespace engine;

namespace {

constexpr double kFrameDt = 1.0 / 60.0;
/// Frame height of the default view, in pixels (the view's y runs down).
constexpr float kFrameHeightPx = 1024.f;
/// The window centre, where a new menu sits.
constexpr Vec2 kCentre{384.f, 512.f};
/// Far from every item of these tests.
constexpr Vec2 kNowhere{700.f, 50.f};

/// A layer that takes touch sets and counts what reaches it.
class RecordingLayer : public Layer {
public:
    // The layer is autoreleased, so a test has to add it to the scene to keep it alive.
    static RecordingLayer* create() {
        auto* layer = new RecordingLayer();
        EXPECT_TRUE(layer->init());
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    // Adds the number of touches in the set, not the number of calls, so two fingers in one event
    // count as two.
    void touchesBegan(const TouchSet& touches) override { began += int(touches.size()); }
    void touchesEnded(const TouchSet& touches) override { ended += int(touches.size()); }
    int began = 0;
    int ended = 0;
};

// The director and the log sink are global, so both are set up afresh for each test and put back
// afterwards.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        Director::instance().createView();
        m_previousSink = setLogSink([this](const std::string& line) { m_log.push_back(line); });
        m_scene = Scene::create();
        Director::instance().runWithScene(m_scene);
        step();
    }
    void TearDown() override {
        // The director is torn down while the sink still points into this fixture. The old sink
        // must then be restored, because the installed lambda captures this and would dangle once
        // the test object is gone.
        Director::instance().reset();
        setLogSink(m_previousSink);
    }

    static void step() { Director::instance().stepFrame(kFrameDt); }
    /// One touch event at a design point, through the host entry.
    static void touch(TouchPhase phase, Vec2 point, int id = 1) {
        // Flips y, as the view counts down from the top: the design point (700, 50) is sent as
        // (700, 974). The scale is one pixel per design point.
        const TouchPoint p{id, point.x, kFrameHeightPx - point.y};
        Director::instance().handleTouches(phase, std::span<const TouchPoint>(&p, 1));
    }
    // A frame passes between the two events, as it would for a real finger.
    static void tap(Vec2 point) {
        touch(TouchPhase::Began, point);
        step();
        touch(TouchPhase::Ended, point);
    }
    /// A 100 x 100 item at `position` in its menu whose callback appends `name`.
    MenuItem* button(const std::string& name, Vec2 position, Size size = {100, 100}) {
        // The name is captured by value because the callback runs long after this function has
        // returned. Several firings add up in order, so a double firing shows as "AA".
        MenuItem* item = MenuItem::create([this, name](Ref*) { m_fired += name; });
        item->setContentSize(size);
        item->setPosition(position);
        return item;
    }
    Menu* addMenu(std::initializer_list<MenuItem*> items, Node* parent = nullptr) {
        Menu* menu = Menu::create(items);
        (parent ? parent : m_scene)->addChild(menu);
        return menu;
    }
    // Counts lines that contain the text. A line with two matches still counts once.
    [[nodiscard]] int countLog(const std::string& part) const {
        int n = 0;
        for (const std::string& line : m_log) n += line.find(part) != std::string::npos;
        return n;
    }

    // A borrowed pointer: the director keeps the running scene alive.
    Scene* m_scene = nullptr;
    std::string m_fired;
    std::vector<std::string> m_log;
    LogSink m_previousSink;
};

// An item whose picture is missing shows an empty sprite: nothing to see,
// so nothing to hit, not even the point it stands on.
TEST_F(MenuTest, AnItemWithAnEmptyPictureIsNeverHit) {
    Sprite* nothing = Sprite::create();
    ASSERT_NE(nothing, nullptr);
    ASSERT_EQ(nothing->getContentSize(), Size(0, 0));
    MenuItemSprite* item = MenuItemSprite::create(nothing, nullptr, nullptr, [this](Ref*) { m_fired += "E"; });
    ASSERT_NE(item, nullptr);
    item->setPosition(0, 0);
    addMenu({item, button("B", {0, -300})});
    // The item has zero size and stands exactly on the centre. A hit test with inclusive edges
    // would accept that one point, which is why it is tapped as well as points half a unit to
    // either side.
    for (const Vec2 at : {kCentre, kCentre + Vec2(0.5f, 0.5f), kCentre - Vec2(0.5f, 0.5f)}) tap(at);
    EXPECT_EQ(m_fired, "");
    tap(kCentre + Vec2(0, -300));
    EXPECT_EQ(m_fired, "B") << "the menu itself still works";
}

// --- creation and placement -------------------------------------------------------

TEST_F(MenuTest, NewMenuCoversTheWindowAndPlacesItemsFromItsPosition) {
    // Both items lie on the same spot, so the tap at the end also shows which one is preferred.
    // Child order decides, and A was added first.
    MenuItem* a = button("A", {0, 0});
    MenuItem* b = button("B", {0, 0});
    Menu* menu = addMenu({a, nullptr, b});
    EXPECT_EQ(menu->getContentSize(), Size(768, 1024));
    EXPECT_EQ(menu->getPosition(), kCentre);
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    ASSERT_EQ(menu->getChildrenCount(), 2u) << "null entries are skipped";
    EXPECT_EQ(menu->getChildren()[0], a);
    EXPECT_EQ(menu->getChildren()[1], b);
    EXPECT_EQ(menu->getState(), MenuState::Waiting);

    const Vec2 centreOfA = a->convertToWorldSpace(a->getAnchorPointInPoints());
    EXPECT_EQ(centreOfA, kCentre) << "an item at (0, 0) appears at the menu's position";

    // Moving the menu carries its items along: an item's position is an offset from the menu's
    // own.
    menu->setPosition(100, 200);
    EXPECT_EQ(a->convertToWorldSpace(a->getAnchorPointInPoints()), Vec2(100, 200));
    tap({100, 200});
    EXPECT_EQ(m_fired, "A") << "the first item holding the point wins";
}

// The array lists b before a, the reverse of their creation, so the child order can only come from
// the array. The plain node between them is no menu item and is dropped with one log line.
TEST_F(MenuTest, MenuFromAnArrayTakesItsItemsInOrder) {
    MenuItem* a = button("A", {0, 0});
    MenuItem* b = button("B", {0, 0});
    Array* array = Array::create();
    array->addObject(b);
    array->addObject(Node::create());
    array->addObject(a);
    Menu* menu = Menu::createWithArray(array);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(menu->getChildren()[0], b);
    EXPECT_EQ(menu->getChildren()[1], a);
    EXPECT_EQ(countLog("[Menu] createWithArray"), 1) << "the stray object is reported";

    // A null array is accepted and gives an empty menu, not a null one.
    Menu* empty = Menu::createWithArray(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

// Registration follows the scene: a menu that has merely been created is unknown to the
// dispatcher, adding it to the running scene registers it, and switching its touches off removes
// it again while it stays in the scene.
TEST_F(MenuTest, EmptyMenuRegistersAsASwallowingHandlerAtMenuPriority) {
    Menu* menu = Menu::create();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTouchPriority(), Menu::kMenuHandlerPriority);
    EXPECT_FALSE(Director::instance().touchDispatcher().isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
    m_scene->addChild(menu);
    EXPECT_TRUE(Director::instance().touchDispatcher().isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
    menu->setTouchEnabled(false);
    EXPECT_FALSE(Director::instance().touchDispatcher().isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
}

// --- tracking a touch --------------------------------------------------------------------

TEST_F(MenuTest, TouchIsTrackedFromBeganToEndAndFiresOnlyOnLift) {
    MenuItem* a = button("A", {0, 0});
    Menu* menu = addMenu({a});

    touch(TouchPhase::Began, kCentre);
    EXPECT_EQ(menu->getState(), MenuState::Tracking);
    EXPECT_EQ(menu->getSelectedItem(), a);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(m_fired, "") << "the plain menu fires on lift, not on touch";

    touch(TouchPhase::Ended, kCentre);
    EXPECT_EQ(m_fired, "A");
    EXPECT_EQ(menu->getState(), MenuState::Waiting);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_FALSE(a->isSelected());
}

// The items are 100 wide and centred 100 to either side of the menu, so they span -150 to -50 and
// 50 to 150 and leave a gap between them. Moving straight from A to B must deselect one and select
// the other in a single event.
TEST_F(MenuTest, SelectionFollowsTheFinger) {
    MenuItem* a = button("A", {-100, 0});
    MenuItem* b = button("B", {100, 0});
    Menu* menu = addMenu({a, b});
    const Vec2 onA = kCentre + Vec2(-100, 0);
    const Vec2 onB = kCentre + Vec2(100, 0);

    touch(TouchPhase::Began, onA);
    touch(TouchPhase::Moved, onB);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), b);

    touch(TouchPhase::Moved, kNowhere);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(menu->getState(), MenuState::Tracking) << "leaving every item does not end the touch";
    EXPECT_EQ(m_fired, "");
}

struct Step {
    TouchPhase phase;
    Vec2 point;
};

// A touch sequence and the letters it should fire. An empty string means that nothing may fire.
struct FingerCase {
    const char* name;
    std::vector<Step> steps;
    const char* fired;
};

// What counts is the item under the finger at the moment of the lift. Sliding away and back still
// fires, while a cancel fires nothing even over an item.
TEST_F(MenuTest, OnlyTheItemUnderTheLiftedFingerFires) {
    const Vec2 onA = kCentre + Vec2(-100, 0);
    const Vec2 onB = kCentre + Vec2(100, 0);
    const FingerCase cases[] = {
        {"tap", {{TouchPhase::Began, onA}, {TouchPhase::Ended, onA}}, "A"},
        {"slide to the other item",
         {{TouchPhase::Began, onA}, {TouchPhase::Moved, onB}, {TouchPhase::Ended, onB}},
         "B"},
        {"slide off and lift outside",
         {{TouchPhase::Began, onA}, {TouchPhase::Moved, kNowhere}, {TouchPhase::Ended, kNowhere}},
         ""},
        {"slide off and come back",
         {{TouchPhase::Began, onA}, {TouchPhase::Moved, kNowhere}, {TouchPhase::Moved, onA}, {TouchPhase::Ended, onA}},
         "A"},
        {"lift elsewhere without a move", {{TouchPhase::Began, onA}, {TouchPhase::Ended, kNowhere}}, ""},
        {"cancelled over the item", {{TouchPhase::Began, onA}, {TouchPhase::Cancelled, onA}}, ""},
        {"began outside every item",
         {{TouchPhase::Began, kNowhere}, {TouchPhase::Moved, onA}, {TouchPhase::Ended, onA}},
         ""},
    };
    for (const FingerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        Menu* menu = addMenu({button("A", {-100, 0}), button("B", {100, 0})});
        for (const Step& s : c.steps) touch(s.phase, s.point);
        EXPECT_EQ(m_fired, c.fired);
        EXPECT_EQ(menu->getState(), MenuState::Waiting);
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        for (const Node* child : menu->getChildren()) EXPECT_FALSE(static_cast<const MenuItem*>(child)->isSelected());
        // Each case adds its own menu, so the old one has to go or it would compete for the next
        // case's touches.
        menu->removeFromParent();
    }
    // A move or lift that reaches a menu without a tracked touch logs an assertion. Zero such
    // lines shows that after a refused Began the menu receives none of the later events of that
    // touch.
    EXPECT_EQ(countLog("Assert failed"), 0);
}

// The menu follows one finger at a time. The layer behind sees exactly one Began, since the first
// finger was swallowed by the menu and the second was turned away.
TEST_F(MenuTest, SecondFingerIsRefusedWhileTracking) {
    MenuItem* a = button("A", {-100, 0});
    MenuItem* b = button("B", {100, 0});
    Menu* menu = addMenu({a, b});
    RecordingLayer* behind = RecordingLayer::create();
    m_scene->addChild(behind, -1);

    touch(TouchPhase::Began, kCentre + Vec2(-100, 0), 1);
    touch(TouchPhase::Began, kCentre + Vec2(100, 0), 2);
    EXPECT_EQ(menu->getSelectedItem(), a);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(behind->began, 1) << "the refused second finger goes on to the layers";
    // Lifting the second finger over B must not fire B or end the tracking of the first, which
    // still fires A afterwards.
    touch(TouchPhase::Ended, kCentre + Vec2(100, 0), 2);
    EXPECT_EQ(m_fired, "");
    touch(TouchPhase::Ended, kCentre + Vec2(-100, 0), 1);
    EXPECT_EQ(m_fired, "A");
}

// --- which item is under the touch ---------------------------------------------------------

TEST_F(MenuTest, DisabledOrHiddenItemsDoNotHideTheItemBelow) {
    // The sizes are nested, 300, 200 and 100, with the unusable items first. The centre lies in
    // all three, so E fires only if the search passes over the disabled and the hidden item. The
    // point 120 to the side lies within the reach of the disabled item alone, which extends 150
    // from its centre.
    MenuItem* disabled = button("D", {0, 0}, {300, 300});
    disabled->setEnabled(false);
    MenuItem* hidden = button("H", {0, 0}, {200, 200});
    hidden->setVisible(false);
    MenuItem* enabled = button("E", {0, 0});
    Menu* menu = addMenu({disabled, hidden, enabled});
    RecordingLayer* behind = RecordingLayer::create();
    m_scene->addChild(behind, -1);

    tap(kCentre);
    EXPECT_EQ(m_fired, "E");
    EXPECT_EQ(behind->began, 0);

    // Only the disabled item is here: nothing to claim, the touch goes on.
    tap(kCentre + Vec2(120, 120));
    EXPECT_EQ(m_fired, "E");
    EXPECT_EQ(menu->getState(), MenuState::Waiting);
    EXPECT_EQ(behind->began, 1);
}

// Each case changes one thing about the menu or one of its ancestors. The menu and its button are
// otherwise ready for use.
struct RefusalCase {
    const char* name;
    std::function<void(Menu* menu, Node* parent, Node* grandparent)> apply;
};

// A refused touch has to reach the layer behind whole, both Began and Ended. Hiding an ancestor
// counts as hiding the menu, although the menu's own flag is unchanged.
TEST_F(MenuTest, MenuThatCannotBeUsedLetsTheTouchThrough) {
    const RefusalCase cases[] = {
        {"menu hidden", [](Menu* m, Node*, Node*) { m->setVisible(false); }},
        {"parent hidden", [](Menu*, Node* p, Node*) { p->setVisible(false); }},
        {"grandparent hidden", [](Menu*, Node*, Node* g) { g->setVisible(false); }},
        {"menu disabled", [](Menu* m, Node*, Node*) { m->setEnabled(false); }},
        {"touches switched off", [](Menu* m, Node*, Node*) { m->setTouchEnabled(false); }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        Node* grandparent = Node::create();
        Node* parent = Node::create();
        grandparent->addChild(parent);
        m_scene->addChild(grandparent);
        Menu* menu = addMenu({button("A", {0, 0})}, parent);
        RecordingLayer* behind = RecordingLayer::create();
        m_scene->addChild(behind, -1);

        c.apply(menu, parent, grandparent);
        tap(kCentre);
        EXPECT_EQ(m_fired, "");
        EXPECT_EQ(menu->getState(), MenuState::Waiting);
        EXPECT_EQ(behind->began, 1);
        EXPECT_EQ(behind->ended, 1);

        // Takes the parent and the menu along with it, so the next case starts from an empty
        // scene.
        grandparent->removeFromParent();
        behind->removeFromParent();
    }
}

// --- robustness ------------------------------------------------------------------------------

struct StrayCase {
    const char* event;
    std::function<void(Menu*, Touch*)> send;
    bool leavesItemSelected;  // a stray move still moves the selection
};

TEST_F(MenuTest, FollowUpEventWithoutATrackedTouchIsLoggedAndHarmless) {
    // The RefPtr takes its own reference, so the one from new is given back here. Without the
    // release the touch would leak.
    RefPtr<Touch> stray(new Touch());
    stray->release();
    stray->setTouchInfo(9, {kCentre.x, kFrameHeightPx - kCentre.y}, kCentre, true);
    const StrayCase cases[] = {
        {"touchMoved", [](Menu* m, Touch* t) { m->touchMoved(t); }, true},
        {"touchEnded", [](Menu* m, Touch* t) { m->touchEnded(t); }, false},
        {"touchCancelled", [](Menu* m, Touch* t) { m->touchCancelled(t); }, false},
    };
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.event);
        m_log.clear();
        m_fired.clear();
        MenuItem* a = button("A", {0, 0});
        Menu* menu = addMenu({a});

        // Called on the menu directly, because the dispatcher does not deliver follow-up events
        // for a touch the menu never claimed.
        c.send(menu, stray.get());
        EXPECT_EQ(countLog("Assert failed"), 1);
        EXPECT_EQ(countLog(std::string("[Menu ") + c.event + "]"), 1);
        EXPECT_EQ(countLog("Menu.cpp"), 1) << "the assertion line names the source place";
        EXPECT_EQ(menu->getState(), MenuState::Waiting);
        EXPECT_EQ(a->isSelected(), c.leavesItemSelected);
        EXPECT_EQ(m_fired, "") << "a stray event fires nothing";

        // After the stray move the item is still selected although the menu is waiting. A normal
        // tap must work from that state and leave the item unselected.
        tap(kCentre);
        EXPECT_EQ(m_fired, "A") << "the menu still works afterwards";
        EXPECT_FALSE(a->isSelected());
        menu->removeFromParent();
    }
}

// The callback removes the menu that is in the middle of calling it. The menu, the item and the
// callback's own captures must outlive the call, or the line after the removal would use freed
// memory.
TEST_F(MenuTest, CallbackThatRemovesTheMenuIsSafe) {
    Menu* menu = nullptr;
    MenuItem* item = MenuItem::create([&](Ref*) {
        menu->removeFromParent();
        m_fired += "X";
    });
    item->setContentSize({100, 100});
    menu = addMenu({item});
    // Draining first drops the references held by the autorelease pool. Otherwise menu and item
    // would be kept alive for an unrelated reason, and the count below would not be steady.
    AutoreleasePool::drain();  // the scene holds the menu, the dispatcher too
    const std::size_t liveBefore = Ref::liveCount();

    tap(kCentre);
    // The frame step gives the engine the chance to let go of what it held during the touch,
    // before the objects are counted.
    step();
    EXPECT_EQ(m_fired, "X");
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    EXPECT_EQ(Ref::liveCount(), liveBefore - 2) << "menu and item are freed once the touch is over";
}

TEST_F(MenuTest, MenuLeavingTheSceneMidTouchComesBackWaiting) {
    MenuItem* a = button("A", {0, 0});
    Menu* menu = addMenu({a});
    // Keeps the menu alive while it is out of the scene, so that the same object can be added
    // again.
    RefPtr<Menu> hold(menu);

    touch(TouchPhase::Began, kCentre);
    ASSERT_EQ(menu->getState(), MenuState::Tracking);
    menu->removeFromParent();
    EXPECT_EQ(menu->getState(), MenuState::Waiting);
    EXPECT_FALSE(a->isSelected());

    m_scene->addChild(menu);
    // Uses the same touch id as the Began above. The menu gave that touch up when it left the
    // scene, so the lift must neither fire A nor log an assertion.
    touch(TouchPhase::Ended, kCentre);
    EXPECT_EQ(m_fired, "") << "the lift of a touch the menu gave up fires nothing";
    tap(kCentre);
    EXPECT_EQ(m_fired, "A");
    EXPECT_EQ(countLog("Assert failed"), 0);
}

// --- appearance ------------------------------------------------------------------------------

TEST_F(MenuTest, OpacityAndColourPassToItemsAndTheirPictures) {
    // The picture belongs to the sprite item, so it checks a second level: the colour goes from
    // the menu to the item and from there to its picture. The plain node is a direct child but no
    // item and keeps its full opacity and white.
    Node* picture = Node::create();
    picture->setContentSize({50, 50});
    MenuItemSprite* pictured = MenuItemSprite::create(picture, nullptr);
    MenuItem* plain = button("A", {0, 0});
    Menu* menu = addMenu({pictured, plain});
    Node* decoration = Node::create();
    menu->addChild(decoration);

    const Color3B tint{10, 20, 30};
    menu->setOpacity(77);
    menu->setColor(tint);
    for (const Node* n : std::initializer_list<const Node*>{menu, pictured, picture, plain}) {
        EXPECT_EQ(n->getOpacity(), 77);
        EXPECT_EQ(n->getColor(), tint);
    }
    EXPECT_EQ(decoration->getOpacity(), 255) << "only items take the menu's opacity";
    EXPECT_EQ(decoration->getColor(), Color3B::white());
}

// --- alignment ---------------------------------------------------------------------------------

struct ItemShape {
    float width;
    float height;
    float scaleX;
    float scaleY;
};

// An item list with the positions expected after aligning it, given as offsets from the menu's
// origin.
struct AlignCase {
    const char* name;
    bool horizontal;
    float padding;  // < 0: the default
    std::vector<ItemShape> items;
    std::vector<Vec2> expected;
};

// Sizes count after scaling, and the whole row is centred on 0. In the first case the widths are
// 100, 50 x 2 = 100 and 20, with two default gaps of 5, so 230 in total. The row starts at -115,
// which puts the centres at -115 + 50 = -65, then 40, then 105. Columns run from the top down:
// heights 40, 30 and 20 with two gaps make 100, so the centres are 30, -10 and -40.
TEST_F(MenuTest, AlignmentCentresTheRowOnTheMenuOrigin) {
    const AlignCase cases[] = {
        {"row, default padding, scaled middle item",
         true,
         -1,
         {{100, 10, 1, 1}, {50, 10, 2, 1}, {20, 10, 1, 1}},
         {{-65, 0}, {40, 0}, {105, 0}}},
        {"row, padding 0, one item", true, 0, {{80, 30, 1, 1}}, {{0, 0}}},
        {"row, wide padding", true, 20, {{10, 10, 1, 1}, {10, 10, 1, 1}}, {{-15, 0}, {15, 0}}},
        {"column, default padding, squashed middle item",
         false,
         -1,
         {{10, 40, 1, 1}, {10, 60, 1, 0.5f}, {10, 20, 1, 1}},
         {{0, 30}, {0, -10}, {0, -40}}},
        {"column, padding 10", false, 10, {{10, 100, 1, 1}, {10, 100, 1, 1}}, {{0, 55}, {0, -55}}},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* menu = Menu::create();
        for (const ItemShape& s : c.items) {
            MenuItem* item = MenuItem::create();
            item->setContentSize({s.width, s.height});
            item->setScaleX(s.scaleX);
            item->setScaleY(s.scaleY);
            // A position far off on both axes, so an item that alignment skipped, or an axis it
            // left alone, would be noticed.
            item->setPosition(999, 999);
            menu->addChild(item);
        }
        if (c.horizontal) {
            // A negative padding selects the call without an argument, so the menu's own default
            // is tested and not a number repeated here.
            c.padding < 0 ? menu->alignItemsHorizontally() : menu->alignItemsHorizontallyWithPadding(c.padding);
        } else {
            c.padding < 0 ? menu->alignItemsVertically() : menu->alignItemsVerticallyWithPadding(c.padding);
        }
        ASSERT_EQ(menu->getChildrenCount(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(menu->getChildren()[i]->getPositionX(), c.expected[i].x) << "item " << i;
            EXPECT_FLOAT_EQ(menu->getChildren()[i]->getPositionY(), c.expected[i].y) << "item " << i;
        }
    }
}

// --- game menus built on the plain one ----------------------------------------------------------

/// A menu that fires as soon as the finger lands and lets the touch through,
/// built only from what the plain menu offers to subclasses.
class FireOnTouchMenu : public Menu {
public:
    // Builds the subclass through initWithItems, because the inherited create functions would make
    // a plain Menu without these overrides.
    static FireOnTouchMenu* create(MenuItem* item) {
        auto* menu = new FireOnTouchMenu();
        EXPECT_TRUE(menu->initWithItems({item}));
        menu->autorelease();
        return menu;
    }
    // Registers without swallowing, so a touch this menu claims still goes on to the layers
    // behind.
    void registerWithTouchDispatcher() override {
        Director::instance().touchDispatcher().addTargetedDelegate(this, 0, false);
    }
    // Returning true claims the touch, and touchEnded is then called for it. The guards match the
    // plain menu's refusals: already tracking, disabled, or hidden anywhere up the tree. State and
    // selection are set before activate, so the callback finds the menu already tracking.
    bool touchBegan(Touch* touch) override {
        if (m_state != MenuState::Waiting || !isEnabled() || !isVisibleInTree()) return false;
        MenuItem* item = itemForTouch(touch);
        if (!item) return false;
        m_state = MenuState::Tracking;
        changeSelection(item);
        item->activate();
        return true;
    }
    // Clears the selection and the state without activating anything. The plain menu fires at this
    // point, so without this override the item would fire twice in one tap.
    void touchEnded(Touch*) override {
        changeSelection(nullptr);
        m_state = MenuState::Waiting;
    }
};

// The item fires on Began and the layer behind still gets the same touch. The second check for "A"
// after the lift proves that it fired once and not again.
TEST_F(MenuTest, SubclassCanFireOnTouchAndShareTheTouch) {
    FireOnTouchMenu* menu = FireOnTouchMenu::create(button("A", {0, 0}));
    m_scene->addChild(menu);
    RecordingLayer* behind = RecordingLayer::create();
    m_scene->addChild(behind, -1);

    touch(TouchPhase::Began, kCentre);
    EXPECT_EQ(m_fired, "A");
    EXPECT_EQ(behind->began, 1);
    touch(TouchPhase::Ended, kCentre);
    EXPECT_EQ(m_fired, "A");
    EXPECT_EQ(menu->getState(), MenuState::Waiting);
}

}  // namespace
