#pragma once
// Base classes of actions. An action is started on its target when it is run
// (taking its start values then) and stepped every following frame with the
// frame's time until it is done or stopped.
//
// Interval actions keep their elapsed time in double precision and reach
// their end value on the frame where the elapsed time covers the duration
// (within kTimeEpsilon, so 60 steps of 1/60 s end a 1 s action on frame 60).

#include "engine/Ref.h"

namespace engine {

class Node;

/// Tolerance when comparing accumulated time against a duration, in seconds.
inline constexpr double kTimeEpsilon = 1e-6;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// Binds the action to its target and takes start values.
    virtual void startWithTarget(Node* target);
    /// Called once when the action is removed, finished or not.
    virtual void stop();
    [[nodiscard]] virtual bool isDone() const { return true; }
    /// Advances by dt seconds.
    virtual void step(float dt) { (void)dt; }
    /// Applies progress t in 0..1 (eased actions may pass values outside).
    virtual void update(float t) { (void)t; }
    /// A fresh, unstarted copy (autoreleased).
    [[nodiscard]] virtual Action* clone() const = 0;

    [[nodiscard]] Node* getTarget() const { return m_target; }
    [[nodiscard]] Node* getOriginalTarget() const { return m_originalTarget; }
    void setTarget(Node* target) { m_target = target; }
    [[nodiscard]] int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;  // not retained: the action belongs to the node
    Node* m_originalTarget = nullptr;
    int m_tag = kInvalidTag;
};

/// An action with a known duration (possibly 0).
class FiniteTimeAction : public Action {
public:
    [[nodiscard]] float getDuration() const { return m_duration; }
    void setDuration(float d) { m_duration = d; }
    /// The reverse action, or nullptr when the action has none.
    [[nodiscard]] virtual FiniteTimeAction* reverse() const { return nullptr; }
    [[nodiscard]] FiniteTimeAction* clone() const override = 0;

protected:
    float m_duration = 0.f;
};

/// Runs over its duration; update() receives elapsed / duration clamped to 1.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    [[nodiscard]] bool isDone() const override;
    void step(float dt) override;
    [[nodiscard]] double getElapsed() const { return m_elapsed; }
    /// Containers (repeat-forever) move leftover time into a restarted child.
    void setElapsed(double elapsed) { m_elapsed = elapsed; }
    [[nodiscard]] ActionInterval* clone() const override = 0;

protected:
    /// Sets the duration (negative: 0) and starts the clock at 0; it cannot fail.
    void initWithDuration(float duration);
    double m_elapsed = 0.0;
};

/// Happens at once: done after its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    [[nodiscard]] bool isDone() const override { return m_done; }
    void step(float dt) override;
    [[nodiscard]] ActionInstant* clone() const override = 0;

protected:
    bool m_done = false;
};

}  // namespace engine
