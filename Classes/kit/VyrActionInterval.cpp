/*
 * Uses a plain delay of d seconds as the empty action.
 */
#include "kit/VyrActionInterval.h"

#include "engine/Actions.h"

engine::ActionInterval* VyrActionInterval::applyActionInterval(float d) { return engine::DelayTime::create(d); }
