/*
 * Tests scene changes made through the kit's navigation calls, which act on the director's scene
 * stack. Presenting replaces the running scene, pushing puts one on top, and popping goes back. A
 * change takes effect on the next frame, so each step is followed by frames(1) before the stack is
 * examined. The vertical scale comes from the key-value store and is already on the scene when the
 * call returns, so it has to be stored beforehand.
 */
#include "KitFixture.h"
#include "engine/KeyValueStore.h"
#include "kit/VyrNavigation.h"

using tavolin::VyrNavigation;

namespace gametest {
namespace {

class VyrNavigationTest : public KitTest {};

TEST_F(VyrNavigationTest, PresentViewSwitchesNextFrameAtTheStoredViewFactor) {
    EXPECT_TRUE(engine::KeyValueStore::instance().setFloatForKey("Scale_Ratio", 0.91f));
    engine::Scene* old = director().getRunningScene();
    engine::Scene* next = engine::Scene::create();
    VyrNavigation::presentView(next);
    EXPECT_EQ(director().getRunningScene(), old);  // not before the next frame
    EXPECT_FLOAT_EQ(next->getScaleY(), 0.91f);
    // The stored factor applies to height only; the width stays unscaled.
    EXPECT_FLOAT_EQ(next->getScaleX(), 1.f);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), next);
    // Still one scene deep, because presenting replaces the old scene where pushing would make it
    // two.
    EXPECT_EQ(director().sceneStackSize(), 1u);
}

TEST_F(VyrNavigationTest, ANullSceneChangesNothing) {
    engine::Scene* old = director().getRunningScene();
    logs.clear();
    VyrNavigation::presentView(nullptr);
    VyrNavigation::pushView(nullptr);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), old);
    EXPECT_TRUE(logged("presentView"));
}

TEST_F(VyrNavigationTest, PushPopAndPopToRoot) {
    EXPECT_TRUE(engine::KeyValueStore::instance().setFloatForKey("Scale_Ratio", 0.8f));
    engine::Scene* bottom = director().getRunningScene();
    engine::Scene* a = engine::Scene::create();
    VyrNavigation::pushView(a);
    EXPECT_FLOAT_EQ(a->getScaleY(), 0.8f);
    frames(1);
    VyrNavigation::pushView(engine::Scene::create());
    frames(1);
    // The starting scene, a, and the scene just pushed.
    EXPECT_EQ(director().sceneStackSize(), 3u);
    VyrNavigation::popView();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), a);
    VyrNavigation::pushView(engine::Scene::create());
    frames(1);
    // Three scenes are stacked again here, so this drops two at once, where popView would stop at
    // a.
    VyrNavigation::popToRootView();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), bottom);
    VyrNavigation::popView();  // the last scene: the director ends
    frames(1);
    EXPECT_TRUE(director().isEnded());
}

TEST_F(VyrNavigationTest, PauseAndResume) {
    VyrNavigation::pause();
    EXPECT_TRUE(director().isPaused());
    VyrNavigation::resume();
    EXPECT_FALSE(director().isPaused());
}

}  // namespace
}  // namespace gametest
