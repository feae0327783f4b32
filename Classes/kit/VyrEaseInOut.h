#pragma once
// Rate easing (InOut, t to the power `rate`) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseInOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseInOut* applyEaseInOut(engine::ActionInterval* action, float rate) {
        return engine::EaseInOut::create(action, rate);
    }
};

}  // namespace tavolin
