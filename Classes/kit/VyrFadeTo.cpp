/*
 * Forwards to the engine's FadeTo factory, with no clamping or rounding of the opacity here.
 */
#include "kit/VyrFadeTo.h"

engine::FadeTo* VyrFadeTo::applyFade(float d, float opacity) { return engine::FadeTo::create(d, opacity); }
