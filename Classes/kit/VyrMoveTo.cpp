/*
 * Packs the target coordinates into one vector for the engine's absolute move.
 */
#include "kit/VyrMoveTo.h"

engine::MoveTo* VyrMoveTo::applyMove(float d, float x, float y) {
    return engine::MoveTo::create(d, engine::Vec2(x, y));
}
