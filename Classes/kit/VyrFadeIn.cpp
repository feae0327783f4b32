/*
 * Forwards the duration, unaltered, to the engine's FadeIn factory.
 */
#include "kit/VyrFadeIn.h"

engine::FadeIn* VyrFadeIn::applyFadeIn(float d) { return engine::FadeIn::create(d); }
