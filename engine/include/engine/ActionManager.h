#pragma once
// Owns running actions, per target, and steps them once a frame. Actions run
// during a frame's stepping are first stepped in the next frame.

#include <unordered_set>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    /// Retains the action and starts it on the target now.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    [[nodiscard]] Action* getActionByTag(int tag, Node* target) const;
    [[nodiscard]] unsigned int numberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /// Steps every running, unpaused action by dt; finished ones are stopped and
    /// released.
    void update(float dt);

private:
    struct Entry {
        Action* action = nullptr;  // retained
        Node* target = nullptr;
        bool removed = false;
        bool fresh = true;
    };
    void finish(Entry& e);
    void sweep();

    std::vector<Entry> m_entries;
    std::unordered_set<Node*> m_paused;  // a freed node removes itself
    bool m_updating = false;
};

}  // namespace engine
