// The helpers every scene shares: one way to make a scene, to put a picture
// on the grid, to stretch a node and to scale a particle system's sizes.

#include "scenes/SceneCommon.h"

#include "KitFixture.h"
#include "engine/ParticleSystem.h"
#include "kit/VyrImage.h"
#include "scenes/HairDesign3.h"
#include "scenes/Hair_Spa.h"
#include "scenes/HelloWorld.h"

using tavolin::fx;
using tavolin::fy;
using tavolin::gridPoint;
using tavolin::VyrImage;

using tavolin::Hair_Spa;
using tavolin::HairDesign3;
using tavolin::HelloWorld;
namespace scenes = tavolin::scenes;

namespace gametest {
namespace {

/// A layer whose set-up fails, as a scene's would on a broken start.
class RefusingLayer : public engine::Layer {
public:
    static RefusingLayer* create() { return scenes::createLayer<RefusingLayer>(); }
    bool init() override { return false; }
};

class SceneCommonTest : public KitTest {};

TEST_F(SceneCommonTest, SceneOfHoldsTheNewLayerOrIsNoneWhenTheLayerFails) {
    // Each scene class makes its scene the same way, so a scene change asked
    // for with a failed layer does nothing instead of showing an empty scene.
    EXPECT_EQ(scenes::sceneOf<RefusingLayer>(), nullptr);

    struct Case {
        const char* layer;
        engine::Scene* (*make)();
    };
    const Case cases[] = {
        {"HelloWorld", &HelloWorld::scene}, {"Hair_Spa", &Hair_Spa::scene}, {"HairDesign3", &HairDesign3::scene}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        engine::Scene* scene = c.make();
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->getChildren().size(), 1u);
        EXPECT_EQ(scene->getChildren().front()->typeName(), c.layer);
    }
}

TEST_F(SceneCommonTest, PicturesArePlacedOnTheGridAtTheirZAndStretchedOnlyWhenAsked) {
    VyrImage* plain = scenes::addPicture(root, "dot.png", {100, 200}, 7);
    VyrImage* stretched = scenes::addStretchedPicture(root, "dot.png", {300, 400}, -2);
    VyrImage* loose = scenes::addPicture(nullptr, "dot.png", {5, 6});
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(stretched, nullptr);
    ASSERT_NE(loose, nullptr);

    EXPECT_EQ(plain->getParent(), root);
    EXPECT_EQ(plain->getPosition(), gridPoint(100, 200));
    EXPECT_EQ(plain->getZOrder(), 7);
    EXPECT_FLOAT_EQ(plain->getScaleX(), 1.f);
    EXPECT_FLOAT_EQ(plain->getScaleY(), 1.f);

    EXPECT_EQ(stretched->getParent(), root);
    EXPECT_EQ(stretched->getPosition(), gridPoint(300, 400));
    EXPECT_EQ(stretched->getZOrder(), -2);
    EXPECT_FLOAT_EQ(stretched->getScaleX(), fx());
    EXPECT_FLOAT_EQ(stretched->getScaleY(), fy());

    EXPECT_EQ(loose->getParent(), nullptr);
    EXPECT_EQ(loose->getPosition(), gridPoint(5, 6));

    // A missing picture still gives a node to place; the cache says why.
    logs.clear();
    VyrImage* missing = scenes::addStretchedPicture(root, "no_such_picture.png", {1, 2});
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getParent(), root);
    EXPECT_TRUE(logged("no_such_picture.png"));
    EXPECT_EQ(scenes::stretched<engine::Node>(nullptr), nullptr);
}

TEST_F(SceneCommonTest, ScaleSizesScalesSizesAndVariancesButKeepsTheSameAsStartMarker) {
    struct Case {
        const char* name;
        float endSize;
        float scaledEnd;
    };
    constexpr float kSame = engine::ParticleDefinition::kSizeSameAsStart;
    const Case cases[] = {{"a real end size", 8.f, 12.f}, {"same as the start size", kSame, kSame}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ParticleSystem* system = engine::ParticleSystem::createWithTotalParticles(4);
        ASSERT_NE(system, nullptr);
        system->setStartSize(10.f);
        system->setStartSizeVar(2.f);
        system->setEndSize(c.endSize);
        system->setEndSizeVar(4.f);
        scenes::scaleSizes(*system, 1.5f);
        EXPECT_FLOAT_EQ(system->getStartSize(), 15.f);
        EXPECT_FLOAT_EQ(system->getStartSizeVar(), 3.f);
        EXPECT_FLOAT_EQ(system->getEndSize(), c.scaledEnd);
        EXPECT_FLOAT_EQ(system->getEndSizeVar(), 6.f);
    }
}

}  // namespace
}  // namespace gametest
