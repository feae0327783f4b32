/*
 * Calls per-frame updates and timed callbacks, and retains each target for as long as it has an
 * entry here. update() runs the pre-update hook, then the updates, then the timers. While it runs,
 * removals only mark entries, and new entries are marked fresh so that they wait for the next
 * frame. sweep() then drops the marked entries and releases their targets. Pausing belongs to the
 * target, not to an entry, and is looked up just before each call.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Node.h"

namespace engine {

Scheduler::~Scheduler() { unscheduleAll(); }

Scheduler::Timer* Scheduler::findTimer(Ref* target, TimerFn fn, const std::string& key) {
    // Target, function and key together identify a timer. Keyed timers have a null function and
    // function timers an empty key, so one search serves both kinds. Marked timers are skipped,
    // which lets a removed one be scheduled again at once.
    for (Timer* t : m_timers)
        if (!t->removed && t->target == target && t->fn == fn && t->key == key) return t;
    return nullptr;
}

const Scheduler::Timer* Scheduler::findTimer(Ref* target, TimerFn fn, const std::string& key) const {
    return const_cast<Scheduler*>(this)->findTimer(target, fn, key);
}

void Scheduler::addTimer(Timer timer, bool paused) {
    if (Timer* existing = findTimer(timer.target, timer.fn, timer.key)) {
        // Re-scheduling keeps the running timer; only its interval changes.
        existing->interval = timer.interval;
        return;
    }
    // Balanced by the release in sweep().
    timer.target->retain();
    // Timers added by an update in this frame would already be counted when the timer loop begins;
    // this flag holds them back.
    timer.fresh = m_updating;
    m_timers.push_back(new Timer(std::move(timer)));
    if (paused) pauseTarget(m_timers.back()->target);
}

Scheduler::Timer Scheduler::makeTimer(Ref* target, float interval, unsigned int repeat, float delay) {
    Timer t;
    t.target = target;
    // A negative interval becomes 0, which fires on every update().
    t.interval = std::max(0.f, interval);
    t.repeat = repeat;
    t.delay = std::max(0.f, delay);
    // A positive delay replaces the interval for the first firing only.
    t.useDelay = delay > 0.f;
    return t;
}

void Scheduler::schedule(Ref* target, TimerFn fn, float interval, unsigned int repeat, float delay, bool paused) {
    if (!target || !fn) return;
    Timer t = makeTimer(target, interval, repeat, delay);
    t.fn = fn;
    addTimer(std::move(t), paused);
}

void Scheduler::schedule(Ref* target, const std::string& key, std::function<void(float)> fn, float interval,
                         unsigned int repeat, float delay, bool paused) {
    if (!target || !fn || key.empty()) return;
    Timer t = makeTimer(target, interval, repeat, delay);
    t.key = key;
    t.callback = std::move(fn);
    addTimer(std::move(t), paused);
}

void Scheduler::removeTimer(Timer& timer) {
    if (timer.removed) return;
    timer.removed = true;
    // During update() the loop still refers to the timer, so deleting it has to wait.
    if (!m_updating) sweep();
}

void Scheduler::unschedule(Ref* target, TimerFn fn) {
    if (Timer* t = findTimer(target, fn, {})) removeTimer(*t);
}

void Scheduler::unschedule(Ref* target, const std::string& key) {
    if (Timer* t = findTimer(target, nullptr, key)) removeTimer(*t);
}

bool Scheduler::isScheduled(Ref* target, TimerFn fn) const { return findTimer(target, fn, {}) != nullptr; }

bool Scheduler::isScheduled(Ref* target, const std::string& key) const {
    return findTimer(target, nullptr, key) != nullptr;
}

void Scheduler::scheduleUpdate(Node* target, int priority, bool paused) {
    if (!target) return;
    for (Update& u : m_updates)
        if (u.target == target && !u.removed) {
            u.priority = priority;
            return;
        }
    target->retain();
    const Update u{target, priority, false, m_updating};
    if (m_updating) {
        // The update loop walks the list by index: an entry put ahead of the
        // one running would run that one again. Appended now, placed by
        // priority once the loop is over.
        m_updates.push_back(u);
        m_updatesToPlace = true;
    } else {
        // Stable by priority: equal priorities keep the order they came in.
        auto pos = std::upper_bound(m_updates.begin(), m_updates.end(), priority,
                                    [](int p, const Update& e) { return p < e.priority; });
        m_updates.insert(pos, u);
    }
    if (paused) pauseTarget(target);
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (Update& u : m_updates)
        if (u.target == target) u.removed = true;
    if (!m_updating) sweep();
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    if (!target) return;
    for (Timer* t : m_timers)
        if (t->target == target) t->removed = true;
    for (Update& u : m_updates)
        if (u.target == target) u.removed = true;
    if (!m_updating) sweep();
}

void Scheduler::unscheduleAll() {
    for (Timer* t : m_timers) t->removed = true;
    for (Update& u : m_updates) u.removed = true;
    if (!m_updating) sweep();
    // Paused marks of targets that no longer have timers are meaningless.
    if (!m_updating) m_pausedTargets.clear();
}

void Scheduler::pauseTarget(Ref* target) {
    if (target) m_pausedTargets.insert(target);
}

void Scheduler::resumeTarget(Ref* target) { m_pausedTargets.erase(target); }

bool Scheduler::isTargetPaused(Ref* target) const { return m_pausedTargets.count(target) != 0; }

// Leaves out timers that are marked but not yet swept, and does not count per-frame updates.
std::size_t Scheduler::timerCount() const {
    return static_cast<std::size_t>(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer* t) { return !t->removed; }));
}

void Scheduler::sweep() {
    std::vector<Ref*> toRelease;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if ((*it)->removed) {
            toRelease.push_back((*it)->target);
            delete *it;
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_updates.begin(); it != m_updates.end();) {
        if (it->removed) {
            toRelease.push_back(it->target);
            it = m_updates.erase(it);
        } else {
            ++it;
        }
    }
    // Releasing comes last because it may destroy a target, whose destructor could change these
    // lists while they were being walked.
    for (Ref* r : toRelease) r->release();
}

void Scheduler::fire(Timer& t, float dt) {
    if (t.callback) {
        auto cb = t.callback;  // the timer may be removed by its own callback
        cb(dt);
    } else {
        (t.target->*t.fn)(dt);
    }
}

void Scheduler::update(float dt) {
    m_updating = true;
    if (m_preUpdate) m_preUpdate(dt);

    for (std::size_t i = 0; i < m_updates.size(); ++i) {
        Update& u = m_updates[i];
        if (u.removed || u.fresh || isTargetPaused(u.target)) continue;
        // Copied out because the call may add an update and move the list's storage, leaving u
        // dangling. The target itself stays alive, as its reference is not dropped before sweep().
        Node* target = u.target;
        target->update(dt);
    }

    // Timers appended by callbacks lie beyond this count. Those within it stay valid when the list
    // grows, because it stores pointers.
    const std::size_t count = m_timers.size();
    for (std::size_t i = 0; i < count && i < m_timers.size(); ++i) {
        Timer& t = *m_timers[i];
        if (t.removed || t.fresh || isTargetPaused(t.target)) continue;
        if (t.elapsed < 0) t.elapsed = 0;
        t.elapsed += dt;
        const double due = t.useDelay ? t.delay : t.interval;
        // The small tolerance keeps rounding errors from pushing a firing into the next frame.
        if (t.elapsed + kTimeEpsilon < due) continue;
        // The callback receives the whole time waited. With an interval of 0.5 and 0.6 elapsed it
        // gets 0.6, and 0.1 is carried over. A long frame still fires only once: 0.35 against an
        // interval of 0.1 leaves 0.25, which is due again on the next update.
        const double firedAfter = t.elapsed;
        // Carry the overshoot so a periodic timer stays on time.
        t.elapsed = t.interval > 0 ? std::max(0.0, t.elapsed - due) : 0.0;
        t.useDelay = false;
        // The repeat count excludes the first firing: a repeat of 2 fires three times, when
        // timesExecuted is 0, 1 and 2.
        const bool last = t.repeat != kRepeatForever && t.timesExecuted >= t.repeat;
        ++t.timesExecuted;
        // Marked before the callback runs, so a callback that schedules itself again gets a new
        // timer instead of altering this finished one.
        if (last) t.removed = true;
        fire(t, float(firedAfter));
    }

    for (Timer* t : m_timers) t->fresh = false;
    for (Update& u : m_updates) u.fresh = false;
    if (m_updatesToPlace) {
        // Appended after everything of their priority, as an insert would put them.
        std::stable_sort(m_updates.begin(), m_updates.end(),
                         [](const Update& a, const Update& b) { return a.priority < b.priority; });
        m_updatesToPlace = false;
    }
    // Cleared before the sweep so that a target destroyed there can remove its other entries
    // immediately.
    m_updating = false;
    sweep();
}

}  // namespace engine
