#include "kit/VyrTransition.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/TransitionScene.h"

namespace tavolin {

// The kit's numbers are the engine's kinds, one for one.
static_assert(kVyrTransitionCount == engine::TransitionScene::kKindCount);
static_assert(static_cast<int>(engine::TransitionKind::PageTurn) == PageTurn);
static_assert(static_cast<int>(engine::TransitionKind::TurnOffTiles) == TurnOffTiles);
static_assert(static_cast<int>(engine::TransitionKind::ZoomFlipY) == ZoomFlipY);

engine::TransitionScene* VyrTransitionScene(engine::Scene* scene, int transition, float duration) {
    engine::TransitionKind kind{};
    if (!engine::TransitionScene::kindFromInt(transition, kind) || !scene) return nullptr;
    return engine::TransitionScene::create(kind, duration, scene);
}

void VyrNavigation::presentView(engine::Scene* scene, int transition, float duration) {
    // An unknown kind leaves everything as it is: no switch, no log line, as
    // the scenes (and the runner's "present") expect.
    if (transition < 0 || transition >= kVyrTransitionCount) return;
    if (!scene) {
        engine::log("VyrNavigation::presentView: no scene, nothing changes");
        return;
    }
    engine::TransitionScene* t = VyrTransitionScene(scene, transition, duration);
    if (!t) return;
    engine::Director::instance().replaceScene(t);
}

}  // namespace tavolin
