#pragma once
// Fade-to factory: over d seconds to an opacity 0..255.

#include "engine/Actions.h"

namespace tavolin {

class VyrFadeTo {
public:
    static engine::FadeTo* applyFade(float d, float opacity) { return engine::FadeTo::create(d, opacity); }
};

}  // namespace tavolin
