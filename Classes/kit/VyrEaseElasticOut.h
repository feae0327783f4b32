#pragma once
// Elastic easing (ElasticOut) around an interval action; period as a fraction of
// the duration (default 0.3).

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseElasticOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseElasticOut* applyEaseElasticOut(engine::ActionInterval* action) {
        return engine::EaseElasticOut::create(action);
    }
    static engine::EaseElasticOut* applyEaseElasticOut(engine::ActionInterval* action, float period) {
        return engine::EaseElasticOut::create(action, period);
    }
};

}  // namespace tavolin
