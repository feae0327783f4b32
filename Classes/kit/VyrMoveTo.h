#pragma once
// Move-to factory: over d seconds to an absolute position (points, parent space).

#include "engine/Actions.h"

namespace tavolin {

class VyrMoveTo {
public:
    static engine::MoveTo* applyMove(float d, float x, float y) {
        return engine::MoveTo::create(d, engine::Vec2(x, y));
    }
};

}  // namespace tavolin
