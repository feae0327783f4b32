#include "app/ViewScale.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"

namespace tavolin {

float clampViewFactor(float factor) {
    if (factor != factor) return 1.f;  // NaN
    return std::clamp(factor, kMinViewFactor, kMaxViewFactor);
}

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
            // Kept in range here too: the store is a file anyone can edit.
            incoming->setScaleY(clampViewFactor(engine::KeyValueStore::instance().getFloatForKey("Scale_Ratio", 1.0f)));
        });
}

}  // namespace tavolin
