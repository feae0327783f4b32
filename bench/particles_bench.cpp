// How expensive is a busy particle system to composite? Draws 500 live,
// spinning, textured particles over a 768 x 1024 frame with the software renderer and reports
// the cost as a multiple of drawing one full-screen sprite, measured in the
// same program on the same machine so the ratio means something anywhere.
//
// Counters:
//   ms           wall time of one frame (begin, draw, end)
//   x_baseline   that time divided by the full-screen sprite's

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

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

constexpr int kWidth = 768;  // frame, pixels
constexpr int kHeight = 1024;
constexpr int kParticles = 500;
/// Frames timed for the baseline before the particle benchmark starts.
constexpr int kBaselineFrames = 60;

// --- internal functions --------------------------------------------------------------------

// The baseline is measured exactly as bench/draw_bench.cpp measures it (same
// picture, warm-up, frame count and root transform), so "x_baseline" here and
// there are the same unit.

/// A picture like the game's full-screen art: mostly opaque, with a soft
/// translucent band and a fully transparent corner.
engine::Texture2D* pictureTexture(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t a = 255;
            if (y > h / 2 && y < h / 2 + h / 8) a = static_cast<std::uint8_t>(64 + (x * 128) / w);
            if (x < w / 6 && y < h / 6) a = 0;
            px[static_cast<std::size_t>(y) * w + x] = engine::packPremultiplied(
                {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 128, a});
        }
    return engine::Texture2D::createWithPixels(px, w, h);
}

/// Design points (y up) to frame pixels (y down), as the director draws.
engine::AffineTransform rootTransform() { return {1.f, 0.f, 0.f, -1.f, 0.f, float(kHeight)}; }

/// A tree drawn the way the Director draws a frame.
void drawFrame(engine::SoftwareRenderer& r, engine::Node& root) {
    r.beginFrame(kWidth, kHeight);
    root.visit(r, rootTransform());
    r.endFrame();
    benchmark::DoNotOptimize(r.frame().pixels);
}

engine::Node* fullScreenScene() {
    engine::RefPtr<engine::Texture2D> tex(pictureTexture(kWidth, kHeight));
    engine::Node* root = engine::Node::create();
    engine::Sprite* s = engine::Sprite::createWithTexture(tex.get());
    s->setPosition(kWidth * 0.5f, kHeight * 0.5f);
    root->addChild(s);
    return root;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Milliseconds of one full-screen-sprite frame, measured once per run.
double baselineMs() {
    static const double ms = [] {
        engine::SoftwareRenderer r;
        engine::RefPtr<engine::Node> root(fullScreenScene());
        drawFrame(r, *root);  // warm-up: frame buffer allocated
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBaselineFrames; ++i) drawFrame(r, *root);
        return secondsSince(start) * 1000.0 / kBaselineFrames;
    }();
    return ms;
}

/// Times the loop body by hand so each case can report its milliseconds and
/// its multiple of the baseline.
template <class F>
void measure(benchmark::State& state, F&& frame) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        total += secondsSince(start);
    }
    const double ms = total * 1000.0 / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["x_baseline"] = ms / baselineMs();
}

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
        d.posVar = {kWidth * 0.5f, kHeight * 0.5f};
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
        system->setPosition(kWidth * 0.5f, kHeight * 0.5f);
        system->setEmissionRate(1e6f);  // fill the pool at once
        system->update(1.f / 60.f);
        root = engine::Node::create();
        root->addChild(system.get());
    }
};

// --- benchmarks ------------------------------------------------------------------------------

void BM_FullScreenSprite(benchmark::State& state) {
    engine::SoftwareRenderer r;
    engine::RefPtr<engine::Node> root(fullScreenScene());
    measure(state, [&] { drawFrame(r, *root); });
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
    drawFrame(r, *scene.root);  // warm-up
    measure(state, [&] { drawFrame(r, *scene.root); });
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
