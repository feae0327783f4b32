// How expensive is a busy particle system to composite? Draws 500 live,
// spinning, textured particles over a 768 x 1024 frame with the software renderer and reports
// the cost per composited pixel as a multiple of drawing one full-screen
// sprite's, timed beside it in the same iteration so the ratio means
// something anywhere (counters: see FrameBaseline.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FrameBaseline.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace {

// --- constants -----------------------------------------------------------------------------

constexpr int kParticles = 500;

// --- internal functions --------------------------------------------------------------------

/// A 32 x 32 four-pointed sparkle, premultiplied: not round, so every
/// particle's spin has to be composited as a turned quad.
engine::RefPtr<engine::Texture2D> sparkTexture() {
    constexpr int kSide = 32;
    std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = std::fabs(x + 0.5f - kSide * 0.5f) / (kSide * 0.5f);
            const float dy = std::fabs(y + 0.5f - kSide * 0.5f) / (kSide * 0.5f);
            const float a = std::clamp(1.f - (dx * dy * 8.f + (dx + dy) * 0.5f), 0.f, 1.f);
            const auto v = std::uint32_t(a * 255.f + 0.5f);
            pixels[std::size_t(y) * kSide + x] = (v << 24) | (v << 16) | (v << 8) | v;
        }
    }
    return engine::Texture2D::createWithPixels(pixels, kSide, kSide);
}

/// 500 particles alive over the whole frame: additive sparkles of 8..56
/// points with changing colours, as the celebration bursts look.
struct BusyParticles {
    engine::RefPtr<engine::Node> root;
    engine::RefPtr<engine::ParticleSystem> system;
    BusyParticles() {
        engine::Random::seed(2024);
        engine::ParticleDefinition d;
        d.maxParticles = kParticles;
        d.duration = engine::ParticleDefinition::kDurationForever;
        d.life = 4.f;
        d.lifeVar = 1.f;
        d.speed = 20.f;
        d.speedVar = 10.f;
        d.angleVar = 180.f;
        d.posVar = {bench::kFrameW * 0.5f, bench::kFrameH * 0.5f};
        d.startSize = 32.f;
        d.startSizeVar = 24.f;
        d.endSize = 16.f;
        d.startSpinVar = 180.f;
        d.endSpinVar = 180.f;
        d.startColor = {1.f, 0.8f, 0.4f, 1.f};
        d.startColorVar = {0.f, 0.2f, 0.4f, 0.f};
        d.endColor = {0.6f, 0.6f, 1.f, 0.4f};
        d.blend = engine::BlendFunc::additive();
        system = engine::ParticleSystem::createWithDefinition(d);
        system->setTexture(sparkTexture().get());
        system->setPosition(bench::kFrameW * 0.5f, bench::kFrameH * 0.5f);
        system->setEmissionRate(1e6f);  // fill the pool at once
        system->update(1.f / 60.f);
        root = engine::Node::create();
        root->addChild(system.get());
    }
};

// --- benchmarks ------------------------------------------------------------------------------

void BM_FullScreenSprite(benchmark::State& state) {
    engine::SoftwareRenderer r;
    engine::RefPtr<engine::Node> root(bench::fullScreenScene());
    bench::measure(state, r, [&] { bench::drawFrame(r, *root); });
    engine::AutoreleasePool::drain();
}
BENCHMARK(BM_FullScreenSprite)->Unit(benchmark::kMillisecond);

void BM_Particles500(benchmark::State& state) {
    BusyParticles scene;
    if (scene.system->getParticleCount() != kParticles) {
        state.SkipWithError("the particle pool did not fill");
        return;
    }
    engine::SoftwareRenderer r;
    bench::drawFrame(r, *scene.root);  // warm-up
    bench::measure(state, r, [&] { bench::drawFrame(r, *scene.root); });
    state.counters["particles"] = scene.system->getParticleCount();
    engine::AutoreleasePool::drain();
}
BENCHMARK(BM_Particles500)->Unit(benchmark::kMillisecond);

/// Simulation alone (no drawing), for comparison: one frame's update of 500.
void BM_Particles500Update(benchmark::State& state) {
    BusyParticles scene;
    for (auto _ : state) {
        scene.system->update(1.f / 60.f);
        benchmark::DoNotOptimize(scene.system->getParticleCount());
    }
    state.counters["particles"] = scene.system->getParticleCount();
}
BENCHMARK(BM_Particles500Update)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
