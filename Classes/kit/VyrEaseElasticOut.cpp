/*
 * Wraps an action in the engine's ElasticOut easing; the overload without a period leaves that
 * value to the engine.
 */
#include "kit/VyrEaseElasticOut.h"

engine::EaseElasticOut* VyrEaseElasticOut::applyEaseElasticOut(engine::ActionInterval* action) {
    return engine::EaseElasticOut::create(action);
}

engine::EaseElasticOut* VyrEaseElasticOut::applyEaseElasticOut(engine::ActionInterval* action, float period) {
    return engine::EaseElasticOut::create(action, period);
}
