#pragma once
// Scale-to factory: over d seconds to absolute factors.

#include "engine/Actions.h"

namespace tavolin {

class VyrScaleTo {
public:
    /// Uniform.
    static engine::ScaleTo* applyScale(float d, float s) { return engine::ScaleTo::create(d, s); }
    /// Per axis.
    static engine::ScaleTo* applyScale(float d, float sx, float sy) { return engine::ScaleTo::create(d, sx, sy); }
};

}  // namespace tavolin
