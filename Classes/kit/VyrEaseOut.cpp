/*
 * Forwards the action and rate, unaltered, to the engine's EaseOut factory.
 */
#include "kit/VyrEaseOut.h"

engine::EaseOut* VyrEaseOut::applyEaseOut(engine::ActionInterval* action, float rate) {
    return engine::EaseOut::create(action, rate);
}
