#pragma once
// Bounce easing (BounceOut) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBounceOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBounceOut* applyEaseBounceOut(engine::ActionInterval* action) {
        return engine::EaseBounceOut::create(action);
    }
};

}  // namespace tavolin
