/*
 * Hands the action to the engine's BounceInOut factory and returns its result unchanged.
 */
#include "kit/VyrEaseBounceInOut.h"

engine::EaseBounceInOut* VyrEaseBounceInOut::applyEaseBounceInOut(engine::ActionInterval* action) {
    return engine::EaseBounceInOut::create(action);
}
