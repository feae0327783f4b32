#pragma once
// VyrLayer: the kit's layer, plain or filled with one colour. Window-sized
// unless given a size, anchor (0.5, 0.5), placed by its lower-left corner.

#include <string>

#include "engine/Layer.h"
#include "kit/VyrNode.h"

namespace tavolin {

class VyrLayer : public VyrNode<engine::LayerColor> {
public:
    /// A plain (transparent) layer added to `parent`. Autoreleased.
    static VyrLayer* layerAdd(engine::Node* parent);
    /// A window-sized layer of colour (r, g, b) and opacity a (each 0..255),
    /// added to `parent`.
    static VyrLayer* layerAdd(engine::Node* parent, float r, float g, float b, float a);
    /// The same with content size (w, h) points.
    static VyrLayer* layerAdd(engine::Node* parent, float r, float g, float b, float a, float w, float h);

    /// Content size, points.
    void applyContentSize(float w, float h) { setContentSize(engine::Size(w, h)); }
    [[nodiscard]] bool checkTouchEnabled() const { return isTouchEnabled(); }
    /// A point of the window (GL points) in this layer's node space.
    [[nodiscard]] engine::Vec2 VyrconvertToNodeSpace(engine::Vec2 point) const { return convertToNodeSpace(point); }

    /// Only a colour layer fills its rectangle.
    void draw(engine::Renderer& renderer, const engine::AffineTransform& transform) override;
    [[nodiscard]] std::string typeName() const override { return "VyrLayer"; }

private:
    static VyrLayer* make(engine::Node* parent, bool filled, engine::Color4B color, float w, float h);
    bool m_filled = false;
};

}  // namespace tavolin
