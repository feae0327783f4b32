#pragma once
// The plain elastic easing: the base of the elastic curves on its own. It
// keeps a period but bends nothing (progress passes through unchanged); use
// VyrEaseElasticIn / Out / InOut for a spring.

#include "engine/Easing.h"

namespace tavolin {

class VyrEaseElastic {
public:
    /// nullptr (logged) when `action` is null.
    static engine::EaseElastic* applyEaseElastic(engine::ActionInterval* action);
    static engine::EaseElastic* applyEaseElastic(engine::ActionInterval* action, float period);
};

}  // namespace tavolin
