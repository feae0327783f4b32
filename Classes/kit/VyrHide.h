#pragma once
// Hide factory: makes the node invisible when it happens.

#include "engine/Actions.h"

namespace tavolin {

class VyrHide {
public:
    [[nodiscard]] static engine::Hide* create() { return engine::Hide::create(); }
};

}  // namespace tavolin
