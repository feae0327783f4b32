#pragma once
// Rate easing (Out, t to the power `rate`) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseOut* applyEaseOut(engine::ActionInterval* action, float rate) {
        return engine::EaseOut::create(action, rate);
    }
};

}  // namespace tavolin
