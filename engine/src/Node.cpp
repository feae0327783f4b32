/*
 * Keeps a tree of nodes, runs them through entering and leaving the stage, turns position, scale,
 * rotation and anchor into transforms, and draws the tree depth first. A parent holds one
 * reference to each child, while m_parent is a bare back pointer that is cleared on removal.
 * Timers and actions live in the director's scheduler and action manager: entering resumes them,
 * exiting pauses them and cleanup drops them. Drawing relies on m_children staying sorted by z, so
 * insertions go through a sorted search.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NodeGrid.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"

namespace engine {

Node* Node::create() { return autoreleased(new Node()); }

Node::Node() = default;

Node::~Node() {
    // Pause marks are kept by address; a later object at this address must
    // not inherit them.
    Director::instance().scheduler().resumeTarget(this);
    Director::instance().actionManager().resumeTarget(this);
    if (m_grid) m_grid->release();
    for (Node* child : m_children) {
        // A child that is also retained elsewhere outlives this node, so its back pointer is
        // cleared before the release.
        child->m_parent = nullptr;
        child->release();
    }
}

void Node::setPosition(Vec2 p) { m_position = p; }

void Node::setAnchorPoint(Vec2 anchor) { m_anchor = anchor; }

Vec2 Node::getAnchorPointInPoints() const {
    // The anchor is a fraction of the size: {0.5, 0.5} on 200 x 100 gives the point (100, 50).
    return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
}

void Node::setContentSize(Size size) { m_contentSize = size; }

// --- tree -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->m_z : 0, child ? child->m_tag : kInvalidTag); }

void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->m_tag : kInvalidTag); }

void Node::addChild(Node* child, int z, int tag) {
    // Null and the node itself are ignored without a log line.
    if (!child || child == this) return;
    if (child->m_parent) {
        log("Node: child already has a parent; ignored");
        return;
    }
    child->retain();
    child->m_z = z;
    child->m_tag = tag;
    child->m_parent = this;
    // Keep children sorted by z, equal z in arrival order: a newcomer goes
    // after every child of its z.
    auto pos = std::upper_bound(m_children.begin(), m_children.end(), z,
                                [](int zz, const Node* n) { return zz < n->m_z; });
    // Inserting z 1 into children with z 0, 1, 1, 2 puts the newcomer at index 3, after both
    // existing ones.
    m_children.insert(pos, child);
    // A running parent brings the child on stage at once; otherwise the child waits for the
    // parent's own onEnter.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : m_children)
        if (c->m_tag == tag) return c;
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // A node that is not a child here is left alone, so no reference is released that this parent
    // does not hold.
    if (it == m_children.end()) return;
    // The child exits and is cleaned up while m_parent is still set, so its handlers can still
    // reach the parent.
    if (m_running) child->onExit();
    if (cleanup) child->cleanup();
    // The running state may have changed the vector (a child removing
    // siblings in onExit); look it up again.
    it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
    child->m_parent = nullptr;
    // Comes last because it may destroy the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<Node*> children;
    // Taking the list first means a handler that removes a sibling finds nothing to remove, so the
    // loop gives each child exactly one release.
    children.swap(m_children);
    for (Node* c : children) {
        if (m_running) c->onExit();
        if (cleanup) c->cleanup();
        c->m_parent = nullptr;
        c->release();
    }
}

void Node::reorderChild(Node* child, int z) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // The child is neither released nor sent through exit and enter; its reference carries over to
    // the new slot.
    m_children.erase(it);
    child->m_z = z;
    // A reordered child counts as the newest of its z.
    auto pos = std::upper_bound(m_children.begin(), m_children.end(), z,
                                [](int zz, const Node* n) { return zz < n->m_z; });
    m_children.insert(pos, child);
}

// --- lifecycle --------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child added by one of their handlers is entered by
    // addChild. It is not in the copied list below, so it does not enter twice.
    m_running = true;
    resumeSchedulerAndActions();
    const std::vector<Node*> children = m_children;
    for (Node* c : children) {
        c->retain();
        // An earlier sibling's handler may have moved this child out of the node, in which case it
        // is skipped.
        if (c->m_parent == this) c->onEnter();
        c->release();
    }
}

void Node::onEnterTransitionDidFinish() {
    const std::vector<Node*> children = m_children;
    for (Node* c : children)
        if (c->m_parent == this) c->onEnterTransitionDidFinish();
}

void Node::onExit() {
    const std::vector<Node*> children = m_children;
    // Children leave in the reverse of the order they entered, and before this node pauses its own
    // timers and actions.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Node* c = *it;
        c->retain();
        if (c->m_parent == this) c->onExit();
        c->release();
    }
    pauseSchedulerAndActions();
    m_running = false;
}

void Node::cleanup() {
    // Unlike the pause in onExit, this removes the work, so entering again does not bring it back.
    stopAllActions();
    unscheduleAllSelectors();
    const std::vector<Node*> children = m_children;
    for (Node* c : children) c->cleanup();
}

// --- geometry -----------------------------------------------------------------

AffineTransform Node::nodeToParentTransform() const {
    const Vec2 ap = getAnchorPointInPoints();
    float x = m_position.x;
    float y = m_position.y;
    // Adding the anchor offset here cancels its subtraction below when scale is 1 and rotation 0,
    // so m_position then places the lower left corner. Scaling and rotation still pivot on the
    // anchor.
    if (m_ignoreAnchor) {
        x += ap.x;
        y += ap.y;
    }
    float cs = 1.f, sn = 0.f;
    if (m_rotation != 0.f) {
        const double rad = double(m_rotation) * std::numbers::pi / 180.0;
        cs = float(std::cos(rad));
        sn = float(std::sin(rad));
    }
    // Clockwise on screen with y up: x' = x cos + y sin, y' = -x sin + y cos.
    AffineTransform t{cs * m_scaleX, -sn * m_scaleX, sn * m_scaleY, cs * m_scaleY, x, y};
    // Shifts the result so that the anchor lands on (x, y). With size 100 x 100, anchor 0.5, scale
    // 2 and position (10, 20), tx is 10 - 100 = -90 and ty is 20 - 100 = -80; the centre (50, 50)
    // then maps to (10, 20).
    t.tx -= t.a * ap.x + t.c * ap.y;
    t.ty -= t.b * ap.x + t.d * ap.y;
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Walks from the nearest parent to the root, applying each parent's transform after those
    // already gathered.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform().after(t);
    return t;
}

Rect Node::boundingBox() const {
    // The result is in the parent's coordinates, not the world's.
    return nodeToParentTransform().applyToRect({0, 0, m_contentSize.width, m_contentSize.height});
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

// --- actions ----------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The last argument reports that the node is off stage; onEnter later resumes its actions.
    Director::instance().actionManager().addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() { Director::instance().actionManager().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { Director::instance().actionManager().removeAction(action); }

void Node::stopActionByTag(int tag) { Director::instance().actionManager().removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
    return Director::instance().actionManager().getActionByTag(tag, const_cast<Node*>(this));
}

unsigned int Node::numberOfRunningActions() const {
    return Director::instance().actionManager().numberOfRunningActionsInTarget(this);
}

// --- timers -------------------------------------------------------------------------

void Node::schedule(TimerFn fn, float interval, unsigned int repeat, float delay) {
    if (!fn) return;
    // As with actions, a timer set before the node enters the stage is resumed by onEnter.
    Director::instance().scheduler().schedule(this, fn, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(TimerFn fn, float delay) { schedule(fn, 0.f, 0, delay); }

void Node::unschedule(TimerFn fn) { Director::instance().scheduler().unschedule(this, fn); }

void Node::unscheduleAllSelectors() { Director::instance().scheduler().unscheduleAllForTarget(this); }

void Node::scheduleUpdate(int priority) { Director::instance().scheduler().scheduleUpdate(this, priority, !m_running); }

void Node::unscheduleUpdate() { Director::instance().scheduler().unscheduleUpdate(this); }

void Node::pauseSchedulerAndActions() {
    Director::instance().scheduler().pauseTarget(this);
    Director::instance().actionManager().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    Director::instance().scheduler().resumeTarget(this);
    Director::instance().actionManager().resumeTarget(this);
}

// --- drawing ------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    // Hiding a node hides its whole subtree, since the children are visited only from here.
    if (!m_visible) return;
    // When the grid reports true, the normal drawing below is skipped; on false the node draws as
    // if it had no grid.
    if (m_grid && m_grid->visitThrough(*this, renderer, parentTransform)) return;
    const AffineTransform t = parentTransform.after(nodeToParentTransform());
    std::size_t i = 0;
    // Children are kept sorted by z: negatives draw below our own content.
    for (; i < m_children.size() && m_children[i]->m_z < 0; ++i) m_children[i]->visit(renderer, t);
    draw(renderer, t);
    // Continues from the index where the first loop stopped. With z -1, 0 and 3, one child is
    // drawn below the node's own content and two above it.
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, t);
}

void Node::setGrid(NodeGrid* grid) {
    if (grid == m_grid) return;
    // The new grid is retained before the old one is released, in case the old one holds the last
    // other reference to it. Null just detaches the current grid.
    if (grid) grid->retain();
    if (m_grid) m_grid->release();
    m_grid = grid;
}

}  // namespace engine
