#pragma once
// Bounce easing (BounceIn) around an interval action.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBounceIn {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBounceIn* applyEaseBounceIn(engine::ActionInterval* action) {
        return engine::EaseBounceIn::create(action);
    }
};

}  // namespace tavolin
