#pragma once
// The runner's `present` goes through the game's own navigation, so that a
// scripted scene switch takes exactly the path a button would.

namespace engine {
class Scene;
}

namespace desktop {

/// Replaces the running scene by `scene` at once.
void presentScene(engine::Scene* scene);
/// Replaces it through the transition `kind` (0..33) over `seconds`; any
/// other kind does nothing, as the game's navigation does.
void presentScene(engine::Scene* scene, int kind, double seconds);

}  // namespace desktop
