/*
 * Provides a window-sized node that can receive touches and keys, and a variant that fills its
 * area with one colour. The enabled flags may change at any time, but the layer is registered with
 * the Director's dispatchers only between onEnter and onExit. The setters therefore act at once on
 * a running layer and otherwise just leave the flag for onEnter.
 */
#include "engine/Layer.h"

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/TouchDispatcher.h"

namespace engine {

Layer* Layer::create() {
    auto* layer = new Layer();
    return autoreleasedIfInit(layer, layer->init());
}

Layer::Layer() {
    m_ignoreAnchor = true;
    m_anchor = {0.5f, 0.5f};
}

bool Layer::init() {
    setContentSize(Director::instance().getWinSize());
    return true;
}

void Layer::registerWithTouchDispatcher() {
    auto& d = Director::instance().touchDispatcher();
    if (m_touchMode == TouchMode::OneByOne)
        d.addTargetedDelegate(this, m_touchPriority, true);
    else
        d.addStandardDelegate(this, m_touchPriority);
}

void Layer::unregisterWithTouchDispatcher() {
    // Both kinds are removed whatever m_touchMode says now, as it may have changed since
    // registering. The casts pick the overload.
    auto& d = Director::instance().touchDispatcher();
    d.removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    d.removeDelegate(static_cast<StandardTouchDelegate*>(this));
}

void Layer::setTouchEnabled(bool enabled) {
    // Without this, enabling twice on a running layer would register it twice.
    if (m_touchEnabled == enabled) return;
    m_touchEnabled = enabled;
    if (!m_running) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterWithTouchDispatcher();
}

void Layer::setKeypadEnabled(bool enabled) {
    if (m_keypadEnabled == enabled) return;
    m_keypadEnabled = enabled;
    if (!m_running) return;
    if (enabled)
        Director::instance().keypadDispatcher().addDelegate(this);
    else
        Director::instance().keypadDispatcher().removeDelegate(this);
}

void Layer::onEnter() {
    // Register before the children enter, so a child handler of the same
    // priority (registered later) is served first.
    if (m_touchEnabled) registerWithTouchDispatcher();
    if (m_keypadEnabled) Director::instance().keypadDispatcher().addDelegate(this);
    Node::onEnter();
}

void Layer::onExit() {
    // The flag is current here: a layer disabled while running was already unregistered by the
    // setter.
    if (m_touchEnabled) unregisterWithTouchDispatcher();
    if (m_keypadEnabled) Director::instance().keypadDispatcher().removeDelegate(this);
    Node::onExit();
}

LayerColor* LayerColor::create(Color4B color) {
    const Size win = Director::instance().getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(Color4B color, float width, float height) {
    auto* layer = new LayerColor();
    return autoreleasedIfInit(layer, layer->initWithColor(color, width, height));
}

bool LayerColor::initWithColor(Color4B color, float width, float height) {
    // Runs first because it sets the window's size, which the size given here must replace.
    if (!Layer::init()) return false;
    m_color = {color.r, color.g, color.b};
    m_opacity = color.a;
    setContentSize({width, height});
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform) {
    // A fully transparent fill would change nothing, so the call is saved.
    if (m_opacity == 0) return;
    renderer.fillRect(m_contentSize, transform, {m_color.r, m_color.g, m_color.b, m_opacity});
}

}  // namespace engine
