/*
 * Switches to a scene through the kit's navigation when its header is found at build time, and
 * otherwise through the Director; a null scene is ignored.
 */
#include "Navigation.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#if __has_include("kit/VyrNavigation.h")
#include "kit/VyrNavigation.h"
#define TAVOLIN_HAVE_NAVIGATION 1
#endif

namespace desktop {

namespace {

/// Highest transition kind the navigation knows.
constexpr int kLastTransition = 33;

#ifdef TAVOLIN_HAVE_NAVIGATION
// A template so that the requires tests depend on Nav: a missing overload then makes the test
// false instead of stopping the build. The enum overload is tried before the int one.
template <typename Nav>
void presentThrough(engine::Scene* scene, int kind, double seconds) {
    if constexpr (requires { Nav::presentView(scene, VyrTransition(kind), float(seconds)); }) {
        Nav::presentView(scene, VyrTransition(kind), float(seconds));
    } else if constexpr (requires { Nav::presentView(scene, kind, float(seconds)); }) {
        Nav::presentView(scene, kind, float(seconds));
    } else {
        (void)kind;
        (void)seconds;
        // No transitions in this build yet: switch at once rather than not at all.
        if (kind >= 0 && kind <= kLastTransition) Nav::presentView(scene);
    }
}
#endif

}  // namespace

void presentScene(engine::Scene* scene) {
    if (!scene) return;
#ifdef TAVOLIN_HAVE_NAVIGATION
    VyrNavigation::presentView(scene);
#else
    engine::Director::instance().replaceScene(scene);
#endif
}

void presentScene(engine::Scene* scene, int kind, double seconds) {
    if (!scene) return;
#ifdef TAVOLIN_HAVE_NAVIGATION
    presentThrough<VyrNavigation>(scene, kind, seconds);
#else
    (void)seconds;
    // Without the navigation, kind is only a range check: 0 to 33 switch at once, other values do
    // nothing.
    if (kind >= 0 && kind <= kLastTransition) engine::Director::instance().replaceScene(scene);
#endif
}

}  // namespace desktop
