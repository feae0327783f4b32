#pragma once
// Timers and per-frame updates. One Scheduler lives in the Director and runs
// once per frame: actions first, then per-frame updates in priority order,
// then timers in the order they were scheduled.
//
// A timer with an interval fires each time that interval has elapsed and
// carries its overshoot (a 2 s timer fires at 2, 4, 6 s); interval 0 fires
// every frame. Changes made while the scheduler runs take effect at once for
// removals (a removed timer never fires again) and from the next frame for
// additions.

#include <climits>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Node;

class Scheduler {
public:
    static constexpr unsigned int kRepeatForever = UINT_MAX;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    /// Member-function timer. `repeat` counts the extra firings after the first
    /// (kRepeatForever: no end, 0: fires once). The target is retained while
    /// scheduled. An already scheduled (target, fn) only gets the new interval.
    void schedule(Ref* target, TimerFn fn, float interval, unsigned int repeat, float delay, bool paused);
    /// Callback timer identified by (target, key), for engine and kit internals.
    void schedule(Ref* target, const std::string& key, std::function<void(float)> fn, float interval,
                  unsigned int repeat, float delay, bool paused);
    void unschedule(Ref* target, TimerFn fn);
    void unschedule(Ref* target, const std::string& key);
    [[nodiscard]] bool isScheduled(Ref* target, TimerFn fn) const;
    [[nodiscard]] bool isScheduled(Ref* target, const std::string& key) const;

    /// Calls target->update(dt) every frame; lower priority runs first.
    void scheduleUpdate(Node* target, int priority, bool paused);
    void unscheduleUpdate(Node* target);

    /// Timers and update of the target.
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    [[nodiscard]] bool isTargetPaused(Ref* target) const;

    /// A hook run at the start of every update, before anything else (the
    /// action manager hangs here).
    void setPreUpdate(std::function<void(float)> fn) { m_preUpdate = std::move(fn); }

    /// One frame's worth: pre-update, per-frame updates, timers.
    void update(float dt);

    [[nodiscard]] std::size_t timerCount() const;

private:
    struct Timer {
        Ref* target = nullptr;
        TimerFn fn = nullptr;
        std::string key;
        std::function<void(float)> callback;
        double interval = 0;
        double delay = 0;
        double elapsed = -1;  // -1: not yet stepped
        unsigned int repeat = kRepeatForever;
        unsigned int timesExecuted = 0;
        bool useDelay = false;
        bool removed = false;
        bool fresh = true;  // added during the current update, skip until the next
    };
    struct Update {
        Node* target = nullptr;
        int priority = 0;
        bool removed = false;
        bool fresh = true;
    };

    Timer* findTimer(Ref* target, TimerFn fn, const std::string& key);
    const Timer* findTimer(Ref* target, TimerFn fn, const std::string& key) const;
    /// A timer of `target` with the timing both schedule() forms share
    /// (negative interval and delay count as 0); no callback yet.
    static Timer makeTimer(Ref* target, float interval, unsigned int repeat, float delay);
    void addTimer(Timer timer, bool paused);
    void removeTimer(Timer& timer);
    void sweep();
    void fire(Timer& timer, float dt);

    std::vector<Timer*> m_timers;
    std::vector<Update> m_updates;
    std::unordered_set<Ref*> m_pausedTargets;  // a freed node removes itself
    std::function<void(float)> m_preUpdate;
    bool m_updating = false;
    bool m_updatesToPlace = false;  // updates appended during the update loop
};

}  // namespace engine
