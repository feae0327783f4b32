#pragma once
// Routes touches. Targeted (single-touch) handlers go first, in ascending
// priority; among equal priorities the one registered later goes first. A
// handler gets moves and ends only for touches whose began it claimed; a
// swallowing handler that claims a touch hides it from every handler after
// it for the touch's whole life. Standard handlers then get what is left,
// as sets, in the same priority order. Handlers added or removed during a
// dispatch take effect after it (a removed one gets nothing more).

#include <vector>

#include "engine/Touch.h"

namespace engine {

class TouchDispatcher {
public:
    TouchDispatcher() = default;
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;
    ~TouchDispatcher();

    /// Delegates that are Ref objects are retained while registered.
    void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallows);
    void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
    void removeDelegate(TargetedTouchDelegate* delegate);
    void removeDelegate(StandardTouchDelegate* delegate);
    void removeAllDelegates();
    [[nodiscard]] bool isRegistered(const TargetedTouchDelegate* delegate) const;
    [[nodiscard]] bool isRegistered(const StandardTouchDelegate* delegate) const;

    /// Off while a scene transition runs: touches are dropped.
    void setDispatchEvents(bool on) { m_dispatch = on; }
    [[nodiscard]] bool isDispatchEvents() const { return m_dispatch; }

    void dispatch(TouchPhase phase, const TouchSet& touches);

private:
    /// One registration: exactly one of the two delegate pointers is set.
    struct Handler {
        TargetedTouchDelegate* targeted = nullptr;
        StandardTouchDelegate* standard = nullptr;
        int priority = 0;
        bool swallows = false;
        std::vector<Touch*> claimed;
        bool removed = false;
        /// The delegate as the Ref we retained, or nullptr when it is not one.
        [[nodiscard]] Ref* ref() const;
    };
    /// Registers now, or after the dispatch when one is running.
    void add(Handler h);
    void insert(Handler h);
    void erase(const void* delegate, bool targeted);
    void flushPending();

    std::vector<Handler> m_targeted;
    std::vector<Handler> m_standard;
    std::vector<Handler> m_pending;  // added during a dispatch
    bool m_dispatching = false;
    bool m_dispatch = true;
};

/// The Back key goes to every registered delegate, oldest first.
class KeypadDispatcher {
public:
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    void removeAllDelegates() { m_delegates.clear(); }
    void dispatchBack();
    [[nodiscard]] std::size_t count() const { return m_delegates.size(); }

private:
    std::vector<KeypadDelegate*> m_delegates;
};

}  // namespace engine
