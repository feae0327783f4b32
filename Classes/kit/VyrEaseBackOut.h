#pragma once
// Back easing (BackOut, overshoot 1.70158) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBackOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBackOut* applyAction(engine::ActionInterval* action) {
        return engine::EaseBackOut::create(action);
    }
};

}  // namespace tavolin
