/*
 * Creates layers through one shared path, make, which initialises, autoreleases and then attaches
 * them. A flag set there decides whether draw paints the colour.
 */
#include "kit/VyrLayer.h"

#include "engine/Director.h"

namespace tavolin {

VyrLayer* VyrLayer::make(engine::Node* parent, bool filled, engine::Color4B color, float w, float h) {
    auto* layer = new VyrLayer();
    layer->m_filled = filled;
    layer = engine::autoreleasedIfInit(layer, layer->initWithColor(color, w, h));
    // A failed init returns before the parent is touched, so no half-built layer gets attached.
    if (!layer) return nullptr;
    if (parent) parent->addChild(layer);
    return layer;
}

VyrLayer* VyrLayer::layerAdd(engine::Node* parent) {
    const engine::Size win = engine::Director::instance().getWinSize();
    // The opaque white is never painted by draw, because filled is false.
    return make(parent, false, {255, 255, 255, 255}, win.width, win.height);
}

VyrLayer* VyrLayer::layerAdd(engine::Node* parent, float r, float g, float b, float a) {
    const engine::Size win = engine::Director::instance().getWinSize();
    return layerAdd(parent, r, g, b, a, win.width, win.height);
}

VyrLayer* VyrLayer::layerAdd(engine::Node* parent, float r, float g, float b, float a, float w, float h) {
    using vyr_detail::channelByte;
    return make(parent, true, {channelByte(r), channelByte(g), channelByte(b), channelByte(a)}, w, h);
}

void VyrLayer::draw(engine::Renderer& renderer, const engine::AffineTransform& transform) {
    // Skipping the base draw is what makes a plain layer transparent.
    if (m_filled) engine::LayerColor::draw(renderer, transform);
}

}  // namespace tavolin
