/*
 * Passes d straight to the engine's delay, with no range check.
 */
#include "kit/VyrDelayTime.h"

engine::DelayTime* VyrDelayTime::applyDelayTime(float d) { return engine::DelayTime::create(d); }
