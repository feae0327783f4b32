/*
 * Both overloads forward to the engine's relative scaling, uniform or per axis.
 */
#include "kit/VyrScaleBy.h"

engine::ScaleBy* VyrScaleBy::applyScale(float d, float s) { return engine::ScaleBy::create(d, s); }

engine::ScaleBy* VyrScaleBy::applyScale(float d, float sx, float sy) { return engine::ScaleBy::create(d, sx, sy); }
