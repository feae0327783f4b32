/*
 * Passes the action straight on; a null is handled by the engine.
 */
#include "kit/VyrEaseBackIn.h"

engine::EaseBackIn* VyrEaseBackIn::applyAction(engine::ActionInterval* action) {
    return engine::EaseBackIn::create(action);
}
