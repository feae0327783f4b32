#pragma once
// Elastic easing (ElasticInOut) around an interval action; period as a fraction of
// the duration (default 0.3).

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseElasticInOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseElasticInOut* applyEaseElasticInOut(engine::ActionInterval* action) {
        return engine::EaseElasticInOut::create(action);
    }
    static engine::EaseElasticInOut* applyEaseElasticInOut(engine::ActionInterval* action, float period) {
        return engine::EaseElasticInOut::create(action, period);
    }
};

}  // namespace tavolin
