#pragma once
// VyrTimer: timers on a node, calling one of the node's own member functions
// (`VyrTimer::VyrScheduleOnce(this, &Hair_Spa::showNext, 2.f)`). Timers die
// with the node: a scene that is replaced never fires a timer again.
//
// A null node is ignored; so is a function of a class the node is not (the
// call could only land on the wrong object), with a log line.

#include <climits>
#include <typeinfo>

#include "engine/Log.h"
#include "engine/Node.h"
#include "kit/VyrCallbacks.h"

namespace tavolin {

class VyrTimer {
public:
    /// Repeat count meaning "without end".
    static constexpr unsigned int kRepeatForever = UINT_MAX;

    /// Every frame.
    template <class U>
    static void VyrSchedule(engine::Node* node, void (U::*fn)(float)) {
        if (checked<U>(node, "VyrSchedule")) schedule(node, engine::timerFn(fn), 0.f, kRepeatForever, 0.f);
    }
    /// Every `interval` seconds (0: every frame). Scheduling it again only
    /// changes the interval.
    template <class U>
    static void VyrSchedule(engine::Node* node, void (U::*fn)(float), float interval) {
        if (checked<U>(node, "VyrSchedule")) schedule(node, engine::timerFn(fn), interval, kRepeatForever, 0.f);
    }
    /// `repeat` more times after the first, the first after `delay` seconds.
    template <class U>
    static void VyrSchedule(engine::Node* node, void (U::*fn)(float), float interval, unsigned int repeat,
                            float delay) {
        if (checked<U>(node, "VyrSchedule")) schedule(node, engine::timerFn(fn), interval, repeat, delay);
    }
    /// Once, after `delay` seconds.
    template <class U>
    static void VyrScheduleOnce(engine::Node* node, void (U::*fn)(float), float delay) {
        if (checked<U>(node, "VyrScheduleOnce")) scheduleOnce(node, engine::timerFn(fn), delay);
    }
    template <class U>
    static void VyrUnschedule(engine::Node* node, void (U::*fn)(float)) {
        if (node) node->unschedule(engine::timerFn(fn));
    }
    static void VyrUnscheduleAllSelectors(engine::Node* node);

    /// The node's per-frame update(dt).
    static void VyrScheduleUpdate(engine::Node* node);
    static void VyrUnscheduleUpdate(engine::Node* node);
    /// Calls the node's update once with dt seconds.
    static void VyrUpdate(engine::Node* node, float dt);

    /// Pauses / resumes the node's timers and actions (not its children's).
    static void VyrPauseSchedulerAndActions(engine::Node* node);
    static void VyrResumeSchedulerAndActions(engine::Node* node);

private:
    template <class U>
    [[nodiscard]] static bool checked(engine::Node* node, const char* what) {
        static_assert(std::is_base_of_v<engine::Ref, U>, "a timer calls a member function of a Ref");
        if (!node) {
            engine::log("VyrTimer::%s: no node, nothing scheduled", what);
            return false;
        }
        if (!dynamic_cast<U*>(static_cast<engine::Ref*>(node))) {
            engine::log("VyrTimer::%s: the node is not a %s, nothing scheduled", what, typeid(U).name());
            return false;
        }
        return true;
    }
    static void schedule(engine::Node* node, engine::TimerFn fn, float interval, unsigned int repeat, float delay);
    static void scheduleOnce(engine::Node* node, engine::TimerFn fn, float delay);
};

}  // namespace tavolin
