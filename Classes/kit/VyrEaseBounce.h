#pragma once
// The plain bounce easing: the base of the bounce curves on its own, which
// bends nothing (progress passes through unchanged); use VyrEaseBounceIn /
// Out / InOut for a bounce.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseBounce {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseBounce* applyEaseBounce(engine::ActionInterval* action);
};

}  // namespace tavolin
