/*
 * Hands the action to the engine's BounceOut factory and returns its result unchanged.
 */
#include "kit/VyrEaseBounceOut.h"

engine::EaseBounceOut* VyrEaseBounceOut::applyEaseBounceOut(engine::ActionInterval* action) {
    return engine::EaseBounceOut::create(action);
}
