#pragma once
// Jump-to factory: over d seconds to (x, y) in `jumps` hops of `height` points.

#include "engine/Actions.h"

namespace tavolin {

class VyrJumpTo {
public:
    static engine::JumpTo* applyJump(float d, float x, float y, float height, int jumps) {
        return engine::JumpTo::create(d, engine::Vec2(x, y), height, jumps);
    }
};

}  // namespace tavolin
