#pragma once
// Bounce easing (BounceInOut) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBounceInOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBounceInOut* applyEaseBounceInOut(engine::ActionInterval* action) {
        return engine::EaseBounceInOut::create(action);
    }
};

}  // namespace tavolin
