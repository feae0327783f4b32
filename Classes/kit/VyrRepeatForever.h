#pragma once
// Repeat-forever factory: restarts the action every time it ends, until the
// node is cleaned up or the action stopped.

#include "engine/Actions.h"

namespace tavolin {

class VyrRepeatForever {
public:
    /// nullptr when `action` is null.
    static engine::RepeatForever* applyRepeatForever(engine::ActionInterval* action) {
        return engine::RepeatForever::create(action);
    }
};

}  // namespace tavolin
