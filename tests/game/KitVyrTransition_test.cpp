// presentView with a transition: every kind ends with the new scene running
// at the stored view factor and the old one freed; unknown kinds do nothing.

#include "KitFixture.h"
#include "engine/KeyValueStore.h"
#include "engine/TransitionScene.h"
#include "kit/VyrTransition.h"

using tavolin::FlipX;
using tavolin::kVyrTransitionCount;
using tavolin::VyrNavigation;
using tavolin::VyrTransitionScene;

namespace gametest {
namespace {

/// A scene that says when it is freed.
class WatchedScene : public engine::Scene {
public:
    // The destructor writes through freed, so the flag it points to has to outlive the scene; a
    // null pointer turns the report off.
    static WatchedScene* create(bool* freed) {
        auto* s = new WatchedScene();
        EXPECT_TRUE(s->init());
        s->m_freed = freed;
        s->autorelease();
        return s;
    }
    ~WatchedScene() override {
        if (m_freed) *m_freed = true;
    }

private:
    bool* m_freed = nullptr;
};

class VyrTransitionTest : public KitTest, public ::testing::WithParamInterface<int> {};

TEST_P(VyrTransitionTest, EndsWithTheNewSceneAtTheStoredViewFactor) {
    // A factor other than the default scale of 1 lets the check at the end tell that the stored
    // value was really applied.
    EXPECT_TRUE(engine::KeyValueStore::instance().setFloatForKey("Scale_Ratio", 0.91f));
    bool oldFreed = false;
    auto* old = WatchedScene::create(&oldFreed);
    VyrNavigation::presentView(old);
    frames(1);
    ASSERT_EQ(director().getRunningScene(), old);

    engine::Scene* next = engine::Scene::create();
    // This reference keeps next valid for the checks after the switch, whatever the director does
    // with it, and is given back on the last line.
    next->retain();
    VyrNavigation::presentView(next, GetParam(), 0.5f);
    frames(1);
    auto* running = director().getRunningScene();
    ASSERT_TRUE(running && running->isTransition());
    EXPECT_EQ(static_cast<engine::TransitionScene*>(running)->getKind(),
              static_cast<engine::TransitionKind>(GetParam()));
    // The transition has already had one frame, so another 0.5 s carries it past its end. The
    // running scene is then next itself and no longer the transition, with one scene on the stack.
    advance(0.5);
    EXPECT_EQ(director().getRunningScene(), next);
    EXPECT_FLOAT_EQ(next->getScaleY(), 0.91f);
    EXPECT_TRUE(oldFreed);
    EXPECT_EQ(director().sceneStackSize(), 1u);
    next->release();
}

// Range leaves out its end, so the kinds run from 0 to kVyrTransitionCount - 1, and each test is
// listed under its kind's name instead of a number.
INSTANTIATE_TEST_SUITE_P(AllKinds, VyrTransitionTest, ::testing::Range(0, kVyrTransitionCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(
                                 engine::TransitionScene::kindName(static_cast<engine::TransitionKind>(info.param)));
                         });

class VyrTransitionEdges : public KitTest {};

TEST_F(VyrTransitionEdges, AKindOutsideTheTableDoesNothingAtAll) {
    engine::Scene* old = director().getRunningScene();
    int switches = 0;
    director().setSceneSwitchHook([&](engine::SceneSwitch, engine::Scene*, engine::Scene*) { ++switches; });
    logs.clear();
    // The values probe both sides of the table and both ends of the int range. The lowest is
    // written as a subtraction because 2147483648 does not fit in a 32-bit int, even with a minus
    // before it.
    for (int kind : {-1, 34, 35, 99, -2147483647 - 1, 2147483647}) {
        engine::Scene* next = engine::Scene::create();
        next->retain();  // nothing else keeps it: it never runs
        VyrNavigation::presentView(next, kind, 0.5f);
        EXPECT_EQ(VyrTransitionScene(next, kind, 0.5f), nullptr) << kind;
        frames(40);
        EXPECT_EQ(director().getRunningScene(), old) << kind;
        EXPECT_FLOAT_EQ(next->getScaleY(), 1.f) << "no view-factor step either";
        next->release();
    }
    EXPECT_EQ(switches, 0);
    // An unknown kind is refused in silence, unlike a null scene, which the next test expects in
    // the log.
    EXPECT_TRUE(logs.empty());
}

TEST_F(VyrTransitionEdges, ANullSceneIsLoggedAndChangesNothing) {
    engine::Scene* old = director().getRunningScene();
    logs.clear();
    VyrNavigation::presentView(nullptr, FlipX, 0.5f);
    frames(40);
    EXPECT_EQ(director().getRunningScene(), old);
    EXPECT_TRUE(logged("presentView"));
}

}  // namespace
}  // namespace gametest
