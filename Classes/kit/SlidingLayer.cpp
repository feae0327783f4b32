#include "kit/SlidingLayer.h"

#include <cmath>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"

namespace tavolin {

namespace {

// Touch priority of the layer: behind the menus, and since the layer
// registers before its children, a menu inside it (same priority) is still
// served first.
constexpr int kTouchPriority = 0;

// The springs stop when the edge is exactly half a point short of its
// target. That almost never happens with floats; what really ends a spring
// is round() once the step falls below kStopSpeed.
constexpr float kSpringStopOffset = 0.5f;

// Values of TAG_IS_TOUCH_ENABLED.
constexpr int kNoDragStep = 1;
constexpr int kVerticalDragStep = 2;

}  // namespace

int TAG_IS_TOUCH_ENABLED = kNoDragStep;
float SlideposX = 0.0f;
float SlideposY = 0.0f;

void resetSlidingLayerGlobals() {
    TAG_IS_TOUCH_ENABLED = kNoDragStep;
    SlideposX = 0.0f;
    SlideposY = 0.0f;
}

void SlidingLayer::publishTouch(engine::Vec2 location) {
    SlideposX = location.x;
    SlideposY = location.y;
}

SlidingLayer* SlidingLayer::create(SlideDirection direction, engine::Size contentSize, engine::Rect viewRect,
                                   engine::Color4B color) {
    auto* layer = new SlidingLayer();
    return engine::autoreleasedIfInit(layer, layer->initSlidingLayer(direction, contentSize, viewRect, color));
}

bool SlidingLayer::initSlidingLayer(SlideDirection newDirection, engine::Size contentSize, engine::Rect newViewRect,
                                    engine::Color4B color) {
    if (!initWithColor(color, contentSize.width, contentSize.height)) return false;

    direction = newDirection;
    setContentSize(contentSize);
    dragging = false;
    lastPosition = 0.f;
    velocity = 0.f;
    bounceState = BounceState::None;
    viewRect = newViewRect;
    childCount = 0;

    verticalPadding = viewRect.size.height * kVerticalPaddingShare;
    horizontalPadding = viewRect.size.width * kHorizontalPaddingShare;

    if (direction == SlideDirectionHorizontal)
        setPosition(viewRect.origin.x, viewRect.origin.y);
    else
        setPosition(viewRect.origin.x, viewRect.size.height - contentSize.height);

    scheduleUpdate();
    setTouchEnabled(true);
    return true;
}

void SlidingLayer::registerWithTouchDispatcher() {
    engine::Director::instance().touchDispatcher().addTargetedDelegate(this, kTouchPriority, false);
}

float SlidingLayer::round(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude > 0.f && magnitude < kStopSpeed) {
        bounceState = BounceState::None;
        return 0.f;
    }
    return value;
}

// --- touches ---------------------------------------------------------------------

bool SlidingLayer::touchBegan(engine::Touch* touch) {
    const engine::Vec2 location = touch->getLocation();
    // The accessory panel reads where every touch began, also those the
    // list does not take (a tap next to it).
    publishTouch(location);
    if (!viewRect.containsPoint(location)) return false;
    if (m_trackedTouch) {
        engine::log("SlidingLayer: a second finger is ignored while one drags the list");
        return false;
    }
    m_trackedTouch = touch;
    lastTouch = location;
    TAG_IS_TOUCH_ENABLED = kNoDragStep;
    return true;
}

void SlidingLayer::touchMoved(engine::Touch* touch) {
    const engine::Vec2 location = touch->getLocation();
    if (!dragging) {
        // Measure the release speed from where this drag started, not from
        // wherever an earlier drag left lastPosition: a quick flick of one
        // move would otherwise throw the list by hundreds of points.
        lastPosition = direction == SlideDirectionHorizontal ? getPositionX() : getPositionY();
    }
    dragging = true;
    if (direction == SlideDirectionHorizontal) {
        setPositionX(getPositionX() + (location.x - lastTouch.x));
    } else {
        setPositionY(getPositionY() + (location.y - lastTouch.y));
        TAG_IS_TOUCH_ENABLED = kVerticalDragStep;
    }
    // Always relative to the previous event, so the first move after a long
    // press does not jump.
    lastTouch = location;
}

void SlidingLayer::endDrag(engine::Touch* touch) {
    m_trackedTouch.reset();
    dragging = false;
    publishTouch(touch->getLocation());
    TAG_IS_TOUCH_ENABLED = kNoDragStep;
}

void SlidingLayer::touchEnded(engine::Touch* touch) { endDrag(touch); }

void SlidingLayer::touchCancelled(engine::Touch* touch) { endDrag(touch); }

void SlidingLayer::unregisterWithTouchDispatcher() {
    // The dispatcher drops the layer's touches with it (the layer leaving the
    // scene, or its touches switched off by the colour panel mid-drag): no end
    // will come for the finger, so forget it, or every later drag would be
    // refused as a second finger.
    m_trackedTouch.reset();
    dragging = false;
    engine::LayerColor::unregisterWithTouchDispatcher();
}

// --- per-frame update -------------------------------------------------------------

void SlidingLayer::chooseSpringState(engine::Vec2 pos, engine::Size size, float lowY, float highX) {
    const float rx = viewRect.origin.x;
    const float rh = viewRect.size.height;
    const float rw = viewRect.size.width;
    const float rectTop = viewRect.origin.y + rh;
    const float top = pos.y + size.height;
    const float right = pos.x + size.width;

    auto enter = [this](BounceState state) {
        bounceState = state;
        velocity = 0.f;
    };

    if (direction != SlideDirectionHorizontal) {
        // Short content rests with its top on the viewport's top; tall
        // content anywhere between its two edges meeting the viewport's.
        const bool over = size.height < rh ? top > rectTop : pos.y > lowY;
        if (over && bounceState != BounceState::Down)
            enter(BounceState::Down);
        else if (top < rectTop && bounceState != BounceState::Up)
            enter(BounceState::Up);
    } else if (size.width < rw) {
        if (pos.x < rx && bounceState != BounceState::ToLeftEdge)
            enter(BounceState::ToLeftEdge);
        else if (pos.x > rx && bounceState != BounceState::ToRightEdge)
            enter(BounceState::ToRightEdge);
    } else {
        if (pos.x > rx && bounceState != BounceState::ToLeftEdge)
            enter(BounceState::ToLeftEdge);
        else if (right < highX && bounceState != BounceState::ToRightEdge)
            enter(BounceState::ToRightEdge);
    }
}

void SlidingLayer::update(float dt) {
    (void)dt;  // speeds are per frame
    TAG_IS_TOUCH_ENABLED = kNoDragStep;
    velocity = round(velocity);

    const engine::Vec2 pos = getPosition();
    const engine::Size size = getContentSize();
    const float rx = viewRect.origin.x;
    const float ry = viewRect.origin.y;
    const float rw = viewRect.size.width;
    const float rh = viewRect.size.height;
    const float right = pos.x + size.width;
    const float top = pos.y + size.height;
    const float rectTop = ry + rh;
    const float lowY = size.height < rh ? rh - size.height : ry;
    const float highX = size.width < rw ? rw - size.width : rx + rw;
    const bool horizontal = direction == SlideDirectionHorizontal;

    if (dragging) {
        // The finger moves the layer; here we only measure its speed.
        const bool atEdge = horizontal ? (pos.x <= rx || right >= highX) : (pos.y <= lowY || top >= rectTop);
        if (atEdge) bounceState = BounceState::None;
        if (bounceState != BounceState::None) return;
        const float axis = horizontal ? pos.x : pos.y;
        velocity = (axis - lastPosition) * kReleaseShare;
        lastPosition = axis;
        return;
    }

    chooseSpringState(pos, size, lowY, highX);

    bool stop = false;
    switch (bounceState) {
        case BounceState::Down:
            if (velocity <= 0.f) velocity = (lowY - pos.y) * kSpringStep;
            stop = pos.y + kSpringStopOffset == lowY;
            break;
        case BounceState::Up:
            if (velocity >= 0.f) velocity = (rectTop - top) * kSpringStep;
            stop = top + kSpringStopOffset == rectTop;
            break;
        case BounceState::ToLeftEdge:
            if (velocity <= 0.f) velocity = (rx - pos.x) * kSpringStep;
            stop = pos.x + kSpringStopOffset == rx;
            break;
        case BounceState::ToRightEdge:
            if (velocity >= 0.f) velocity = (highX - right) * kSpringStep;
            stop = right + kSpringStopOffset == highX;
            break;
        case BounceState::None:
            velocity *= kFriction;
            break;
    }
    if (stop) {
        velocity = 0.f;
        bounceState = BounceState::None;
        return;
    }
    if (horizontal)
        setPositionX(pos.x + velocity);
    else
        setPositionY(pos.y + velocity);
}

// --- children ------------------------------------------------------------------------

void SlidingLayer::addChildWithSize(engine::Node* child, engine::Size size, Alignment alignment) {
    if (!child) {
        engine::log("SlidingLayer: addChildWithSize without a child; ignored");
        return;
    }
    if (child->getParent()) {
        engine::log("SlidingLayer: addChildWithSize with a child that already has a parent; ignored");
        return;
    }
    bounceState = BounceState::None;

    float stacked = 0.f;  // heights of the children this layer stacked so far
    for (int tag = 0; tag < childCount; ++tag)
        if (engine::Node* earlier = getChildByTag(tag)) stacked += earlier->getContentSize().height;

    const float needed = 2.f * verticalPadding + size.height + stacked;
    const engine::Size old = getContentSize();
    if (old.height < needed) {
        setContentSize({old.width, needed});
        const float grow = needed - old.height;
        for (engine::Node* existing : getChildren())
            existing->setPosition(existing->getPositionX(), existing->getPositionY() + grow);
    }

    const engine::Size content = getContentSize();
    float above = 0.f;
    for (engine::Node* existing : getChildren()) above += existing->getContentSize().height;
    const float y = content.height - verticalPadding - size.height * 0.5f - above;

    switch (alignment) {
        case AlignmentCenter:
            child->setAnchorPoint({0.5f, 0.5f});
            child->setPosition(content.width * 0.5f, y);
            break;
        case AlignmentLeft:
            child->setAnchorPoint({0.f, 0.5f});
            child->setPosition(horizontalPadding, y);
            break;
        case AlignmentRight:
            child->setAnchorPoint({1.f, 0.5f});
            child->setPosition(content.width - horizontalPadding, y);
            break;
        case AlignmentTop:
            child->setAnchorPoint({0.5f, 1.f});
            child->setPosition(content.width * 0.5f, y);
            break;
        case AlignmentBottom:
            child->setAnchorPoint({0.5f, 0.f});
            child->setPosition(content.width * 0.5f, y);
            break;
        default:
            break;  // an unknown alignment leaves the child where it is
    }

    addChild(child, 0, childCount);
    ++childCount;

    setPositionY(viewRect.size.height - content.height);
}

}  // namespace tavolin
