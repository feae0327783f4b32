#pragma once
// Jump-by factory: over d seconds by (dx, dy) in `jumps` hops of `height` points.

#include "engine/Actions.h"

namespace tavolin {

class VyrJumpBy {
public:
    static engine::JumpBy* applyJump(float d, float dx, float dy, float height, int jumps) {
        return engine::JumpBy::create(d, engine::Vec2(dx, dy), height, jumps);
    }
};

}  // namespace tavolin
