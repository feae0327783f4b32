#pragma once
// Named notifications delivered at once to every observer of that name. The
// Director owns one (Director::notificationCenter()); it posts
// "event_come_to_foreground" when the drawing surface is re-created.
//
// Targets are not retained: an observer removes itself (removeAllObservers)
// before it dies. Observers added while a notification is being posted hear
// the next one, not this one; observers removed while it is posted are not
// called any more, even later in the same post.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class NotificationCenter {
public:
    /// Called with the object given to postNotification (may be null).
    using Handler = std::function<void(Ref* object)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Calls `fn` for every notification called `name` until removed. A second
    /// registration of the same (target, name) is ignored. A null target or an
    /// empty handler is logged and ignored.
    void addObserver(Ref* target, Handler fn, const std::string& name);
    /// Stops (target, name); nothing when it is not registered.
    void removeObserver(const Ref* target, const std::string& name);
    /// Stops every observation of `target`. Returns how many were removed.
    std::size_t removeAllObservers(const Ref* target);
    /// Calls every observer of `name`, oldest first, with `object`.
    void postNotification(const std::string& name, Ref* object = nullptr);

    [[nodiscard]] bool isObserving(const Ref* target, const std::string& name) const;
    /// Number of registered observations.
    [[nodiscard]] std::size_t observerCount() const { return m_observers.size(); }

private:
    struct Observer {
        const Ref* target = nullptr;
        std::string name;
        Handler fn;
        bool removed = false;
    };
    // Shared so that a post keeps the entries it is walking alive, handler
    // included, even when an observer removes itself from inside its handler.
    std::vector<std::shared_ptr<Observer>> m_observers;
};

}  // namespace engine
