/*
 * Passes duration and angle unchanged to the engine's relative turn.
 */
#include "kit/VyrRotateBy.h"

engine::RotateBy* VyrRotateBy::applyRotate(float d, float angle) { return engine::RotateBy::create(d, angle); }
