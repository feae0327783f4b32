#pragma once
// VyrActionInterval: an empty timed action, d seconds that change nothing.

#include "engine/Action.h"
#include "engine/Actions.h"

namespace tavolin {

class VyrActionInterval {
public:
    static engine::ActionInterval* applyActionInterval(float d) { return engine::DelayTime::create(d); }
};

}  // namespace tavolin
