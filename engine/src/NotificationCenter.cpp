/*
 * Delivers named notifications at once, in the order the observers were added. Each observer is a
 * shared record, and a post walks its own copy of the matching ones, so handlers may add or remove
 * observers meanwhile. The removed flag connects the two: whoever drops a record sets it, and a
 * running post then skips that record.
 */
#include "engine/NotificationCenter.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"

namespace engine {

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    // A post that is still walking its copy must not call anything more.
    for (auto& observer : m_observers) observer->removed = true;
}

void NotificationCenter::addObserver(Ref* target, Handler fn, const std::string& name) {
    if (!target || !fn) {
        log("NotificationCenter: ignored an observer of \"%s\" without %s", name.c_str(),
            target ? "a handler" : "a target");
        return;
    }
    // One target has one handler per name; a second registration is ignored and the first handler
    // stays.
    if (isObserving(target, name)) return;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->fn = std::move(fn);
    m_observers.push_back(std::move(observer));
}

void NotificationCenter::removeObserver(const Ref* target, const std::string& name) {
    const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                 [&](const auto& o) { return o->target == target && o->name == name; });
    if (it == m_observers.end()) return;
    (*it)->removed = true;
    m_observers.erase(it);
}

std::size_t NotificationCenter::removeAllObservers(const Ref* target) {
    // The stable partition preserves the calling order of the observers that remain.
    const auto first = std::stable_partition(m_observers.begin(), m_observers.end(),
                                             [&](const auto& o) { return o->target != target; });
    const auto removed = static_cast<std::size_t>(m_observers.end() - first);
    for (auto it = first; it != m_observers.end(); ++it) (*it)->removed = true;
    m_observers.erase(first, m_observers.end());
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // The shared pointers keep a record and its handler alive even if the handler removes itself
    // while running. An observer added during the post first hears the next one.
    std::vector<std::shared_ptr<Observer>> hearing;
    for (const auto& o : m_observers)
        if (o->name == name) hearing.push_back(o);
    for (const auto& o : hearing)
        if (!o->removed) o->fn(object);
}

bool NotificationCenter::isObserving(const Ref* target, const std::string& name) const {
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const auto& o) { return o->target == target && o->name == name; });
}

}  // namespace engine
