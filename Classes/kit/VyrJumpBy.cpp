/*
 * Packs dx and dy into one vector for the engine's JumpBy factory.
 */
#include "kit/VyrJumpBy.h"

engine::JumpBy* VyrJumpBy::applyJump(float d, float dx, float dy, float height, int jumps) {
    return engine::JumpBy::create(d, engine::Vec2(dx, dy), height, jumps);
}
