#pragma once
// Back easing (BackIn, overshoot 1.70158) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBackIn {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBackIn* applyAction(engine::ActionInterval* action) {
        return engine::EaseBackIn::create(action);
    }
};

}  // namespace tavolin
