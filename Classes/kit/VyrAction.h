#pragma once
// VyrAction: an empty action (happens at once and changes nothing), a
// placeholder where a sequence needs a step.

#include "engine/Action.h"

namespace tavolin {

class VyrAction {
public:
    [[nodiscard]] static engine::FiniteTimeAction* create();
};

}  // namespace tavolin
