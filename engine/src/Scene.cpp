/*
 * Creates a scene that takes the Director's window size once, during init(), and sets a centred
 * anchor marked as ignored.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Scene* Scene::create() {
    auto* scene = new Scene();
    return autoreleasedIfInit(scene, scene->init());
}

Scene::Scene() {
    m_ignoreAnchor = true;
    m_anchor = {0.5f, 0.5f};
}

bool Scene::init() {
    setContentSize(Director::instance().getWinSize());
    return true;
}

}  // namespace engine
