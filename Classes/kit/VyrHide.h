#pragma once
// Hide factory: makes the node invisible when it happens.

#include "engine/Actions.h"

class VyrHide {
public:
    [[nodiscard]] static engine::Hide* create() { return engine::Hide::create(); }
};
