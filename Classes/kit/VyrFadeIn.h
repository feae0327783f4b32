#pragma once
// Fade-in factory: opacity 0 -> 255 over d seconds.

#include "engine/Actions.h"

namespace tavolin {

class VyrFadeIn {
public:
    static engine::FadeIn* applyFadeIn(float d) { return engine::FadeIn::create(d); }
};

}  // namespace tavolin
