#pragma once
// Show factory: makes the node visible when it happens.

#include "engine/Actions.h"

namespace tavolin {

class VyrShow {
public:
    [[nodiscard]] static engine::Show* create() { return engine::Show::create(); }
};

}  // namespace tavolin
