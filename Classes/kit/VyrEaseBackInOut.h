#pragma once
// Back easing (BackInOut, overshoot 1.70158) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBackInOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBackInOut* applyAction(engine::ActionInterval* action) {
        return engine::EaseBackInOut::create(action);
    }
};

}  // namespace tavolin
