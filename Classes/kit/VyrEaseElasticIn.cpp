/*
 * Wraps an action in the engine's ElasticIn easing; the overload without a period leaves that
 * value to the engine.
 */
#include "kit/VyrEaseElasticIn.h"

engine::EaseElasticIn* VyrEaseElasticIn::applyEaseElasticIn(engine::ActionInterval* action) {
    return engine::EaseElasticIn::create(action);
}

engine::EaseElasticIn* VyrEaseElasticIn::applyEaseElasticIn(engine::ActionInterval* action, float period) {
    return engine::EaseElasticIn::create(action, period);
}
