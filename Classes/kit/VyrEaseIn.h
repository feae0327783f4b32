#pragma once
// Rate easing (In, t to the power `rate`) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseIn {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseIn* applyEaseIn(engine::ActionInterval* action, float rate) {
        return engine::EaseIn::create(action, rate);
    }
};

}  // namespace tavolin
