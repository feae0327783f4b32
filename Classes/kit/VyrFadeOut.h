#pragma once
// Fade-out factory: opacity 255 -> 0 over d seconds.

#include "engine/Actions.h"

namespace tavolin {

class VyrFadeOut {
public:
    static engine::FadeOut* applyFadeOut(float d) { return engine::FadeOut::create(d); }
};

}  // namespace tavolin
