#pragma once
// Scale-by factory: over d seconds, multiplying the scale at start.

#include "engine/Actions.h"

namespace tavolin {

class VyrScaleBy {
public:
    /// Uniform.
    static engine::ScaleBy* applyScale(float d, float s) { return engine::ScaleBy::create(d, s); }
    /// Per axis.
    static engine::ScaleBy* applyScale(float d, float sx, float sy) { return engine::ScaleBy::create(d, sx, sy); }
};

}  // namespace tavolin
