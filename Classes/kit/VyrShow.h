#pragma once
// Show factory: makes the node visible when it happens.

#include "engine/Actions.h"

class VyrShow {
public:
    [[nodiscard]] static engine::Show* create() { return engine::Show::create(); }
};
