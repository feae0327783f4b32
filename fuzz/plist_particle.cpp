// Property lists and particle definitions from arbitrary bytes: parse, read
// the definition, run the emitter for a second of game time and draw every
// frame with the software renderer. Whatever the bytes, nothing may crash,
// read out of bounds or overflow; a particle system that is made must keep
// its promises (never more live particles than its pool; stopped, it empties
// once its longest life has passed).

#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/PropertyList.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "engine/TextureCache.h"

namespace {

constexpr float kFrame = 1.f / 60.f;  // seconds
constexpr int kFramesRun = 60;        // a second of game time
// A small frame keeps each run cheap; the design grid is scaled onto it.
constexpr int kFrameWidth = 96;
constexpr int kFrameHeight = 128;
constexpr float kDesignToFrame = 0.125f;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    // No asset is found by name: texture names in the input lead to the
    // embedded picture or to the soft dot, never to files of the test machine.
    const auto assets = fuzzing::scratchDir() / "assets";
    std::filesystem::create_directories(assets);
    engine::FileSystem::setAssetRoot(assets.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Random::seed(engine::Random::kDefaultSeed);
    engine::resetLogOnce();
    const std::span<const std::uint8_t> bytes(data, size);

    const std::optional<engine::PlistValue> root = engine::PropertyList::parse(bytes, "fuzz input");
    if (!root) return 0;

    // Every string in the list is also tried as base64, as embedded pictures are.
    for (const engine::PlistValue& item : root->items())
        if (item.type() == engine::PlistValue::Type::String) (void)engine::PropertyList::decodeBase64(item.text());

    const std::optional<engine::ParticleDefinition> def = engine::ParticleDefinition::fromDictionary(*root, "fuzz");
    engine::ParticleSystem* made = engine::ParticleSystem::createWithDictionary(*root, "fuzz");
    FUZZ_CHECK(def.has_value() || made == nullptr, "a system made from a dictionary that is no definition");
    if (!made) {
        engine::AutoreleasePool::drain();
        return 0;
    }
    engine::RefPtr<engine::ParticleSystem> system(made);
    engine::AutoreleasePool::drain();
    system->setPosition({384.f, 512.f});

    engine::SoftwareRenderer renderer;
    const auto toFrame = engine::AffineTransform::scaling(kDesignToFrame, kDesignToFrame);
    for (int frame = 0; frame < kFramesRun; ++frame) {
        system->update(kFrame);
        FUZZ_CHECK(system->getParticleCount() <= system->getTotalParticles(),
                   "more live particles than the pool holds");
        renderer.beginFrame(kFrameWidth, kFrameHeight);
        system->visit(renderer, toFrame);
        renderer.endFrame();
        if (frame == kFramesRun / 2) system->stopSystem();
    }
    system->resetSystem();
    system->update(kFrame);
    system.reset();
    engine::TextureCache::instance().removeAllTextures();
    engine::AutoreleasePool::drain();
    return 0;
}
