#pragma once
// Scene classes by name, so the start-up, the runner's `present` command and
// `--start-scene` can create any of them.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace tavolin {

using SceneFactory = std::function<engine::Scene*()>;

/// Adds (or replaces) a factory, e.g. registerScene("HelloWorld", &HelloWorld::scene).
void registerScene(const std::string& name, SceneFactory factory);
/// A new scene of that class, or nullptr when the name is unknown.
[[nodiscard]] engine::Scene* createScene(const std::string& name);
[[nodiscard]] std::vector<std::string> registeredScenes();
/// Registers every scene class the game has (defined with the scenes).
void registerAllScenes();

}  // namespace tavolin
