/*
 * Steps each running action once per update() and holds a reference to both action and target
 * until the entry is swept. Removal during an update only marks the entry, so callbacks may add or
 * remove actions without shifting the indexes in use.
 */
#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Node.h"

namespace engine {

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    action->retain();
    target->retain();
    // Entries added during an update are marked fresh and get their first step in the next one.
    m_entries.push_back({action, target, false, m_updating});
    if (paused) pauseTarget(target);
    action->startWithTarget(target);
}

void ActionManager::finish(Entry& e) {
    if (e.removed) return;
    // Mark before stopping, so a removal triggered from within stop() finds the entry already
    // finished and returns.
    e.removed = true;
    if (e.action->getTarget()) e.action->stop();
}

void ActionManager::removeAllActions() {
    for (std::size_t i = 0; i < m_entries.size(); ++i) finish(m_entries[i]);
    if (!m_updating) {
        sweep();
        m_paused.clear();
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Loop by index, since stop() may run code that adds entries and would invalidate iterators.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].target == target) finish(m_entries[i]);
    if (!m_updating) sweep();
}

void ActionManager::removeAction(Action* action) {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].action == action && !m_entries[i].removed) {
            finish(m_entries[i]);
            break;
        }
    if (!m_updating) sweep();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (!e.removed && e.target == target && e.action->getTag() == tag) {
            finish(e);
            break;
        }
    }
    if (!m_updating) sweep();
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    for (const Entry& e : m_entries)
        if (!e.removed && e.target == target && e.action->getTag() == tag) return e.action;
    return nullptr;
}

unsigned int ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<unsigned int>(
        std::count_if(m_entries.begin(), m_entries.end(), [target](const Entry& e) { return !e.removed && e.target == target; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (target) m_paused.insert(target);
}

void ActionManager::resumeTarget(Node* target) { m_paused.erase(target); }

void ActionManager::sweep() {
    std::vector<Entry> dead;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->removed) {
            dead.push_back(*it);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Release after the entries have left the list: dropping the last reference can run a
    // destructor that calls back into this manager.
    for (Entry& e : dead) {
        e.action->release();
        e.target->release();
    }
}

void ActionManager::update(float dt) {
    m_updating = true;
    const std::size_t count = m_entries.size();
    // The count is taken before the loop, so actions added by callbacks are not visited this
    // frame.
    for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (e.removed || e.fresh) continue;
        if (m_paused.count(e.target)) continue;
        // Copy the pointer now, because the reference e may dangle once step() has grown the
        // vector.
        Action* action = e.action;
        action->step(dt);
        // step() may have run callbacks that grew the vector; re-index.
        Entry& again = m_entries[i];
        if (!again.removed && action->isDone()) finish(again);
    }
    for (Entry& e : m_entries) e.fresh = false;
    m_updating = false;
    sweep();
}

}  // namespace engine
