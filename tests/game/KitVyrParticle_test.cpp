/*
 * Tests the kit's particle factory, which loads a definition file, places the system and attaches
 * it to a parent. A missing file is logged but still gives a system that can be called. Time is
 * advanced to show that updating it does no harm.
 */
#include "KitFixture.h"
#include "kit/VyrParticle.h"

using tavolin::VyrParticle;

namespace gametest {
namespace {

class VyrParticleTest : public KitTest {};

TEST_F(VyrParticleTest, ParticleAddPlacesTheSystem) {
    engine::ParticleSystem* system = VyrParticle::particleAdd(root, "Twinkling_Star.plist", 120, 240);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getParent(), root);
    EXPECT_EQ(system->getPosition(), engine::Vec2(120, 240));
    advance(0.5);
}

TEST_F(VyrParticleTest, AMissingDefinitionGivesAQuietSystemTheSceneCanStillDrive) {
    logs.clear();
    engine::ParticleSystem* system = VyrParticle::particleAdd(root, "no_such_effect.plist", 10, 20);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(logged("no_such_effect.plist"));
    EXPECT_EQ(system->getParent(), root);
    EXPECT_EQ(system->getPosition(), engine::Vec2(10, 20));
    // Stopping and restarting without a definition must work too, followed by half a second of
    // updates.
    system->stopSystem();
    system->resetSystem();
    advance(0.5);
}

TEST_F(VyrParticleTest, ParticleChangeOnlyLogs) {
    logs.clear();
    VyrParticle::particleChange("Twinkling_Star.plist");
    EXPECT_TRUE(logged("VyrParticle: particle change not implemented."));
    // The call reports through the same assert log as real failures, and execution goes on after
    // it.
    EXPECT_TRUE(logged("Assert failed"));
}

}  // namespace
}  // namespace gametest
