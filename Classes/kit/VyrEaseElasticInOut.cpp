/*
 * Wraps an action in the engine's ElasticInOut easing; the overload without a period leaves that
 * value to the engine.
 */
#include "kit/VyrEaseElasticInOut.h"

engine::EaseElasticInOut* VyrEaseElasticInOut::applyEaseElasticInOut(engine::ActionInterval* action) {
    return engine::EaseElasticInOut::create(action);
}

engine::EaseElasticInOut* VyrEaseElasticInOut::applyEaseElasticInOut(engine::ActionInterval* action, float period) {
    return engine::EaseElasticInOut::create(action, period);
}
