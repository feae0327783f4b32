#pragma once
// The operations every kit node helper shares (VyrImage, VyrButtonImage,
// VyrButton, VyrLayer): short apply/fetch names over one engine call each.
// The helpers are the engine objects themselves (a VyrImage is a sprite), so
// a scene may keep the result as the kit type or as the engine type.
//
// Operations that take another node or an action treat a null one as a
// no-op, so a picture that failed to load never takes the scene down.

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "kit/VyrUnits.h"

namespace tavolin {

template <class Base>
class VyrNode : public Base {
public:
    // --- position, rotation, scale, anchor (points, degrees, parent space) --------
    void applyPosition(float x, float y) { this->setPosition(x, y); }
    /// Copies another node's position; a null node changes nothing.
    void applyPosition(const engine::Node* node) {
        if (node) this->setPosition(node->getPosition());
    }
    void applyPositionX(float x) { this->setPositionX(x); }
    void applyPositionY(float y) { this->setPositionY(y); }
    [[nodiscard]] engine::Vec2 fetchPosition() const { return this->getPosition(); }
    [[nodiscard]] float fetchPositionX() const { return this->getPositionX(); }
    [[nodiscard]] float fetchPositionY() const { return this->getPositionY(); }

    /// Degrees, clockwise on screen.
    void applyRotation(float degrees) { this->setRotation(degrees); }
    [[nodiscard]] float fetchRotation() const { return this->getRotation(); }

    void applyScale(float s) { this->setScale(s); }
    void applyScaleX(float s) { this->setScaleX(s); }
    void applyScaleY(float s) { this->setScaleY(s); }
    /// The horizontal scale when the two differ.
    [[nodiscard]] float fetchScale() const { return this->getScale(); }
    [[nodiscard]] float fetchScaleX() const { return this->getScaleX(); }
    [[nodiscard]] float fetchScaleY() const { return this->getScaleY(); }

    /// Anchor as a fraction (0..1) of the content size.
    void applyAnchorPoint(float ax, float ay) { this->setAnchorPoint(engine::Vec2(ax, ay)); }
    /// Sets the engine's "place by the lower-left corner" flag to !b, as the
    /// kit always has; fetchIgnoreAnchorePoint() returns the engine flag itself.
    void applyIgnoreAnchorePoint(bool b) { this->setIgnoreAnchorPointForPosition(!b); }
    [[nodiscard]] bool fetchIgnoreAnchorePoint() const { return this->isIgnoreAnchorPointForPosition(); }

    /// Unscaled content size, points.
    [[nodiscard]] float fetchWidth() const { return this->getContentSize().width; }
    [[nodiscard]] float fetchHeight() const { return this->getContentSize().height; }

    // --- visibility, opacity, tag ----------------------------------------------------
    /// visible = !hidden.
    void applyHidden(bool hidden) { this->setVisible(!hidden); }
    /// True when the node is not visible.
    [[nodiscard]] bool fetchHidden() const { return !this->isVisible(); }
    [[nodiscard]] bool checkHidden() const { return !this->isVisible(); }

    /// Opacity 0..255 as a float, truncated to a byte (127.9 -> 127).
    void applyAlpha(float alpha) { this->setOpacity(vyr_detail::channelByte(alpha)); }
    [[nodiscard]] float fetchAlpha() const { return static_cast<float>(this->getOpacity()); }

    void applyTag(int tag) { this->setTag(tag); }
    [[nodiscard]] int fetchTag() const { return this->getTag(); }

    // --- actions and children ------------------------------------------------------
    /// Runs the action on this node now; a null action is ignored.
    void applyAction(engine::Action* action) {
        if (action) this->runAction(action);
    }
    /// Number of actions running on this node.
    [[nodiscard]] int fetchRunAction() const { return static_cast<int>(this->numberOfRunningActions()); }
    /// Adds a child (z 0); a null node or one that already has a parent is ignored.
    void addObject(engine::Node* node) {
        if (node && !node->getParent()) this->addChild(node);
    }
    /// Changes a child's z order; a null child or one that is not ours is ignored.
    void applyReorder(engine::Node* child, int z) {
        if (child && child->getParent() == this) this->reorderChild(child, z);
    }
};

}  // namespace tavolin
