/*
 * Adds no check of its own; the engine's create decides the result.
 */
#include "kit/VyrEaseBackInOut.h"

engine::EaseBackInOut* VyrEaseBackInOut::applyAction(engine::ActionInterval* action) {
    return engine::EaseBackInOut::create(action);
}
