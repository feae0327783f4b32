/*
 * Pins down how anchor, scale and rotation turn into bounding boxes and coordinates, how siblings
 * are ordered, and in which order enter, exit and cleanup run through a tree. The geometry and
 * ordering tests use loose nodes kept alive by a RefPtr. The squeeze and lifecycle tests need a
 * running scene, because a node enters when it is added under one.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/Layer.h"

using namespace engine;

namespace {

class NodeTest : public enginetest::EngineTest {};

// Compares with a small tolerance, since the sines and cosines of a rotation leave rounding errors
// in the box.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3f);
    EXPECT_NEAR(r.minY(), y, 1e-3f);
    EXPECT_NEAR(r.size.width, w, 1e-3f);
    EXPECT_NEAR(r.size.height, h, 1e-3f);
}

struct BoxCase {
    const char* name;
    Vec2 anchor;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Rect expected;
};

// The box is the upright rectangle around the turned node. At 45 degrees its half side is (50 +
// 25) / sqrt(2), about 53.03, on both axes. With the anchor ignored and scale 2, the corner sits
// at (200, 300) but the pivot at (250, 325), which gives (150, 275, 200, 100).
TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    // A 100 x 50 node at (200, 300).
    const BoxCase cases[] = {
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, false, {150, 275, 100, 50}},
        {"corner anchor", {0, 0}, 1, 1, 0, false, {200, 300, 100, 50}},
        {"scaled about centre", {0.5f, 0.5f}, 2, 0.5f, 0, false, {100, 287.5f, 200, 25}},
        {"negative scale mirrors in place", {0.5f, 0.5f}, -1, 1, 0, false, {150, 275, 100, 50}},
        {"quarter turn swaps the sides", {0.5f, 0.5f}, 1, 1, 90, false, {175, 250, 50, 100}},
        {"ignore anchor places the corner", {0.5f, 0.5f}, 1, 1, 0, true, {200, 300, 100, 50}},
        {"ignore anchor still pivots on it", {0.5f, 0.5f}, 2, 2, 0, true, {150, 275, 200, 100}},
        {"eighth turn", {0.5f, 0.5f}, 1, 1, 45, false,
         {200 - 75 / std::sqrt(2.f), 300 - 75 / std::sqrt(2.f), 150 / std::sqrt(2.f), 150 / std::sqrt(2.f)}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> n = Node::create();
        n->setContentSize({100, 50});
        n->setPosition(200, 300);
        n->setAnchorPoint(c.anchor);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setRotation(c.rotation);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        expectRect(n->boundingBox(), c.expected.minX(), c.expected.minY(), c.expected.size.width,
                   c.expected.size.height);
    }
}

TEST_F(NodeTest, PositiveRotationTurnsClockwiseOnScreen) {
    RefPtr<Node> n = Node::create();
    n->setRotation(90);
    // With y up, a point to the right of the pivot goes below it.
    const Vec2 p = n->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, -10, 1e-4f);
}

TEST_F(NodeTest, NodeSpaceUndoesASceneSqueezedAboutItsTopEdge) {
    Scene* scene = runScene();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    // The banner squeeze: anchored at the top edge, 91% tall.
    scene->setAnchorPoint({0.5f, 1.f});
    scene->setScaleY(0.91f);
    // The top edge stays where it was.
    EXPECT_NEAR(layer->convertToWorldSpace({384, 1024}).y, 1024, 1e-3f);
    // A touch at the screen bottom maps below the grid bottom in layer space.
    const Vec2 world{100, 1024 - 0.91f * 1024};
    // The world y is 1024 - 931.84 = 92.16, the squeezed bottom edge, so undoing the scale about
    // the top must give 0.
    const Vec2 local = layer->convertToNodeSpace(world);
    EXPECT_NEAR(local.x, 100, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-2f);
    // And round trips.
    const Vec2 back = layer->convertToWorldSpace(local);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
}

TEST_F(NodeTest, ChildrenKeepZOrderThenArrival) {
    RefPtr<Node> parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    parent->addChild(a, 1);
    parent->addChild(b, -1);
    parent->addChild(c, 1);
    parent->addChild(d, 0, 42);
    // Lowest z first: b at -1, d at 0, then a before c, which share z 1 and keep their arrival
    // order.
    const std::vector<Node*> expected{b, d, a, c};
    EXPECT_EQ(parent->getChildren(), expected);
    EXPECT_EQ(parent->getChildByTag(42), d);
    // The z value stays 1, yet a moves behind c.
    parent->reorderChild(a, 1);  // re-ordering puts it last among equals
    EXPECT_EQ(parent->getChildren().back(), a);
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 3u);
}

// Writes its lifecycle calls into a shared log. The line is logged before the base call in onEnter
// and cleanup but after it in onExit. As the base call passes the event on to the children, the
// log shows parents entering first and exiting last.
struct LifecycleProbe : Node {
    // The pool takes over the reference from new, so the probe must be added to a parent before
    // the pool drains. The log is not owned and must outlive the probe.
    static LifecycleProbe* make(std::vector<std::string>* log, std::string name) {
        auto* p = new LifecycleProbe();
        p->m_log = log;
        p->m_name = std::move(name);
        p->autorelease();
        return p;
    }
    void onEnter() override {
        m_log->push_back("enter " + m_name);
        Node::onEnter();
    }
    void onExit() override {
        Node::onExit();
        m_log->push_back("exit " + m_name);
    }
    void cleanup() override {
        m_log->push_back("cleanup " + m_name);
        Node::cleanup();
    }
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

TEST_F(NodeTest, EnterRunsParentFirstAndExitChildrenFirst) {
    std::vector<std::string> events;
    Scene* scene = runScene();
    auto* parent = LifecycleProbe::make(&events, "parent");
    parent->addChild(LifecycleProbe::make(&events, "a"));
    parent->addChild(LifecycleProbe::make(&events, "b"));
    // The scene is already running, so this call triggers the enter events, for the children as
    // well.
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    // Exit runs through the whole subtree, last child first, before cleanup starts at the parent
    // and takes the children in order.
    parent->removeFromParent();
    const std::vector<std::string> expected{"enter parent", "enter a",     "enter b",   "exit b",
                                            "exit a",       "exit parent", "cleanup parent", "cleanup a",
                                            "cleanup b"};
    EXPECT_EQ(events, expected);
}

}  // namespace
