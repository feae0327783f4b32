/*
 * Maps names to factories, so callers create scenes without knowing their classes.
 */
#include "app/SceneRegistry.h"

#include <map>

#include "engine/Scene.h"

namespace tavolin {

namespace {
std::map<std::string, SceneFactory>& factories() {
    // Built on first use, so registration works even during static initialization.
    static std::map<std::string, SceneFactory> map;
    return map;
}
}  // namespace

void registerScene(const std::string& name, SceneFactory factory) {
    // Empty names and empty factories are dropped silently, so createScene() never calls an empty
    // function.
    if (!name.empty() && factory) factories()[name] = std::move(factory);
}

engine::Scene* createScene(const std::string& name) {
    auto it = factories().find(name);
    if (it == factories().end()) return nullptr;
    return it->second();
}

std::vector<std::string> registeredScenes() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories()) names.push_back(name);
    return names;
}

}  // namespace tavolin
