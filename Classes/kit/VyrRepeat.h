#pragma once
// Repeat factory: runs the action n times in a row.

#include "engine/Actions.h"

namespace tavolin {

class VyrRepeat {
public:
    /// nullptr when `action` is null; a negative count runs it no time at all.
    static engine::Repeat* applyRepeat(engine::FiniteTimeAction* action, int times) {
        return engine::Repeat::create(action, times > 0 ? static_cast<unsigned int>(times) : 0u);
    }
};

}  // namespace tavolin
