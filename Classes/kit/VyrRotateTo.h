#pragma once
// The kit's rotate-to turns relatively, exactly like VyrRotateBy: the scenes'
// wobbles (+20, -40, +20 degrees in a row) are written for that and come back
// to where they started. An absolute turn would swing them elsewhere.

#include "engine/Actions.h"

namespace tavolin {

class VyrRotateTo {
public:
    /// Over d seconds by `angle` degrees from the current angle.
    static engine::RotateBy* applyRotate(float d, float angle) { return engine::RotateBy::create(d, angle); }
};

}  // namespace tavolin
