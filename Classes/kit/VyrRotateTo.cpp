/*
 * Builds a relative turn, hence the RotateBy in the return type.
 */
#include "kit/VyrRotateTo.h"

engine::RotateBy* VyrRotateTo::applyRotate(float d, float angle) { return engine::RotateBy::create(d, angle); }
