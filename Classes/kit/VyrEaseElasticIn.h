#pragma once
// Elastic easing (ElasticIn) around an interval action; period as a fraction of
// the duration (default 0.3).

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseElasticIn {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseElasticIn* applyEaseElasticIn(engine::ActionInterval* action) {
        return engine::EaseElasticIn::create(action);
    }
    static engine::EaseElasticIn* applyEaseElasticIn(engine::ActionInterval* action, float period) {
        return engine::EaseElasticIn::create(action, period);
    }
};

}  // namespace tavolin
