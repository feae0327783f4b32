#pragma once
// Scale-to factory: over d seconds to absolute factors.

#include "engine/Actions.h"

class VyrScaleTo {
public:
    /// Uniform.
    static engine::ScaleTo* applyScale(float d, float s);
    /// Per axis.
    static engine::ScaleTo* applyScale(float d, float sx, float sy);
};
