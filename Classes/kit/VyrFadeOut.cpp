/*
 * Forwards the duration, unaltered, to the engine's FadeOut factory.
 */
#include "kit/VyrFadeOut.h"

engine::FadeOut* VyrFadeOut::applyFadeOut(float d) { return engine::FadeOut::create(d); }
