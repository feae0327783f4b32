/*
 * Packs x and y into one vector for the engine's JumpTo factory.
 */
#include "kit/VyrJumpTo.h"

engine::JumpTo* VyrJumpTo::applyJump(float d, float x, float y, float height, int jumps) {
    return engine::JumpTo::create(d, engine::Vec2(x, y), height, jumps);
}
