/*
 * Shows part of a sprite in proportion to a percentage, either as a rectangle (bar) or as a sweep
 * around a midpoint (radial), and supplies the actions that animate that percentage. The shape is
 * worked out in a unit square with y pointing up. draw() then scales it to the node's size and,
 * through texel(), to texture pixels. The sprite is never drawn itself: it lends its texture,
 * flips, colour, opacity and blend mode. The actions reach the timer only through setPercentage(),
 * so its clamping covers them too.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace engine {

// --- constants ---------------------------------------------------------------------------

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
/// Directions and distances below this (unit-square units) count as zero.
constexpr float kEpsilon = 1e-6f;

// --- internal functions ------------------------------------------------------------------

Vec2 clampUnit(Vec2 v) { return {std::clamp(v.x, 0.f, 1.f), std::clamp(v.y, 0.f, 1.f)}; }

/// Where the ray from `m` at `phi` radians clockwise from straight up leaves
/// the unit square (m inside or on its edge).
Vec2 rayExit(Vec2 m, float phi) {
    // Sine goes to x and cosine to y because the angle starts at straight up and runs clockwise: a
    // quarter turn gives (1, 0), pointing right.
    const Vec2 dir(std::sin(phi), std::cos(phi));
    // The nearest edge in the ray's direction wins. From (0.5, 0.5) straight up only the top edge
    // counts, t is 0.5 and the exit is (0.5, 1). A near-zero component is skipped, which avoids
    // dividing by it, and the final clamp absorbs rounding.
    float t = std::numeric_limits<float>::max();
    if (dir.x > kEpsilon) t = std::min(t, (1.f - m.x) / dir.x);
    if (dir.x < -kEpsilon) t = std::min(t, -m.x / dir.x);
    if (dir.y > kEpsilon) t = std::min(t, (1.f - m.y) / dir.y);
    if (dir.y < -kEpsilon) t = std::min(t, -m.y / dir.y);
    return clampUnit(m + dir * t);
}

/// Texture pixel for a unit-square point of the sprite (y up), honouring flips.
Vec2 texel(const Sprite& sprite, Vec2 unit) {
    const Rect& r = sprite.getTextureRect();
    const float u = sprite.isFlipX() ? 1.f - unit.x : unit.x;
    // Texture rows run downwards while the unit square runs upwards, so the unflipped case is the
    // one that inverts y.
    const float v = sprite.isFlipY() ? unit.y : 1.f - unit.y;
    return {r.origin.x + u * r.size.width, r.origin.y + v * r.size.height};
}

// A null target gives null silently; a target of another type gives null and one log entry.
// Callers must test the result.
ProgressTimer* asProgressTimer(Node* target) {
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    if (target && !timer) logOnce("progress-target", "ProgressTimer: progress action run on a node that is not a progress timer");
    return timer;
}

}  // namespace

// --- ProgressTimer -----------------------------------------------------------------------

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    return autoreleasedIfInit(p, p->initWithSprite(sprite));
}

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer() {
    if (m_sprite) m_sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

// Retains the new sprite before letting go of the old one. The content size is taken over here,
// and a null sprite shrinks it to zero, which makes draw() return early.
void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == m_sprite) return;
    if (sprite) sprite->retain();
    if (m_sprite) m_sprite->release();
    m_sprite = sprite;
    setContentSize(m_sprite ? m_sprite->getContentSize() : Size());
}

Sprite* ProgressTimer::getSprite() const { return m_sprite; }

void ProgressTimer::setPercentage(float percent) {
    // NaN has to be turned away first, since std::clamp would hand it back unchanged.
    if (std::isnan(percent)) return;
    m_percentage = std::clamp(percent, kMinPercentage, kMaxPercentage);
}

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    if (std::isnan(midpoint.x) || std::isnan(midpoint.y)) return;
    m_midpoint = clampUnit(midpoint);
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    if (std::isnan(rate.x) || std::isnan(rate.y)) return;
    m_barChangeRate = clampUnit(rate);
}

void ProgressTimer::setOpacity(std::uint8_t opacity) {
    Node::setOpacity(opacity);
    // draw() reads the opacity from the sprite, not from this node, so the value must be passed
    // on; setColor() does the same for the colour.
    if (m_sprite) m_sprite->setOpacity(opacity);
}

void ProgressTimer::setColor(Color3B color) {
    Node::setColor(color);
    if (m_sprite) m_sprite->setColor(color);
}

Rect ProgressTimer::visibleBarRect() const {
    const float fraction = m_percentage / kMaxPercentage;
    // Reversed bars grow from the mirrored midpoint; axes that do not change
    // are full whatever the midpoint says.
    const Vec2 m = m_reverse ? Vec2(1.f - m_midpoint.x, 1.f - m_midpoint.y) : m_midpoint;
    // The rate says how much of an axis depends on the percentage: 0 keeps it full, 1 makes it
    // follow entirely. With fraction 0.25, rate (1, 0) and midpoint x 0.5, w is 0.25, h is 1 and
    // the left edge is 0.5 * 0.75 = 0.375, so the bar grows evenly from the middle.
    const float w = 1.f - m_barChangeRate.x * (1.f - fraction);
    const float h = 1.f - m_barChangeRate.y * (1.f - fraction);
    return {m.x * (1.f - w), m.y * (1.f - h), w, h};
}

// Returns the midpoint, the exit point straight up, the square's corners passed by the sweep, and
// the exit point of the end ray, in that order. For fraction 0.25 around the centre that is (0.5,
// 0.5), (0.5, 1), (1, 1), (1, 0.5). A zero percentage gives an empty list.
std::vector<Vec2> ProgressTimer::visibleRadialPolygon() const {
    const float fraction = m_percentage / kMaxPercentage;
    if (fraction <= 0.f) return {};
    // A counter-clockwise sweep is a clockwise one in the mirrored square.
    const Vec2 m = m_reverse ? Vec2(1.f - m_midpoint.x, m_midpoint.y) : m_midpoint;
    const float sweep = fraction * kTwoPi;

    std::vector<Vec2> poly{m, rayExit(m, 0.f)};
    struct Corner {
        float phi;
        Vec2 at;
    };
    std::vector<Corner> corners;
    for (const Vec2 c : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        const Vec2 v = c - m;
        // A corner at the midpoint has no direction, so it gets no angle.
        if (v.length() < kEpsilon) continue;  // the midpoint sits on this corner
        // The arguments are swapped from the usual (y, x) to match the clockwise-from-up angle of
        // rayExit(). Seen from the centre, corner (0, 1) gives -pi/4, which the next step turns
        // into 7/4 pi so that it sorts last.
        float phi = std::atan2(v.x, v.y);  // clockwise from up
        if (phi < 0.f) phi += kTwoPi;
        corners.push_back({phi, c});
    }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.phi < b.phi; });
    // A corner straight up from the midpoint has angle 0 and is already in the list as the first
    // exit point, hence the lower bound.
    for (const Corner& c : corners)
        if (c.phi > kEpsilon && c.phi < sweep - kEpsilon) poly.push_back(c.at);  // a corner on the end ray is the end point
    poly.push_back(rayExit(m, sweep));

    // Mirrors the points back to the real square; the midpoint returns to its original place along
    // with the rest.
    if (m_reverse)
        for (Vec2& p : poly) p.x = 1.f - p.x;
    return poly;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!m_sprite || !m_sprite->getTexture() || m_percentage <= 0.f) return;
    const Texture2D& texture = *m_sprite->getTexture();
    const Size size = getContentSize();
    if (size.width <= 0.f || size.height <= 0.f) return;

    if (m_type == ProgressTimerType::Bar) {
        const Rect unit = visibleBarRect();
        if (unit.size.width <= 0.f || unit.size.height <= 0.f) return;
        // The source region is the unit rectangle's image in texture pixels;
        // two opposite corners give it whatever the flips are.
        const Vec2 a = texel(*m_sprite, {unit.minX(), unit.maxY()});
        const Vec2 b = texel(*m_sprite, {unit.maxX(), unit.minY()});
        QuadCommand quad;
        quad.texture = &texture;
        quad.source = Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        quad.size = Size(unit.size.width * size.width, unit.size.height * size.height);
        // Shifts the quad's origin to the lower left corner of the visible part: on a node 100
        // wide, a left edge of 0.375 becomes 37.5.
        quad.toTarget = transform.after(AffineTransform::translation(unit.minX() * size.width, unit.minY() * size.height));
        // The minimum and absolute values above drop the orientation of the source region, so the
        // flips have to travel separately.
        quad.flipX = m_sprite->isFlipX();
        quad.flipY = m_sprite->isFlipY();
        quad.color = m_sprite->getColor();
        quad.opacity = m_sprite->getOpacity();
        quad.blend = m_sprite->getBlendFunc();
        renderer.drawQuad(quad);
        return;
    }

    const std::vector<Vec2> poly = visibleRadialPolygon();
    if (poly.size() < 3) return;
    auto vertex = [&](Vec2 unit) {
        return TexturedVertex{transform.apply({unit.x * size.width, unit.y * size.height}), texel(*m_sprite, unit)};
    };
    std::vector<TexturedVertex> triangles;
    triangles.reserve((poly.size() - 2) * 3);
    // Builds a triangle fan around the midpoint. This covers the shape exactly because the square
    // is convex, so every edge point can be reached from the midpoint in a straight line. Four
    // points give two triangles.
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
        triangles.push_back(vertex(poly[0]));
        triangles.push_back(vertex(poly[i]));
        triangles.push_back(vertex(poly[i + 1]));
    }
    renderer.drawTriangles(texture, triangles, m_sprite->getColor(), m_sprite->getOpacity(), m_sprite->getBlendFunc());
}

// --- actions -------------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(duration);
    a->m_to = percent;
    a->autorelease();
    return a;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The starting value is read when the action starts, not when it is created, so the animation
    // continues from whatever the timer shows then.
    if (const ProgressTimer* timer = asProgressTimer(target)) m_from = timer->getPercentage();
}

void ProgressTo::update(float t) {
    // Linear blend: from 20 to 80 at t = 0.5 sets 50.
    if (ProgressTimer* timer = asProgressTimer(m_target)) timer->setPercentage(m_from + (m_to - m_from) * t);
}

// The start value is not copied, since startWithTarget() reads it afresh.
ProgressTo* ProgressTo::clone() const { return create(m_duration, m_to); }

ProgressFromTo* ProgressFromTo::create(float duration, float from, float to) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(duration);
    a->m_from = from;
    a->m_to = to;
    a->autorelease();
    return a;
}

void ProgressFromTo::update(float t) {
    if (ProgressTimer* timer = asProgressTimer(m_target)) timer->setPercentage(m_from + (m_to - m_from) * t);
}

ProgressFromTo* ProgressFromTo::clone() const { return create(m_duration, m_from, m_to); }

// Swapping the two ends is enough because both are fixed at creation.
ProgressFromTo* ProgressFromTo::reverse() const { return create(m_duration, m_to, m_from); }

}  // namespace engine
