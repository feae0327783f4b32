#pragma once
// VyrTransition: the scene transitions behind
// VyrNavigation::presentView(scene, transition, duration). The kinds and
// their numbers are declared with VyrNavigation; the looks are the engine's
// transition scene.

#include "kit/VyrNavigation.h"

namespace engine {
class TransitionScene;
}

namespace tavolin {

/// The transition of kind `transition` (0 .. 33) lasting `duration` seconds
/// into `scene`, autoreleased and not yet running; nullptr for a null scene
/// or a kind outside 0 .. 33.
[[nodiscard]] engine::TransitionScene* VyrTransitionScene(engine::Scene* scene, int transition, float duration);

}  // namespace tavolin
