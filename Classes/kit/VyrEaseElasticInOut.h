#pragma once
// Elastic easing (ElasticInOut) around an interval action; period as a fraction of
// the duration (default 0.3).

#include "engine/Easing.h"

class VyrEaseElasticInOut {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseElasticInOut* applyEaseElasticInOut(engine::ActionInterval* action);
    static engine::EaseElasticInOut* applyEaseElasticInOut(engine::ActionInterval* action, float period);
};
