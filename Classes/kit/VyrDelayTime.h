#pragma once
// Delay factory: waits d seconds (pads sequences).

#include "engine/Actions.h"

namespace tavolin {

class VyrDelayTime {
public:
    static engine::DelayTime* applyDelayTime(float d) { return engine::DelayTime::create(d); }
};

}  // namespace tavolin
