/*
 * Both overloads forward to the engine's absolute scaling, uniform or per axis.
 */
#include "kit/VyrScaleTo.h"

engine::ScaleTo* VyrScaleTo::applyScale(float d, float s) { return engine::ScaleTo::create(d, s); }

engine::ScaleTo* VyrScaleTo::applyScale(float d, float sx, float sy) { return engine::ScaleTo::create(d, sx, sy); }
