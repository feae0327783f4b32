/*
 * Passes touches to delegates in ascending priority: targeted handlers first, one touch at a time,
 * then standard handlers with the set that was not swallowed. A targeted handler hears the later
 * phases only of touches it claimed at Began. While m_dispatching is set the handler lists keep
 * their length: additions wait in m_pending, removals set a flag, and flushPending applies both
 * once the outermost dispatch ends. Delegates that are also Ref objects are retained from add
 * until they leave. Back key presses go through a separate list.
 */
#include "engine/TouchDispatcher.h"

#include <algorithm>

namespace engine {

Ref* TouchDispatcher::Handler::ref() const {
    // Null when the delegate does not derive from Ref. Such a delegate is not retained, so its
    // owner must remove it before destroying it.
    return targeted ? dynamic_cast<Ref*>(targeted) : dynamic_cast<Ref*>(standard);
}

TouchDispatcher::~TouchDispatcher() {
    // With the flag still set, removeAllDelegates would only mark the handlers and not release
    // them.
    m_dispatching = false;
    removeAllDelegates();
}

void TouchDispatcher::insert(Handler h) {
    auto& list = h.targeted ? m_targeted : m_standard;
    // Ascending priority; the newest of equal priority goes first.
    auto pos = std::lower_bound(list.begin(), list.end(), h.priority,
                                [](const Handler& e, int p) { return e.priority < p; });
    list.insert(pos, std::move(h));
}

void TouchDispatcher::add(Handler h) {
    // Retained before queueing, so a waiting delegate stays alive until it is inserted.
    if (Ref* r = h.ref()) r->retain();
    if (m_dispatching) {
        m_pending.push_back(std::move(h));
    } else {
        insert(std::move(h));
    }
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallows) {
    if (!delegate || isRegistered(delegate)) return;
    Handler h;
    h.targeted = delegate;
    h.priority = priority;
    h.swallows = swallows;
    add(std::move(h));
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority) {
    if (!delegate || isRegistered(delegate)) return;
    Handler h;
    h.standard = delegate;
    h.priority = priority;
    add(std::move(h));
}

void TouchDispatcher::erase(const void* delegate, bool targeted) {
    auto isFor = [&](const Handler& h) {
        return (targeted ? static_cast<const void*>(h.targeted) : static_cast<const void*>(h.standard)) == delegate;
    };
    // A delegate added during this dispatch and removed again never starts.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (!isFor(*it)) continue;
        // Fetched before the erase destroys the handler. The release comes last, since it may run
        // a destructor that calls back into this dispatcher.
        Ref* r = it->ref();
        m_pending.erase(it);
        if (r) r->release();
        return;
    }
    auto& list = targeted ? m_targeted : m_standard;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // A handler already marked is passed over, so removing a delegate twice releases it once.
        if (!isFor(*it) || it->removed) continue;
        if (m_dispatching) {
            it->removed = true;  // skipped from now on, erased after the dispatch
        } else {
            Ref* r = it->ref();
            list.erase(it);
            if (r) r->release();
        }
        return;
    }
}

void TouchDispatcher::removeDelegate(TargetedTouchDelegate* delegate) {
    if (delegate) erase(delegate, true);
}

void TouchDispatcher::removeDelegate(StandardTouchDelegate* delegate) {
    if (delegate) erase(delegate, false);
}

void TouchDispatcher::removeAllDelegates() {
    for (auto* list : {&m_targeted, &m_standard})
        for (Handler& h : *list) {
            // The reference is kept until flushPending, so a delegate is not destroyed in the
            // middle of its own callback.
            if (m_dispatching) {
                h.removed = true;
                continue;
            }
            if (Ref* r = h.ref()) r->release();
        }
    for (const Handler& h : m_pending)
        if (Ref* r = h.ref()) r->release();
    m_pending.clear();
    if (!m_dispatching) {
        m_targeted.clear();
        m_standard.clear();
    }
}

bool TouchDispatcher::isRegistered(const TargetedTouchDelegate* delegate) const {
    for (const Handler& h : m_targeted)
        if (h.targeted == delegate && !h.removed) return true;
    for (const Handler& h : m_pending)
        if (h.targeted == delegate) return true;
    return false;
}

bool TouchDispatcher::isRegistered(const StandardTouchDelegate* delegate) const {
    for (const Handler& h : m_standard)
        if (h.standard == delegate && !h.removed) return true;
    for (const Handler& h : m_pending)
        if (h.standard == delegate) return true;
    return false;
}

void TouchDispatcher::flushPending() {
    // Releases wait until both lists are settled, because a destructor run by one may add or
    // remove delegates.
    std::vector<Ref*> toRelease;
    for (auto* list : {&m_targeted, &m_standard})
        for (auto it = list->begin(); it != list->end();) {
            if (it->removed) {
                if (Ref* r = it->ref()) toRelease.push_back(r);
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    std::vector<Handler> pending;
    pending.swap(m_pending);
    // Inserted in the order they were added, so among equal priorities the last one added ends up
    // first.
    for (Handler& h : pending) insert(std::move(h));
    for (Ref* r : toRelease) r->release();
}

void TouchDispatcher::dispatch(TouchPhase phase, const TouchSet& touches) {
    if (!m_dispatch || touches.empty()) return;
    // A callback may start another dispatch. Only the outermost call applies the queued changes,
    // or the lists would shift under the loops still running.
    const bool outer = !m_dispatching;
    m_dispatching = true;

    TouchSet remaining = touches;
    for (std::size_t i = 0; i < m_targeted.size() && !remaining.empty(); ++i) {
        // A copy to iterate over, since swallowing erases from remaining inside the loop.
        const TouchSet current = remaining;
        for (Touch* touch : current) {
            Handler& h = m_targeted[i];
            // Checked for each touch, because the handler may have been removed by the callback
            // for the previous one.
            if (h.removed) break;
            bool claimed = false;
            if (phase == TouchPhase::Began) {
                claimed = h.targeted->touchBegan(touch);
                // touchBegan may have removed its own handler; a claim is then not stored.
                if (claimed && !m_targeted[i].removed) m_targeted[i].claimed.push_back(touch);
            } else {
                auto it = std::find(h.claimed.begin(), h.claimed.end(), touch);
                if (it == h.claimed.end()) continue;
                claimed = true;
                if (phase == TouchPhase::Moved) {
                    h.targeted->touchMoved(touch);
                } else {
                    // The claim is dropped before the callback, while the iterator is certain to
                    // be valid.
                    h.claimed.erase(it);
                    if (phase == TouchPhase::Ended)
                        h.targeted->touchEnded(touch);
                    else
                        h.targeted->touchCancelled(touch);
                }
            }
            // With touches A and B, a swallowing handler that claims A leaves only B for everyone
            // after it. The same holds for A's later phases, so handlers further down never see it
            // move or end.
            if (claimed && m_targeted[i].swallows) std::erase(remaining, touch);
        }
    }

    for (std::size_t i = 0; i < m_standard.size() && !remaining.empty(); ++i) {
        Handler& h = m_standard[i];
        if (h.removed) continue;
        switch (phase) {
            case TouchPhase::Began: h.standard->touchesBegan(remaining); break;
            case TouchPhase::Moved: h.standard->touchesMoved(remaining); break;
            case TouchPhase::Ended: h.standard->touchesEnded(remaining); break;
            case TouchPhase::Cancelled: h.standard->touchesCancelled(remaining); break;
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        // An ended touch is forgotten everywhere, so a new touch that reuses
        // its memory is never taken for it.
        for (Handler& h : m_targeted)
            for (Touch* t : touches) std::erase(h.claimed, t);
    }

    if (outer) {
        m_dispatching = false;
        // Runs after the flag is cleared, so additions and removals set off by the releases act on
        // the lists at once.
        flushPending();
    }
}

// Keypad delegates are held as plain pointers and not retained, so each must be removed before it
// is destroyed. Adding one twice has no effect.
void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
    if (delegate && std::find(m_delegates.begin(), m_delegates.end(), delegate) == m_delegates.end())
        m_delegates.push_back(delegate);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) { std::erase(m_delegates, delegate); }

void KeypadDispatcher::dispatchBack() {
    // Iterating a copy keeps the loop valid when a handler changes the list; delegates added
    // meanwhile first hear the next press.
    const std::vector<KeypadDelegate*> snapshot = m_delegates;
    for (KeypadDelegate* d : snapshot) {
        // A handler may remove others (a scene switch); skip those.
        if (std::find(m_delegates.begin(), m_delegates.end(), d) == m_delegates.end()) continue;
        d->keyBackClicked();
    }
}

}  // namespace engine
