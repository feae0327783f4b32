/*
 * Bends the progress of an inner interval action, so that it starts slowly, overshoots, swings or
 * bounces while its total time stays the same. The base class forwards start, stop and update to
 * the inner action, and each subclass supplies the curve in ease, which maps progress 0..1 to a
 * new progress. Cloning or reversing builds a new wrapper around a cloned or reversed inner
 * action. Reversing swaps an in curve for its out curve, except in the power curves, which invert
 * the rate, and in the symmetric in-out curves, which stay as they are.
 */
#include "engine/Easing.h"

#include <cmath>
#include <numbers>

#include "engine/Log.h"

namespace engine {

// --- constants ----------------------------------------------------------------

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
/// The elastic envelope: 2^(10 (t - 1)) is about 1/1000 at t = 0.
constexpr float kElasticDecay = 10.f;
/// The bouncing-ball curve: landings at 1/2.75, 2/2.75, 2.5/2.75 and 1, each
/// bounce a parabola of the same curvature.
constexpr float kBounceSpan = 2.75f;
// This is 2.75 squared, so the first parabola reaches exactly 1 at t = 1/2.75.
constexpr float kBounceCurvature = 7.5625f;

// --- internal functions -------------------------------------------------------------

/// t^rate that keeps its sign, so a curve fed an overshooting progress (an
/// easing inside another) stays defined instead of turning NaN.
float signedPow(float t, float rate) { return t < 0.f ? -std::pow(-t, rate) : std::pow(t, rate); }

// Zero, negative, infinite and NaN rates become 1, the straight line. The curves take 1 / rate, so
// zero must not get through.
float validRate(float rate) {
    if (rate > 0.f && std::isfinite(rate)) return rate;
    log("Easing: rate %g makes no curve; using 1", double(rate));
    return 1.f;
}

float elasticIn(float t, float period) {
    // A quarter period of shift puts the sine at its extreme at t = 1: -1 * sin(-pi/2) = 1. At t =
    // 0 a small remainder is left, about -0.0005 with period 0.3, which is why update pins the
    // ends.
    const float s = period / 4.f;
    t -= 1.f;
    return -std::pow(2.f, kElasticDecay * t) * std::sin((t - s) * kTwoPi / period);
}

// The in curve turned around: elasticOut(t) = 1 - elasticIn(1 - t). It starts at sin(-pi/2) + 1 =
// 0 and swings around 1 with shrinking amplitude.
float elasticOut(float t, float period) {
    const float s = period / 4.f;
    return std::pow(2.f, -kElasticDecay * t) * std::sin((t - s) * kTwoPi / period) + 1.f;
}

// Negative until t = overshoot / (overshoot + 1), which is the pull back before the move. With
// overshoot 1.5 it gives -0.0625 at t = 0.5, crosses zero at 0.6 and ends at 1.
float backIn(float t, float overshoot) { return t * t * ((overshoot + 1.f) * t - overshoot); }

// Equals 1 - backIn(1 - t), so it shoots past the goal and returns: with overshoot 1.5 it is
// 1.0625 at t = 0.5.
float backOut(float t, float overshoot) {
    t -= 1.f;
    return t * t * ((overshoot + 1.f) * t + overshoot) + 1.f;
}

}  // namespace

// --- ActionEase ----------------------------------------------------------------------

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("Easing: an easing needs an action");
        return false;
    }
    m_inner = action;
    // The wrapper takes over the inner duration, and the inner action is then moved purely by the
    // progress passed to its update.
    initWithDuration(action->getDuration());
    return true;
}

// Gives null when the reversed action is not an interval action; the reverse methods pass that
// null on to their caller.
ActionInterval* ActionEase::reversedInner() const { return dynamic_cast<ActionInterval*>(m_inner->reverse()); }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Without a node the inner action is not started. update and stop make matching checks, so it
    // is then neither advanced nor stopped.
    if (target) m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The back and elastic curves leave the range 0..1 on their way, so an inner action must cope
    // with progress below 0 and above 1.
    if (!m_target) return;
    // Pinned ends: the closed forms are a few ulps off at 0 or 1 for some
    // curves, and the inner action must land exactly.
    m_inner->update(t == 0.f || t == 1.f ? t : ease(t));
}

// --- power curves ------------------------------------------------------------------------

bool EaseRate::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    // From here on m_rate is positive and finite, which ease and reverse rely on when they divide
    // by it.
    m_rate = validRate(rate);
    return true;
}

// The create functions here share this pattern: build the object, run its init, and let
// autoreleasedIfInit act on the result. A caller that wants to keep the action must retain it.
EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* e = new EaseIn();
    return autoreleasedIfInit(e, e->initWithAction(action, rate));
}

// With rate 2, half time gives 0.25: a slow start and a fast end. A rate below 1 does the
// opposite.
float EaseIn::ease(float t) const { return signedPow(t, m_rate); }
EaseIn* EaseIn::clone() const { return create(m_inner->clone(), m_rate); }

EaseIn* EaseIn::reverse() const {
    auto* inner = reversedInner();
    // The rate is inverted and the class kept: t^2 becomes t^0.5, about 0.71 at half time.
    // Reversing twice restores the rate.
    return inner ? create(inner, 1.f / m_rate) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* e = new EaseOut();
    return autoreleasedIfInit(e, e->initWithAction(action, rate));
}

// The root undoes EaseIn of the same rate: with rate 2, t = 0.25 gives 0.5, a fast start that
// slows down.
float EaseOut::ease(float t) const { return signedPow(t, 1.f / m_rate); }
EaseOut* EaseOut::clone() const { return create(m_inner->clone(), m_rate); }

EaseOut* EaseOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? create(inner, 1.f / m_rate) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* e = new EaseInOut();
    return autoreleasedIfInit(e, e->initWithAction(action, rate));
}

float EaseInOut::ease(float t) const {
    // Each half of the run covers half the way, and both formulas give 0.5 in the middle. With
    // rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    t *= 2.f;
    if (t < 1.f) return 0.5f * signedPow(t, m_rate);
    return 1.f - 0.5f * signedPow(2.f - t, m_rate);
}

EaseInOut* EaseInOut::clone() const { return create(m_inner->clone(), m_rate); }

EaseInOut* EaseInOut::reverse() const {
    auto* inner = reversedInner();
    // The curve is symmetric about its midpoint, so the same rate also fits the way back.
    return inner ? create(inner, m_rate) : nullptr;
}

// --- back ---------------------------------------------------------------------------------

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    auto* e = new EaseBackIn();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

float EaseBackIn::ease(float t) const { return backIn(t, kBackOvershoot); }
EaseBackIn* EaseBackIn::clone() const { return create(m_inner->clone()); }

// The out curve is the in curve seen from the end, so together with the reversed inner action it
// retraces the same path backwards.
ActionEase* EaseBackIn::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseBackOut::create(inner) : nullptr;
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    auto* e = new EaseBackOut();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

float EaseBackOut::ease(float t) const { return backOut(t, kBackOvershoot); }
EaseBackOut* EaseBackOut::clone() const { return create(m_inner->clone()); }

ActionEase* EaseBackOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseBackIn::create(inner) : nullptr;
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    auto* e = new EaseBackInOut();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

float EaseBackInOut::ease(float t) const {
    constexpr float overshoot = kBackOvershoot * kBackInOutOvershootScale;
    t *= 2.f;
    if (t < 1.f) return 0.5f * backIn(t, overshoot);
    // backOut starts at 0, so this half begins at 0.5, where the first one ended.
    return 0.5f * (backOut(t - 1.f, overshoot) + 1.f);
}

EaseBackInOut* EaseBackInOut::clone() const { return create(m_inner->clone()); }

EaseBackInOut* EaseBackInOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? create(inner) : nullptr;
}

// --- elastic ------------------------------------------------------------------------------

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    // The period is a divisor in both elastic formulas. Zero, negative, infinite and NaN values
    // fall back to the default, and creation still succeeds.
    if (period > 0.f && std::isfinite(period)) {
        m_period = period;
    } else {
        log("Easing: elastic period %g is not positive; using %g", double(period), double(kElasticDefaultPeriod));
        m_period = kElasticDefaultPeriod;
    }
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    auto* e = new EaseElasticIn();
    return autoreleasedIfInit(e, e->initWithAction(action, period));
}

float EaseElasticIn::ease(float t) const { return elasticIn(t, m_period); }
EaseElasticIn* EaseElasticIn::clone() const { return create(m_inner->clone(), m_period); }

EaseElastic* EaseElasticIn::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseElasticOut::create(inner, m_period) : nullptr;
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    auto* e = new EaseElasticOut();
    return autoreleasedIfInit(e, e->initWithAction(action, period));
}

float EaseElasticOut::ease(float t) const { return elasticOut(t, m_period); }
EaseElasticOut* EaseElasticOut::clone() const { return create(m_inner->clone(), m_period); }

EaseElastic* EaseElasticOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseElasticIn::create(inner, m_period) : nullptr;
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    auto* e = new EaseElasticInOut();
    return autoreleasedIfInit(e, e->initWithAction(action, period));
}

float EaseElasticInOut::ease(float t) const {
    // The in curve squeezed into the first half, the out curve into the second.
    t *= 2.f;
    if (t < 1.f) return 0.5f * elasticIn(t, m_period);
    // elasticIn ends at 1 and elasticOut starts at 0, so both halves meet at 0.5.
    return 0.5f * elasticOut(t - 1.f, m_period) + 0.5f;
}

EaseElasticInOut* EaseElasticInOut::clone() const { return create(m_inner->clone(), m_period); }

EaseElasticInOut* EaseElasticInOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? create(inner, m_period) : nullptr;
}

// --- bounce -------------------------------------------------------------------------------

float EaseBounce::bounce(float t) {
    // The first fall from 0 to 1. The later pieces are the same parabola moved to the middle of
    // each bounce, with the low point added so that the bounce starts and ends at 1.
    if (t < 1.f / kBounceSpan) return kBounceCurvature * t * t;
    if (t < 2.f / kBounceSpan) {
        // This bounce is 1/2.75 wide and dips to 0.75. For t = 0.5 the offset is about -0.045,
        // which gives 0.015625 + 0.75 = 0.765625.
        t -= 1.5f / kBounceSpan;
        return kBounceCurvature * t * t + 0.75f;
    }
    if (t < 2.5f / kBounceSpan) {
        t -= 2.25f / kBounceSpan;
        return kBounceCurvature * t * t + 0.9375f;
    }
    // The last and smallest bounce: at t = 1 it gives 0.015625 + 0.984375 = 1.
    t -= 2.625f / kBounceSpan;
    return kBounceCurvature * t * t + 0.984375f;
}

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    auto* e = new EaseBounceIn();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

// The out curve run backwards and upside down, so the small bounces come first: t = 0.5 gives 1 -
// 0.765625 = 0.234375.
float EaseBounceIn::ease(float t) const { return 1.f - bounce(1.f - t); }
EaseBounceIn* EaseBounceIn::clone() const { return create(m_inner->clone()); }

EaseBounce* EaseBounceIn::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseBounceOut::create(inner) : nullptr;
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    auto* e = new EaseBounceOut();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

float EaseBounceOut::ease(float t) const { return bounce(t); }
EaseBounceOut* EaseBounceOut::clone() const { return create(m_inner->clone()); }

EaseBounce* EaseBounceOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? EaseBounceIn::create(inner) : nullptr;
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    auto* e = new EaseBounceInOut();
    return autoreleasedIfInit(e, e->initWithAction(action));
}

float EaseBounceInOut::ease(float t) const {
    t *= 2.f;
    // The in curve at double speed and half height. The second half adds the out curve from 0.5
    // upwards, and the two join there because bounce(0) is 0 and bounce(1) is 1.
    if (t < 1.f) return 0.5f * (1.f - bounce(1.f - t));
    return 0.5f * bounce(t - 1.f) + 0.5f;
}

EaseBounceInOut* EaseBounceInOut::clone() const { return create(m_inner->clone()); }

EaseBounceInOut* EaseBounceInOut::reverse() const {
    auto* inner = reversedInner();
    return inner ? create(inner) : nullptr;
}

}  // namespace engine
