/*
 * Forwards the action and rate, unaltered, to the engine's EaseIn factory.
 */
#include "kit/VyrEaseIn.h"

engine::EaseIn* VyrEaseIn::applyEaseIn(engine::ActionInterval* action, float rate) {
    return engine::EaseIn::create(action, rate);
}
