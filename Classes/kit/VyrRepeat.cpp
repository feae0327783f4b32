/*
 * Turns negative counts into zero before the unsigned cast, which would wrap them.
 */
#include "kit/VyrRepeat.h"

engine::Repeat* VyrRepeat::applyRepeat(engine::FiniteTimeAction* action, int times) {
    return engine::Repeat::create(action, times > 0 ? static_cast<unsigned int>(times) : 0u);
}
