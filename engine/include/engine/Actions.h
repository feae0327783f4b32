#pragma once
// The concrete actions: timed changes of a node's position, scale, rotation,
// opacity and tint; delays; the containers that order other actions
// (sequence, spawn, repeat, repeat-forever); and the instant actions (show,
// hide, place, remove, call a function).
//
// Every action is made by a static create() that returns an autoreleased
// object (nullptr, with a log line, when the arguments cannot make one), is
// run with Node::runAction and takes its start values from the node at that
// moment. Durations are seconds; negative or NaN durations count as 0, and a
// zero-length action completes on its first step. Interval actions land
// exactly on their end value when their time is up; easings may drive them
// with progress outside 0..1, which they follow (overshoot) without harm.
//
// Containers keep their children retained. A child object belongs to one
// container: putting the same object into two running containers, or twice
// into one, is not supported (clone() it instead).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

// --- moves ------------------------------------------------------------------

/// Moves the node to an absolute position (points, parent space).
class MoveTo : public ActionInterval {
public:
    /// Over `duration` seconds to `position`.
    [[nodiscard]] static MoveTo* create(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] MoveTo* clone() const override;

protected:
    MoveTo() = default;
    Vec2 m_start;
    Vec2 m_end;
};

/// Moves the node by an offset (points). Relative: when something else moves
/// the node at the same time (another move-by or jump-by in a spawn, game
/// code), the two movements add up.
class MoveBy : public ActionInterval {
public:
    /// Over `duration` seconds by `delta`.
    [[nodiscard]] static MoveBy* create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] MoveBy* clone() const override;
    /// Moves back by -delta.
    [[nodiscard]] MoveBy* reverse() const override;

protected:
    MoveBy() = default;
    Vec2 m_delta;
    Vec2 m_start;
    Vec2 m_previous;  // where this action last put the node
};

/// Hops to an absolute position along `jumps` arcs of `height` points.
class JumpTo : public ActionInterval {
public:
    /// Over `duration` seconds to `position`; negative `jumps` count as 0.
    [[nodiscard]] static JumpTo* create(float duration, Vec2 position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] JumpTo* clone() const override;

protected:
    JumpTo() = default;
    Vec2 m_end;
    Vec2 m_start;
    float m_height = 0.f;
    int m_jumps = 0;
};

/// Hops by an offset along `jumps` arcs of `height` points above the straight
/// line. Relative, adding up with other movements like MoveBy.
class JumpBy : public ActionInterval {
public:
    /// Over `duration` seconds by `delta`; negative `jumps` count as 0.
    [[nodiscard]] static JumpBy* create(float duration, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] JumpBy* clone() const override;
    /// Hops back by -delta with the same arcs.
    [[nodiscard]] JumpBy* reverse() const override;

protected:
    JumpBy() = default;
    Vec2 m_delta;
    float m_height = 0.f;
    int m_jumps = 0;
    Vec2 m_start;
    Vec2 m_previous;
};

// --- scale and rotation -------------------------------------------------------

/// Scales the node to absolute factors.
class ScaleTo : public ActionInterval {
public:
    /// Over `duration` seconds to a uniform `scale`.
    [[nodiscard]] static ScaleTo* create(float duration, float scale);
    /// Over `duration` seconds to `scaleX` and `scaleY`.
    [[nodiscard]] static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] ScaleTo* clone() const override;

protected:
    ScaleTo() = default;
    float m_endX = 1.f, m_endY = 1.f;
    float m_startX = 1.f, m_startY = 1.f;
};

/// Multiplies the node's scale by factors (its scale at start times them).
class ScaleBy : public ActionInterval {
public:
    /// Over `duration` seconds by a uniform `factor`.
    [[nodiscard]] static ScaleBy* create(float duration, float factor);
    /// Over `duration` seconds by `factorX` and `factorY`.
    [[nodiscard]] static ScaleBy* create(float duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] ScaleBy* clone() const override;
    /// Scales by the inverse factors; nullptr when a factor is 0.
    [[nodiscard]] ScaleBy* reverse() const override;

protected:
    ScaleBy() = default;
    float m_factorX = 1.f, m_factorY = 1.f;
    float m_startX = 1.f, m_startY = 1.f;
};

/// Turns the node to an absolute angle (degrees, clockwise) the shorter way
/// round: 350 to 10 turns +20. The rotation reads exactly `degrees` at the
/// end; on the way it may read outside 0..360 (350 to 10 runs -10 .. 10).
class RotateTo : public ActionInterval {
public:
    /// Over `duration` seconds to `degrees`.
    [[nodiscard]] static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] RotateTo* clone() const override;

protected:
    RotateTo() = default;
    float m_end = 0.f;
    float m_start = 0.f;
};

/// Adds an angle (degrees, clockwise) to the node's rotation, any size (720
/// turns twice).
class RotateBy : public ActionInterval {
public:
    /// Over `duration` seconds by `degrees`.
    [[nodiscard]] static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] RotateBy* clone() const override;
    /// Turns back by -degrees.
    [[nodiscard]] RotateBy* reverse() const override;

protected:
    RotateBy() = default;
    float m_angle = 0.f;
    float m_start = 0.f;
};

// --- opacity and tint ---------------------------------------------------------

/// Changes the node's opacity (0..255) from its value at start to a target.
class FadeTo : public ActionInterval {
public:
    /// Over `duration` seconds to `opacity`, clamped to 0..255 and truncated
    /// to a whole value.
    [[nodiscard]] static FadeTo* create(float duration, float opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] FadeTo* clone() const override;

protected:
    FadeTo() = default;
    float m_from = 255.f;
    float m_to = 255.f;
};

/// Fades from fully transparent to opaque: always 0 -> 255, whatever the
/// opacity at start, so a freshly made (opaque) sprite still fades in.
class FadeIn : public FadeTo {
public:
    /// Over `duration` seconds.
    [[nodiscard]] static FadeIn* create(float duration);
    void startWithTarget(Node* target) override;
    [[nodiscard]] FadeIn* clone() const override;
    /// A FadeOut of the same duration.
    [[nodiscard]] FiniteTimeAction* reverse() const override;

protected:
    FadeIn() = default;
};

/// Fades from opaque to fully transparent: always 255 -> 0.
class FadeOut : public FadeTo {
public:
    /// Over `duration` seconds.
    [[nodiscard]] static FadeOut* create(float duration);
    void startWithTarget(Node* target) override;
    [[nodiscard]] FadeOut* clone() const override;
    /// A FadeIn of the same duration.
    [[nodiscard]] FiniteTimeAction* reverse() const override;

protected:
    FadeOut() = default;
};

/// Changes the node's tint from its colour at start to a target colour.
class TintTo : public ActionInterval {
public:
    /// Over `duration` seconds to (r, g, b), each clamped to 0..255.
    [[nodiscard]] static TintTo* create(float duration, int r, int g, int b);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] TintTo* clone() const override;

protected:
    TintTo() = default;
    Color3B m_to;
    Color3B m_from;
};

/// Adds (dr, dg, db) to the node's tint; channels stay within 0..255.
class TintBy : public ActionInterval {
public:
    /// Over `duration` seconds; deltas may be negative.
    [[nodiscard]] static TintBy* create(float duration, int dr, int dg, int db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] TintBy* clone() const override;
    /// Tints back by the negated deltas.
    [[nodiscard]] TintBy* reverse() const override;

protected:
    TintBy() = default;
    int m_dr = 0, m_dg = 0, m_db = 0;
    Color3B m_from;
};

/// Waits; changes nothing. Pads sequences.
class DelayTime : public ActionInterval {
public:
    /// Waits `duration` seconds.
    [[nodiscard]] static DelayTime* create(float duration);
    [[nodiscard]] DelayTime* clone() const override;
    /// Another delay of the same length.
    [[nodiscard]] DelayTime* reverse() const override;

protected:
    DelayTime() = default;
};

// --- containers ---------------------------------------------------------------

/// Runs its actions one after the other; lasts the sum of their durations.
///
/// Time is carried across the joins: a frame that ends one part finishes it
/// exactly (its end value) and gives the rest of the frame to the next, so
/// later parts start on time however the frames fall. Instant parts happen
/// at their place in the order, once per run, on the frame that reaches them
/// (a call-function between two moves fires exactly once, on the frame where
/// the first move ends). Each part takes its start values when it is reached.
class Sequence : public ActionInterval {
public:
    /// The actions in order; nullptr entries are skipped with a log line.
    /// nullptr when no action is left.
    [[nodiscard]] static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    [[nodiscard]] static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    [[nodiscard]] static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    [[nodiscard]] Sequence* clone() const override;
    /// Each part reversed, in reverse order; nullptr if a part has no reverse.
    [[nodiscard]] Sequence* reverse() const override;
    /// Number of parts.
    [[nodiscard]] std::size_t getActionCount() const { return m_parts.size(); }

protected:
    Sequence() = default;
    [[nodiscard]] bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

private:
    enum class PartState : std::uint8_t { Idle, Running, Finished };
    struct Part {
        RefPtr<FiniteTimeAction> action;
        double start = 0.0;     // seconds from the sequence's start
        double duration = 0.0;  // 0: happens at once
        PartState state = PartState::Idle;
    };
    void seek(double time);

    std::vector<Part> m_parts;
    double m_total = 0.0;
    std::size_t m_current = 0;  // the part the last seek ended in
};

/// Runs its actions together; lasts as long as the longest, shorter ones
/// holding their end value until then. Instant parts happen on the first step.
class Spawn : public ActionInterval {
public:
    /// The actions; nullptr entries are skipped with a log line. nullptr when
    /// no action is left.
    [[nodiscard]] static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    [[nodiscard]] static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    [[nodiscard]] static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    [[nodiscard]] Spawn* clone() const override;
    /// Each part reversed; nullptr if a part has no reverse.
    [[nodiscard]] Spawn* reverse() const override;
    [[nodiscard]] std::size_t getActionCount() const { return m_parts.size(); }

protected:
    Spawn() = default;
    [[nodiscard]] bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

private:
    struct Part {
        RefPtr<FiniteTimeAction> action;
        double duration = 0.0;
        bool fired = false;  // instant parts: done for this run
    };
    void seek(double time);

    std::vector<Part> m_parts;
    double m_total = 0.0;
};

/// Runs an action `times` times in a row (restarting it each round, so a
/// relative action goes on from where the last round ended); lasts times x
/// its duration, with the same carried time as a sequence.
class Repeat : public ActionInterval {
public:
    /// nullptr when `action` is null. 0 times completes at once doing nothing.
    [[nodiscard]] static Repeat* create(FiniteTimeAction* action, unsigned int times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    [[nodiscard]] Repeat* clone() const override;
    /// The reversed action repeated as often; nullptr without a reverse.
    [[nodiscard]] Repeat* reverse() const override;
    [[nodiscard]] FiniteTimeAction* getInnerAction() const { return m_inner.get(); }
    [[nodiscard]] unsigned int getTimes() const { return m_times; }

protected:
    Repeat() = default;

private:
    void seek(double time);

    RefPtr<FiniteTimeAction> m_inner;
    unsigned int m_times = 1;
    double m_total = 0.0;
    unsigned int m_round = 0;  // rounds closed so far in this run
    bool m_innerRunning = false;
};

/// Restarts an interval action every time it ends, without end. The time a
/// frame overshoots the end of a round goes into the next round, so the
/// rounds stay on the clock (a 0.25 s move stepped in 0.1 s frames has done
/// exactly four rounds at 1 s). Never done: stop it, or let node cleanup stop
/// it. Meant to run on a node directly, not inside other containers.
class RepeatForever : public ActionInterval {
public:
    /// Most rounds one step may run; a frame longer than this many rounds of
    /// a very short action drops the rest of its time.
    static constexpr int kMaxRoundsPerStep = 10000;

    /// nullptr when `action` is null.
    [[nodiscard]] static RepeatForever* create(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    [[nodiscard]] bool isDone() const override { return false; }
    void step(float dt) override;
    void update(float t) override;
    [[nodiscard]] RepeatForever* clone() const override;
    /// Repeats the reversed action; nullptr without a reverse.
    [[nodiscard]] RepeatForever* reverse() const override;
    [[nodiscard]] ActionInterval* getInnerAction() const { return m_inner.get(); }

protected:
    RepeatForever() = default;

private:
    RefPtr<ActionInterval> m_inner;
};

// --- instant actions ------------------------------------------------------------

/// Makes the node visible.
class Show : public ActionInstant {
public:
    [[nodiscard]] static Show* create();
    void update(float t) override;
    [[nodiscard]] Show* clone() const override;
    /// A Hide.
    [[nodiscard]] FiniteTimeAction* reverse() const override;

protected:
    Show() = default;
};

/// Makes the node invisible.
class Hide : public ActionInstant {
public:
    [[nodiscard]] static Hide* create();
    void update(float t) override;
    [[nodiscard]] Hide* clone() const override;
    /// A Show.
    [[nodiscard]] FiniteTimeAction* reverse() const override;

protected:
    Hide() = default;
};

/// Flips the node's visibility.
class ToggleVisibility : public ActionInstant {
public:
    [[nodiscard]] static ToggleVisibility* create();
    void update(float t) override;
    [[nodiscard]] ToggleVisibility* clone() const override;
    /// Another toggle.
    [[nodiscard]] ToggleVisibility* reverse() const override;

protected:
    ToggleVisibility() = default;
};

/// Puts the node at a position (points, parent space).
class Place : public ActionInstant {
public:
    [[nodiscard]] static Place* create(Vec2 position);
    void update(float t) override;
    [[nodiscard]] Place* clone() const override;

protected:
    Place() = default;
    Vec2 m_position;
};

/// Removes the node from its parent, with cleanup (its actions and timers
/// stop, this one included). Put it last in a sequence.
class RemoveSelf : public ActionInstant {
public:
    [[nodiscard]] static RemoveSelf* create();
    void update(float t) override;
    [[nodiscard]] RemoveSelf* clone() const override;

protected:
    RemoveSelf() = default;
};

/// Calls a function when it happens.
///
/// The callback's target object is retained for as long as the action exists,
/// so a callback never reaches a freed object. When the target is the node
/// the action runs on (a scene calling itself back, the usual case) this is a
/// loop node -> action manager -> action -> node that lasts only while the
/// action does: it ends when the action finishes, is stopped, or the node is
/// cleaned up (removing a node or replacing a scene cleans up). Do not keep a
/// call-function on yourself in a member of your own: that loop never ends.
class CallFunc : public ActionInstant {
public:
    /// For engine and kit internals; the function owns what it captures.
    using Function = std::function<void()>;

    /// Calls (target->*fn)(). nullptr when target or fn is null.
    [[nodiscard]] static CallFunc* create(Ref* target, CallFn fn);
    /// Calls fn(). nullptr when fn is empty.
    [[nodiscard]] static CallFunc* create(Function fn);

    void update(float t) override;
    [[nodiscard]] CallFunc* clone() const override;
    /// The same call (a call has no opposite; a reversed sequence keeps it).
    [[nodiscard]] CallFunc* reverse() const override;
    /// The retained callback target (nullptr for the function form).
    [[nodiscard]] Ref* getCallTarget() const { return m_callTarget.get(); }

protected:
    CallFunc() = default;
    /// Runs the callback; subclasses pass their extra arguments.
    virtual void execute();

    RefPtr<Ref> m_callTarget;

private:
    CallFn m_fn = nullptr;
    Function m_function;
};

/// Calls (target->*fn)(node) with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    /// nullptr when target or fn is null.
    [[nodiscard]] static CallFuncN* create(Ref* target, CallNodeFn fn);
    [[nodiscard]] CallFuncN* clone() const override;
    [[nodiscard]] CallFuncN* reverse() const override;

protected:
    CallFuncN() = default;
    void execute() override;

private:
    CallNodeFn m_nodeFn = nullptr;
};

/// Calls (target->*fn)(node, data) with the node the action runs on and a
/// pointer that is passed through untouched (not owned, not retained).
class CallFuncND : public CallFunc {
public:
    /// nullptr when target or fn is null.
    [[nodiscard]] static CallFuncND* create(Ref* target, CallNodeDataFn fn, void* data);
    [[nodiscard]] CallFuncND* clone() const override;
    [[nodiscard]] CallFuncND* reverse() const override;

protected:
    CallFuncND() = default;
    void execute() override;

private:
    CallNodeDataFn m_dataFn = nullptr;
    void* m_data = nullptr;
};

/// Calls (target->*fn)(object). The object is retained with the action, like
/// the target; it may be null.
class CallFuncO : public CallFunc {
public:
    /// nullptr when target or fn is null.
    [[nodiscard]] static CallFuncO* create(Ref* target, CallObjectFn fn, Ref* object);
    [[nodiscard]] CallFuncO* clone() const override;
    [[nodiscard]] CallFuncO* reverse() const override;
    [[nodiscard]] Ref* getObject() const { return m_object.get(); }

protected:
    CallFuncO() = default;
    void execute() override;

private:
    CallObjectFn m_objectFn = nullptr;
    RefPtr<Ref> m_object;
};

}  // namespace engine
