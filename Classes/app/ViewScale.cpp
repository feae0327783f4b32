#include "app/ViewScale.h"

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"

namespace tavolin {

void installViewScaleStep() {
    engine::Director::instance().setSceneSwitchHook(
        [](engine::SceneSwitch kind, engine::Scene* incoming, engine::Scene* running) {
            if (kind != engine::SceneSwitch::Replace && kind != engine::SceneSwitch::Push) return;
            if (kind == engine::SceneSwitch::Replace && running) {
                running->stopAllActions();
                running->setScaleY(1.0f);
            }
            // The incoming scene keeps its own anchor (its centre) until the
            // host reports again.
            incoming->setScaleY(1.0f);
            incoming->setScaleY(engine::KeyValueStore::instance().getFloatForKey("Scale_Ratio", 1.0f));
        });
}

}  // namespace tavolin
