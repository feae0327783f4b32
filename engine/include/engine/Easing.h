#pragma once
// Easings: wrappers that run an interval action over the same duration but
// bend its progress through a curve (the classic Penner set: power, back,
// elastic, bounce). Every curve starts at exactly 0 and ends at exactly 1, so
// the inner action still lands on its end value; in between, back and
// elastic curves leave 0..1 (overshoot) and the inner action follows.
//
// The inner action is retained by the easing and is started, stepped and
// stopped through it; it must not also run on its own.

#include "engine/Action.h"
#include "engine/Ref.h"

namespace engine {

/// Base of the easings: lasts as long as its inner action and passes it the
/// eased progress.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    [[nodiscard]] ActionInterval* getInnerAction() const { return m_inner.get(); }

    /// The curve: progress 0..1 in, eased progress out.
    [[nodiscard]] virtual float ease(float t) const = 0;

protected:
    ActionEase() = default;
    /// False (with a log line) when `action` is null.
    [[nodiscard]] bool initWithAction(ActionInterval* action);
    /// The inner action's reverse (autoreleased) when that is an interval
    /// action, else nullptr: what every easing's reverse() wraps.
    [[nodiscard]] ActionInterval* reversedInner() const;

    RefPtr<ActionInterval> m_inner;
};

// --- power curves -------------------------------------------------------------
// Rates at or below 0 make no curve; they are logged and run as 1 (linear).

/// Base of the power curves: holds the rate.
class EaseRate : public ActionEase {
public:
    [[nodiscard]] float getRate() const { return m_rate; }

protected:
    EaseRate() = default;
    /// False (with a log line) when `action` is null; the rate is checked only then.
    [[nodiscard]] bool initWithAction(ActionInterval* action, float rate);
    float m_rate = 1.f;
};

/// Slow start: t^rate.
class EaseIn : public EaseRate {
public:
    /// `rate` usually 2..3.
    [[nodiscard]] static EaseIn* create(ActionInterval* action, float rate);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseIn* clone() const override;
    /// EaseIn of the reversed action with rate 1 / rate.
    [[nodiscard]] EaseIn* reverse() const override;

protected:
    EaseIn() = default;
};

/// Slow end: t^(1 / rate).
class EaseOut : public EaseRate {
public:
    [[nodiscard]] static EaseOut* create(ActionInterval* action, float rate);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseOut* clone() const override;
    /// EaseOut of the reversed action with rate 1 / rate.
    [[nodiscard]] EaseOut* reverse() const override;

protected:
    EaseOut() = default;
};

/// Slow start and end: the in curve over the first half, mirrored over the
/// second.
class EaseInOut : public EaseRate {
public:
    [[nodiscard]] static EaseInOut* create(ActionInterval* action, float rate);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseInOut* clone() const override;
    /// EaseInOut of the reversed action, same rate.
    [[nodiscard]] EaseInOut* reverse() const override;

protected:
    EaseInOut() = default;
};

// --- back: pulls back before going (in) or overshoots before settling (out) ---

/// Overshoot of the back curves (about 10 % beyond the end).
inline constexpr float kBackOvershoot = 1.70158f;
/// The in-out curve scales the overshoot so each half overshoots as much.
inline constexpr float kBackInOutOvershootScale = 1.525f;

class EaseBackIn : public ActionEase {
public:
    [[nodiscard]] static EaseBackIn* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBackIn* clone() const override;
    /// EaseBackOut of the reversed action.
    [[nodiscard]] ActionEase* reverse() const override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase {
public:
    [[nodiscard]] static EaseBackOut* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBackOut* clone() const override;
    /// EaseBackIn of the reversed action.
    [[nodiscard]] ActionEase* reverse() const override;

protected:
    EaseBackOut() = default;
};

class EaseBackInOut : public ActionEase {
public:
    [[nodiscard]] static EaseBackInOut* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBackInOut* clone() const override;
    /// EaseBackInOut of the reversed action.
    [[nodiscard]] EaseBackInOut* reverse() const override;

protected:
    EaseBackInOut() = default;
};

// --- elastic: a spring that rings around the start (in) or the end (out) -------

/// Default oscillation period of the elastic curves, as a fraction of the
/// action's duration.
inline constexpr float kElasticDefaultPeriod = 0.3f;

/// Base of the elastic curves: holds the period. Periods at or below 0 are
/// logged and replaced by the default.
class EaseElastic : public ActionEase {
public:
    [[nodiscard]] float getPeriod() const { return m_period; }

protected:
    EaseElastic() = default;
    [[nodiscard]] bool initWithAction(ActionInterval* action, float period);
    float m_period = kElasticDefaultPeriod;
};

class EaseElasticIn : public EaseElastic {
public:
    [[nodiscard]] static EaseElasticIn* create(ActionInterval* action, float period = kElasticDefaultPeriod);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseElasticIn* clone() const override;
    /// EaseElasticOut of the reversed action, same period.
    [[nodiscard]] EaseElastic* reverse() const override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic {
public:
    [[nodiscard]] static EaseElasticOut* create(ActionInterval* action, float period = kElasticDefaultPeriod);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseElasticOut* clone() const override;
    /// EaseElasticIn of the reversed action, same period.
    [[nodiscard]] EaseElastic* reverse() const override;

protected:
    EaseElasticOut() = default;
};

class EaseElasticInOut : public EaseElastic {
public:
    [[nodiscard]] static EaseElasticInOut* create(ActionInterval* action, float period = kElasticDefaultPeriod);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseElasticInOut* clone() const override;
    /// EaseElasticInOut of the reversed action, same period.
    [[nodiscard]] EaseElasticInOut* reverse() const override;

protected:
    EaseElasticInOut() = default;
};

// --- bounce: lands and bounces at the end (out) or at the start (in) -----------

/// Base of the bounce curves; `bounce(t)` is the out curve they are made of.
class EaseBounce : public ActionEase {
public:
    /// The bouncing-ball curve: 0 at 0, four landings, 1 at 1.
    [[nodiscard]] static float bounce(float t);

protected:
    EaseBounce() = default;
};

class EaseBounceIn : public EaseBounce {
public:
    [[nodiscard]] static EaseBounceIn* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBounceIn* clone() const override;
    /// EaseBounceOut of the reversed action.
    [[nodiscard]] EaseBounce* reverse() const override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public EaseBounce {
public:
    [[nodiscard]] static EaseBounceOut* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBounceOut* clone() const override;
    /// EaseBounceIn of the reversed action.
    [[nodiscard]] EaseBounce* reverse() const override;

protected:
    EaseBounceOut() = default;
};

class EaseBounceInOut : public EaseBounce {
public:
    [[nodiscard]] static EaseBounceInOut* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] EaseBounceInOut* clone() const override;
    /// EaseBounceInOut of the reversed action.
    [[nodiscard]] EaseBounceInOut* reverse() const override;

protected:
    EaseBounceInOut() = default;
};

}  // namespace engine
