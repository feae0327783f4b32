// Touch routing as the game sees it: touches enter through the Director's
// host entry (view pixels) and reach single-touch handlers, menus and
// layers that take touch sets.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"

using namespace engine;

namespace {

// One frame at 60 frames a second, in seconds.
constexpr double kFrameDt = 1.0 / 60.0;
/// Frame height of the default view, in pixels (the view's y runs down).
constexpr float kFrameHeightPx = 1024.f;
constexpr Vec2 kCentre{384.f, 512.f};
// Well clear of the 100x100 menu item that the menu tests press at kCentre.
constexpr Vec2 kOffItems{50.f, 50.f};

using Events = std::vector<std::string>;

/// A single-touch handler that writes what it receives as "name phase#id".
class FakeHandler : public TargetedTouchDelegate {
public:
    FakeHandler(std::string name, Events& events) : m_name(std::move(name)), m_events(events) {}
    // Recording comes first, so a refused touch still leaves a "began" entry. The flags are read
    // after the hook has run. With claimOnlyId = 2, touch 1 is refused and touch 2 claimed; with
    // the default -1, `claims` alone decides.
    bool touchBegan(Touch* touch) override {
        record("began", touch);
        if (onBegan) onBegan(touch);
        return claims && (claimOnlyId < 0 || touch->getId() == claimOnlyId);
    }
    void touchMoved(Touch* touch) override {
        record("moved", touch);
        if (onMoved) onMoved(touch);
    }
    void touchEnded(Touch* touch) override { record("ended", touch); }
    void touchCancelled(Touch* touch) override { record("cancelled", touch); }

    bool claims = true;
    int claimOnlyId = -1;  // >= 0: claim only the touch of this id
    std::function<void(Touch*)> onBegan;
    std::function<void(Touch*)> onMoved;

private:
    void record(const char* phase, Touch* touch) {
        m_events.push_back(m_name + " " + phase + "#" + std::to_string(touch->getId()));
    }
    std::string m_name;
    // A reference, so the list must outlive the handler; handlers in one test share it, which is
    // what makes their relative order visible.
    Events& m_events;
};

/// A layer taking touch sets, writing "name phase#id" per touch of a set.
class SetLayer : public Layer {
public:
    static SetLayer* create(std::string name, Events& events) {
        auto* layer = new SetLayer(std::move(name), events);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // has a return value.
        EXPECT_TRUE(layer->init());
        layer->setTouchEnabled(true);
        // The creation reference is handed to the autorelease pool, so the caller has to add the
        // layer to a parent to keep it.
        layer->autorelease();
        return layer;
    }
    void touchesBegan(const TouchSet& t) override { record("began", t); }
    void touchesMoved(const TouchSet& t) override { record("moved", t); }
    void touchesEnded(const TouchSet& t) override { record("ended", t); }
    void touchesCancelled(const TouchSet& t) override { record("cancelled", t); }

private:
    SetLayer(std::string name, Events& events) : m_name(std::move(name)), m_events(events) {}
    void record(const char* phase, const TouchSet& touches) {
        // One entry per touch, in the order the set yields them; the tests here send one touch per
        // call, so each set adds a single line.
        for (Touch* t : touches) m_events.push_back(m_name + " " + phase + "#" + std::to_string(t->getId()));
    }
    std::string m_name;
    Events& m_events;
};

/// A single-touch layer at menu priority that claims every touch.
class ClaimingLayer : public Layer {
public:
    static ClaimingLayer* create(Events& events) {
        auto* layer = new ClaimingLayer(events);
        EXPECT_TRUE(layer->init());
        layer->setTouchMode(TouchMode::OneByOne);
        // Same number as a menu's, so priority alone cannot decide between this layer and a menu
        // inside it.
        layer->setTouchPriority(Menu::kMenuHandlerPriority);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool touchBegan(Touch* touch) override {
        m_events.push_back("layer began#" + std::to_string(touch->getId()));
        // The claim is unconditional, wherever the touch lies. Moves and ends are not recorded, so
        // a whole press leaves one "layer began" line.
        return true;
    }

private:
    explicit ClaimingLayer(Events& events) : m_events(events) {}
    Events& m_events;
};

// Gives each test a fresh Director with a running, empty scene, one event list, and helpers that
// register fake handlers and send touches in the y-up coordinates the constants use.
class TouchDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Director is a singleton, so delegates and scenes of an earlier test have to go
        // before the new view is made.
        Director::instance().reset();
        Director::instance().createView();
        m_scene = Scene::create();
        Director::instance().runWithScene(m_scene);
        // One frame is stepped so that tests add their layers to a scene that is already up.
        Director::instance().stepFrame(kFrameDt);
    }
    // The fakes are members, so they outlive the reset that unregisters them.
    void TearDown() override { Director::instance().reset(); }

    // Registers at once with default flags. The tests set claims, claimOnlyId and the hooks on the
    // returned reference afterwards, which works because they are read when a touch arrives.
    FakeHandler& handler(const std::string& name, int priority, bool swallows) {
        FakeHandler& h = m_handlers.emplace_back(name, m_events);
        dispatcher().addTargetedDelegate(&h, priority, swallows);
        return h;
    }
    static TouchDispatcher& dispatcher() { return Director::instance().touchDispatcher(); }
    static void touch(TouchPhase phase, Vec2 point, int id = 1) {
        // Flips y, since the view counts from the top: kOffItems at y 50 is sent as 1024 - 50 =
        // 974, while kCentre stays at 512. x passes unchanged.
        const TouchPoint p{id, point.x, kFrameHeightPx - point.y};
        // The span points at the local `p`, so it is valid for the duration of this call.
        Director::instance().handleTouches(phase, std::span<const TouchPoint>(&p, 1));
    }
    /// Down, one move and up at the same point, one touch.
    static void press(Vec2 point, int id = 1, TouchPhase end = TouchPhase::Ended) {
        touch(TouchPhase::Began, point, id);
        // The point has not changed, yet the expected lists contain a "moved" entry: a move
        // without distance is still delivered.
        touch(TouchPhase::Moved, point, id);
        touch(end, point, id);
    }

    Scene* m_scene = nullptr;
    // Declared before m_handlers and so destroyed after them, because each handler keeps a
    // reference to this list.
    Events m_events;
    // A deque, because the dispatcher holds pointers to its elements: emplace_back leaves existing
    // elements where they are, while a growing vector would move them.
    std::deque<FakeHandler> m_handlers;
};

// --- order ---------------------------------------------------------------------------

struct Registration {
    const char* name;
    int priority;
};

struct OrderCase {
    const char* title;
    std::vector<Registration> registrations;  // in registration order
    // Expected order within each phase, lowest priority number first and, among equals, the latest
    // registration first.
    std::vector<std::string> served;          // names, in the order served
};

TEST_F(TouchDispatchTest, HandlersAreServedByPriorityThenNewestFirst) {
    const OrderCase cases[] = {
        {"ascending priority", {{"a", 10}, {"b", -5}, {"c", 0}}, {"b", "c", "a"}},
        {"equal priority: the later one first", {{"a", 0}, {"b", 0}, {"c", 0}}, {"c", "b", "a"}},
        {"mixed", {{"a", 0}, {"b", -128}, {"c", 0}, {"d", -128}}, {"d", "b", "c", "a"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Unregisters the previous case's handlers. Their objects stay in m_handlers until the
        // test ends, but receive nothing more.
        dispatcher().removeAllDelegates();
        m_events.clear();
        for (const Registration& r : c.registrations) handler(r.name, r.priority, false);

        press(kCentre);
        Events expected;
        // Phase is the outer loop because a phase passes through all handlers before the next
        // begins. Priorities a 10, b -5, c 0 give b, c, a for "began", then b, c, a for "moved"
        // and again for "ended", nine entries in all.
        for (const char* phase : {"began", "moved", "ended"})
            for (const std::string& name : c.served) expected.push_back(name + " " + phase + "#1");
        EXPECT_EQ(m_events, expected);
    }
}

// --- who receives what ---------------------------------------------------------------------

TEST_F(TouchDispatchTest, MovesAndEndsGoOnlyToTheClaimersOfTheirTouch) {
    for (TouchPhase end : {TouchPhase::Ended, TouchPhase::Cancelled}) {
        const char* endName = end == TouchPhase::Ended ? "ended" : "cancelled";
        SCOPED_TRACE(endName);
        dispatcher().removeAllDelegates();
        m_events.clear();
        FakeHandler& first = handler("first", 0, false);
        // Three kinds of handler share the two touches: "first" claims touch 2 alone, "second"
        // claims none and "third" claims both. None swallows, so each is offered both.
        first.claimOnlyId = 2;
        handler("second", 1, false).claims = false;
        handler("third", 2, false);

        touch(TouchPhase::Began, kCentre, 1);
        touch(TouchPhase::Began, kCentre, 2);
        touch(TouchPhase::Moved, kCentre, 1);
        // Touch 1 finishes while touch 2 is still down, which shows that claims are kept per
        // touch: "third" gets this end, "first" does not.
        touch(end, kCentre, 1);
        touch(end, kCentre, 2);
        const std::string e = endName;
        // The whole list is compared, so a stray delivery fails the test too. "second" appears
        // twice, for the two offers it refused, and gets no move or end.
        const Events expected = {
            "first began#1",     "second began#1",    "third began#1",  //
            "first began#2",     "second began#2",    "third began#2",  //
            "third moved#1",                                            //
            "third " + e + "#1",                                        //
            "first " + e + "#2", "third " + e + "#2",
        };
        EXPECT_EQ(m_events, expected);
    }
}

TEST_F(TouchDispatchTest, SwallowedTouchIsHiddenFromLaterHandlersAndLayersForItsWholeLife) {
    m_scene->addChild(SetLayer::create("layer", m_events));
    // Priority 0 puts it ahead of "later" at 5; the layer takes touch sets and comes after both.
    FakeHandler& swallower = handler("swallower", 0, true);
    handler("later", 5, false);

    press(kCentre, 1);
    EXPECT_EQ(m_events, (Events{"swallower began#1", "swallower moved#1", "swallower ended#1"}));

    // A touch the swallower refuses is not swallowed.
    m_events.clear();
    // The refusal applies from the next "began". Touch 2 then travels on to "later" and the layer,
    // and the swallower sees nothing of it beyond the offer.
    swallower.claims = false;
    press(kCentre, 2, TouchPhase::Cancelled);
    EXPECT_EQ(m_events, (Events{"swallower began#2", "later began#2", "layer began#2", "later moved#2", "layer moved#2",
                                "later cancelled#2", "layer cancelled#2"}));
}

TEST_F(TouchDispatchTest, TouchClaimedWithoutSwallowingStillReachesLayers) {
    m_scene->addChild(SetLayer::create("layer", m_events));
    // Claims but does not swallow, so in each phase the sharer is served first and the layer right
    // after it.
    handler("sharer", 0, false);
    press(kCentre);
    EXPECT_EQ(m_events, (Events{"sharer began#1", "layer began#1", "sharer moved#1", "layer moved#1", "sharer ended#1",
                                "layer ended#1"}));
}

// --- changes during a dispatch ----------------------------------------------------------------

TEST_F(TouchDispatchTest, HandlerRemovedDuringADispatchGetsNothingMore) {
    FakeHandler& remover = handler("remover", -1, false);
    FakeHandler& victim = handler("victim", 0, false);
    handler("bystander", 1, false);
    // The remover runs at -1, before the victim at 0, so the victim is gone before its turn in the
    // very dispatch that is under way. It must not even get "began".
    remover.onBegan = [&](Touch*) { dispatcher().removeDelegate(&victim); };

    press(kCentre);
    EXPECT_EQ(m_events, (Events{"remover began#1", "bystander began#1", "remover moved#1", "bystander moved#1",
                                "remover ended#1", "bystander ended#1"}));
    EXPECT_FALSE(dispatcher().isRegistered(&victim));
}

TEST_F(TouchDispatchTest, HandlerRemovingItselfMidTouchGetsNoEnd) {
    FakeHandler& quitter = handler("quitter", 0, false);
    handler("bystander", 1, false);
    // The quitter has already claimed the touch when it leaves, so its claim has to end with its
    // registration. The bystander, next in line, must still get this same move.
    quitter.onMoved = [&](Touch*) { dispatcher().removeDelegate(&quitter); };

    press(kCentre);
    EXPECT_EQ(m_events, (Events{"quitter began#1", "bystander began#1", "quitter moved#1", "bystander moved#1",
                                "bystander ended#1"}));
}

TEST_F(TouchDispatchTest, HandlerAddedDuringADispatchStartsWithTheNextTouch) {
    FakeHandler& adder = handler("adder", 0, false);
    adder.onBegan = [&](Touch*) {
        adder.onBegan = nullptr;
        handler("newcomer", -10, false);
    };

    press(kCentre, 1);
    // The newcomer missed this touch's "began" and so claimed nothing; its moves and end pass it
    // by as well.
    EXPECT_EQ(m_events, (Events{"adder began#1", "adder moved#1", "adder ended#1"}));

    m_events.clear();
    touch(TouchPhase::Began, kCentre, 2);
    // From the next touch on, the newcomer's priority -10 counts, and it is served ahead of the
    // adder at 0.
    EXPECT_EQ(m_events, (Events{"newcomer began#2", "adder began#2"}));
}

// --- menus among other handlers ---------------------------------------------------------------

class MenuDispatchTest : public TouchDispatchTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the Director and brings up the scene that
        // the menu is later added to.
        TouchDispatchTest::SetUp();
        m_item = MenuItem::create([this](Ref*) { m_events.push_back("item fired"); });
        m_item->setContentSize({100, 100});
        // The menu is not in the scene yet; each test attaches it where it needs it, directly or
        // inside another layer.
        m_menu = Menu::create({m_item});
    }
    MenuItem* m_item = nullptr;
    Menu* m_menu = nullptr;
};

TEST_F(MenuDispatchTest, MenuSwallowsTouchesOnItsItemsAtItsPriority) {
    m_scene->addChild(SetLayer::create("layer", m_events));
    m_scene->addChild(m_menu);
    // One step either side of the menu. "before" sees the touch first and does not swallow it, so
    // the menu still gets its turn.
    handler("before", Menu::kMenuHandlerPriority - 1, false);
    handler("after", Menu::kMenuHandlerPriority + 1, false);

    press(kCentre, 1);
    // The item fires on release, after "before" has had its end. "after" and the layer get
    // nothing, not even "began".
    EXPECT_EQ(m_events, (Events{"before began#1", "before moved#1", "before ended#1", "item fired"}));

    m_events.clear();
    press(kOffItems, 2);
    EXPECT_EQ(m_events, (Events{"before began#2", "after began#2", "layer began#2", "before moved#2", "after moved#2",
                                "layer moved#2", "before ended#2", "after ended#2", "layer ended#2"}))
        << "a touch off every item passes the menu";
}

TEST_F(MenuDispatchTest, MenuInsideAClaimingLayerOfEqualPriorityIsServedFirst) {
    ClaimingLayer* layer = ClaimingLayer::create(m_events);
    layer->addChild(m_menu);
    m_scene->addChild(layer);

    press(kCentre, 1);
    // No "layer began" entry: the menu inside took the touch before the layer was offered it.
    EXPECT_EQ(m_events, (Events{"item fired"}));

    m_events.clear();
    press(kOffItems, 2);
    // Off the item the menu lets the touch go and the layer claims it.
    EXPECT_EQ(m_events, (Events{"layer began#2"}));
}

}  // namespace
