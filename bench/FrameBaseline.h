#pragma once
// The yardstick the drawing benchmarks share: one full-screen sprite drawn
// at the game's 768 x 1024 frame with the software renderer. Every case
// reports "ms" (wall time of one frame) and "x_baseline" (that time over
// the baseline's, measured in the same program), so the ratios compare
// across machines and across benchmark programs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace bench {

// --- constants ----------------------------------------------------------------

inline constexpr int kFrameW = 768;  // pixels
inline constexpr int kFrameH = 1024;
/// Frames averaged for the baseline.
inline constexpr int kBaselineFrames = 60;

// --- functions ------------------------------------------------------------------

/// A picture like the game's full-screen art: mostly opaque, with a soft
/// translucent band and a fully transparent corner.
inline engine::Texture2D* pictureTexture(int w, int h) {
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
inline engine::AffineTransform rootTransform() { return {1.f, 0.f, 0.f, -1.f, 0.f, float(kFrameH)}; }

/// A tree drawn the way the director draws a frame.
inline void drawFrame(engine::SoftwareRenderer& r, engine::Node& root) {
    r.beginFrame(kFrameW, kFrameH);
    root.visit(r, rootTransform());
    r.endFrame();
    benchmark::DoNotOptimize(r.frame().pixels);
}

/// `layers` full-screen sprites of the picture, stacked (autoreleased root).
inline engine::Node* fullScreenScene(int layers = 1) {
    engine::RefPtr<engine::Texture2D> tex(pictureTexture(kFrameW, kFrameH));
    engine::Node* root = engine::Node::create();
    for (int i = 0; i < layers; ++i) {
        engine::Sprite* s = engine::Sprite::createWithTexture(tex.get());
        s->setPosition(kFrameW * 0.5f, kFrameH * 0.5f);
        root->addChild(s);
    }
    return root;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Milliseconds of one full-screen-sprite frame, measured once per program.
inline double baselineMs() {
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

/// Times the loop body by hand so each case can report its milliseconds
/// and its multiple of the baseline.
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

}  // namespace bench
