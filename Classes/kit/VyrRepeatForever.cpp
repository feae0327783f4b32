/*
 * Hands the interval action unchanged to the engine's endless repeat.
 */
#include "kit/VyrRepeatForever.h"

engine::RepeatForever* VyrRepeatForever::applyRepeatForever(engine::ActionInterval* action) {
    return engine::RepeatForever::create(action);
}
