/*
 * Forwards to the engine's ease, which also deals with null.
 */
#include "kit/VyrEaseBackOut.h"

engine::EaseBackOut* VyrEaseBackOut::applyAction(engine::ActionInterval* action) {
    return engine::EaseBackOut::create(action);
}
