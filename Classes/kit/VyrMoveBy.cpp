/*
 * Packs both offsets into one vector for the engine's relative move.
 */
#include "kit/VyrMoveBy.h"

engine::MoveBy* VyrMoveBy::applyMove(float d, float dx, float dy) {
    return engine::MoveBy::create(d, engine::Vec2(dx, dy));
}
