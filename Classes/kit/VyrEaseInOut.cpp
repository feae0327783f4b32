/*
 * Forwards the action and rate, unaltered, to the engine's EaseInOut factory.
 */
#include "kit/VyrEaseInOut.h"

engine::EaseInOut* VyrEaseInOut::applyEaseInOut(engine::ActionInterval* action, float rate) {
    return engine::EaseInOut::create(action, rate);
}
