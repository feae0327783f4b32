/*
 * Builds emitters with a fallback: an unreadable definition is replaced by a system of zero
 * particles, so particleAdd returns null only when that cannot be created either. Without a parent
 * the autoreleased system is left unattached, for the caller to add or retain.
 */
#include "kit/VyrParticle.h"

#include "engine/Log.h"

namespace tavolin {

engine::ParticleSystem* VyrParticle::particleAdd(engine::Node* parent, const std::string& file, float x, float y) {
    engine::ParticleSystem* system = engine::ParticleSystem::create(file);
    if (!system) system = engine::ParticleSystem::createWithTotalParticles(0);  // shows nothing
    if (!system) return nullptr;
    system->setPosition(x, y);
    if (parent) parent->addChild(system);
    return system;
}

void VyrParticle::particleChange(const std::string& file) {
    (void)file;
    engine::logLine("VyrParticle: particle change not implemented.");
    engine::logAssert("particle change not implemented", kAssertSource, "particleChange", kAssertLine);
}

}  // namespace tavolin
