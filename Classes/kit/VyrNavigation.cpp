/*
 * Hands scene changes to the one engine director and holds no state itself. presentView and
 * pushView stop at a null scene: they log it and return before the director is touched, so the
 * running scene stays. The other calls take no argument and go straight through.
 */
#include "kit/VyrNavigation.h"

#include "engine/Director.h"
#include "engine/Log.h"

namespace tavolin {

namespace {
engine::Director& director() { return engine::Director::instance(); }
}  // namespace

void VyrNavigation::presentView(engine::Scene* scene) {
    if (!scene) {
        engine::log("VyrNavigation::presentView: no scene, nothing changes");
        return;
    }
    // With no scene yet the director starts with this one instead.
    director().replaceScene(scene);
}

void VyrNavigation::pushView(engine::Scene* scene) {
    if (!scene) {
        engine::log("VyrNavigation::pushView: no scene, nothing changes");
        return;
    }
    director().pushScene(scene);
}

void VyrNavigation::popView() { director().popScene(); }
void VyrNavigation::popToRootView() { director().popToRootScene(); }
void VyrNavigation::end() { director().end(); }
void VyrNavigation::pause() { director().pause(); }
void VyrNavigation::resume() { director().resume(); }

}  // namespace tavolin
