#pragma once
// The root of a running tree: window-sized, anchor (0.5, 0.5), placed by its
// lower-left corner.

#include "engine/Node.h"

namespace engine {

class Scene : public Node {
public:
    [[nodiscard]] static Scene* create();
    Scene();
    [[nodiscard]] virtual bool init();
    [[nodiscard]] std::string typeName() const override { return "Scene"; }
    /// True for transition scenes, which hold two scenes for a while.
    [[nodiscard]] virtual bool isTransition() const { return false; }
};

}  // namespace engine
