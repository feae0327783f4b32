/*
 * Hands the action to the engine's BounceIn factory and returns its result unchanged.
 */
#include "kit/VyrEaseBounceIn.h"

engine::EaseBounceIn* VyrEaseBounceIn::applyEaseBounceIn(engine::ActionInterval* action) {
    return engine::EaseBounceIn::create(action);
}
