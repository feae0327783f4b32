#include "Navigation.h"

#include "kit/VyrNavigation.h"

using tavolin::VyrNavigation;

namespace desktop {

void presentScene(engine::Scene* scene) { VyrNavigation::presentView(scene); }

void presentScene(engine::Scene* scene, int kind, double seconds) {
    // The kind goes through as it stands: the navigation itself refuses one
    // outside 0..33.
    VyrNavigation::presentView(scene, kind, float(seconds));
}

}  // namespace desktop
