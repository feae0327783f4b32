#pragma once
// The scene-graph node: transform, visibility, opacity, tint, z order, tag,
// children, lifecycle (enter / exit / cleanup), actions and timers.
//
// Transform to the parent: translate to the position, rotate (degrees,
// clockwise on screen), scale, then translate by minus the anchor point in
// points. A node that ignores its anchor for positioning is placed by its
// lower-left corner, but still pivots about the anchor.

#include <climits>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Action;
class NodeGrid;
class Renderer;
class Scene;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    [[nodiscard]] static Node* create();
    Node();
    ~Node() override;

    // --- transform -------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    [[nodiscard]] Vec2 getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    [[nodiscard]] float getPositionX() const { return m_position.x; }
    [[nodiscard]] float getPositionY() const { return m_position.y; }

    /// Anchor as a fraction (0..1) of the content size.
    virtual void setAnchorPoint(Vec2 anchor);
    [[nodiscard]] Vec2 getAnchorPoint() const { return m_anchor; }
    /// Anchor in points (anchor fraction times content size).
    [[nodiscard]] Vec2 getAnchorPointInPoints() const;

    virtual void setContentSize(Size size);
    [[nodiscard]] Size getContentSize() const { return m_contentSize; }

    void setScale(float s) { m_scaleX = m_scaleY = s; }
    void setScaleX(float s) { m_scaleX = s; }
    void setScaleY(float s) { m_scaleY = s; }
    /// Uniform scale; the horizontal one when the two differ.
    [[nodiscard]] float getScale() const { return m_scaleX; }
    [[nodiscard]] float getScaleX() const { return m_scaleX; }
    [[nodiscard]] float getScaleY() const { return m_scaleY; }

    /// Degrees; positive turns clockwise on screen.
    void setRotation(float degrees) { m_rotation = degrees; }
    [[nodiscard]] float getRotation() const { return m_rotation; }

    void setIgnoreAnchorPointForPosition(bool ignore) { m_ignoreAnchor = ignore; }
    [[nodiscard]] bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }

    // --- appearance --------------------------------------------------------
    virtual void setVisible(bool visible) { m_visible = visible; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    /// 0..255. Belongs to this node only (menus and menu items pass it on).
    virtual void setOpacity(std::uint8_t opacity) { m_opacity = opacity; }
    [[nodiscard]] std::uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(Color3B color) { m_color = color; }
    [[nodiscard]] Color3B getColor() const { return m_color; }

    // --- tree --------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    /// The first child carrying the tag, or nullptr.
    [[nodiscard]] Node* getChildByTag(int tag) const;
    [[nodiscard]] const std::vector<Node*>& getChildren() const { return m_children; }
    [[nodiscard]] std::size_t getChildrenCount() const { return m_children.size(); }
    [[nodiscard]] Node* getParent() const { return m_parent; }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void reorderChild(Node* child, int z);
    [[nodiscard]] int getZOrder() const { return m_z; }
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int getTag() const { return m_tag; }
    /// Free-form pointer for game code; not retained.
    void setUserData(void* data) { m_userData = data; }
    [[nodiscard]] void* getUserData() const { return m_userData; }

    // --- lifecycle -----------------------------------------------------------
    /// Called when the node joins the running scene; parent first, then children.
    virtual void onEnter();
    /// Called after the enter transition of a scene finished (right after onEnter
    /// when there is none).
    virtual void onEnterTransitionDidFinish();
    /// Called when the node leaves the running scene; children first.
    virtual void onExit();
    /// Stops every action and timer of this node and its subtree, for good.
    virtual void cleanup();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // --- geometry --------------------------------------------------------------
    /// Transform from this node's space into its parent's.
    [[nodiscard]] AffineTransform nodeToParentTransform() const;
    [[nodiscard]] AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    /// Transform from this node's space into the space above its topmost ancestor.
    [[nodiscard]] AffineTransform nodeToWorldTransform() const;
    [[nodiscard]] AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    /// Axis-aligned box of the content rectangle, in the parent's space.
    /// Independent of visibility and opacity.
    [[nodiscard]] Rect boundingBox() const;
    [[nodiscard]] Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    /// Node space relative to the anchor point.
    [[nodiscard]] Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;

    // --- actions -----------------------------------------------------------------
    /// Starts the action on this node now (it takes its start values now and is
    /// stepped from the next frame). Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    [[nodiscard]] Action* getActionByTag(int tag) const;
    [[nodiscard]] unsigned int numberOfRunningActions() const;

    // --- timers ----------------------------------------------------------------------
    /// Schedules `fn` on this node every `interval` seconds (0: every frame),
    /// `repeat` extra times after the first (kRepeatForever: no end), first after
    /// `delay`. Scheduling one that is already scheduled only changes its interval.
    void schedule(TimerFn fn, float interval = 0.f, unsigned int repeat = UINT_MAX, float delay = 0.f);
    void scheduleOnce(TimerFn fn, float delay);
    void unschedule(TimerFn fn);
    void unscheduleAllSelectors();
    /// Per-frame update(): calls update(dt) every frame while running.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    /// Pauses this node's timers and actions (not its children's).
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // --- drawing -----------------------------------------------------------------------
    /// Draws this node and its subtree with `parentTransform` mapping the parent's
    /// space to target pixels.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    /// Draws this node's own content with `transform` mapping its space to pixels.
    virtual void draw(Renderer& renderer, const AffineTransform& transform) {
        (void)renderer;
        (void)transform;
    }
    /// While a grid is set (by a grid effect), visit() draws this node and its
    /// subtree through it. Retained; nullptr draws the ordinary way again.
    void setGrid(NodeGrid* grid);
    [[nodiscard]] NodeGrid* getGrid() const { return m_grid; }

    /// Class name for traces and debugging ("Node", "Sprite", game classes override).
    [[nodiscard]] virtual std::string typeName() const { return "Node"; }

protected:
    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    float m_rotation = 0.f;
    bool m_ignoreAnchor = false;
    bool m_visible = true;
    std::uint8_t m_opacity = 255;
    Color3B m_color;
    int m_z = 0;
    int m_tag = kInvalidTag;
    void* m_userData = nullptr;
    std::vector<Node*> m_children;  // each retained
    Node* m_parent = nullptr;
    bool m_running = false;
    NodeGrid* m_grid = nullptr;  // retained
};

}  // namespace engine
