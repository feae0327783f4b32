/*
 * Converts points between a y-down view measured in pixels and a y-up design space, scaling each
 * axis separately by frame size over design size.
 */
#include "engine/View.h"

namespace engine {

void View::setFrameSize(float widthPx, float heightPx) {
    // A zero or negative frame would make every conversion divide by zero.
    m_frame = {widthPx > 0 ? widthPx : 1.f, heightPx > 0 ? heightPx : 1.f};
}

void View::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    // A non-positive size changes nothing, not even the policy, because both scales divide by the
    // design size.
    if (width <= 0 || height <= 0) return;
    m_design = {width, height};
    m_policy = policy;
}

float View::scaleX() const { return m_frame.width / m_design.width; }
float View::scaleY() const { return m_frame.height / m_design.height; }

Vec2 View::viewToDesign(Vec2 viewPx) const {
    return {viewPx.x / scaleX(), m_design.height - viewPx.y / scaleY()};
}

Vec2 View::designToView(Vec2 design) const {
    return {design.x * scaleX(), (m_design.height - design.y) * scaleY()};
}

AffineTransform View::designToFrameTransform() const {
    // Same mapping as designToView(): in a 1024 px high frame, design y = 0 lands on 1024 and the
    // design's top edge on 0.
    return {scaleX(), 0.f, 0.f, -scaleY(), 0.f, m_frame.height};
}

}  // namespace engine
