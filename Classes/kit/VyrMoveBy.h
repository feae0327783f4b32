#pragma once
// Move-by factory: over d seconds by an offset (points).

#include "engine/Actions.h"

namespace tavolin {

class VyrMoveBy {
public:
    static engine::MoveBy* applyMove(float d, float dx, float dy) {
        return engine::MoveBy::create(d, engine::Vec2(dx, dy));
    }
};

}  // namespace tavolin
