#pragma once
// Rotate-by factory: over d seconds, adding degrees (clockwise) to the angle.

#include "engine/Actions.h"

namespace tavolin {

class VyrRotateBy {
public:
    static engine::RotateBy* applyRotate(float d, float angle) { return engine::RotateBy::create(d, angle); }
};

}  // namespace tavolin
