#pragma once
// The yardstick the drawing benchmarks share: one full-screen sprite drawn
// at the game's 768 x 1024 frame with the software renderer, a plain copy.
// Every case is timed beside a blit frame in the same iteration and reports
// its cost per composited pixel as a multiple of the blit's, so the ratios
// compare across machines and across benchmark programs, and a shared
// machine's load moves both sides of each ratio alike.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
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

/// This thread's CPU time: on a shared machine, time spent waiting for a core
/// is not the compositor's.
struct CpuClock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

inline double secondsSince(double start) { return CpuClock::now() - start; }

/// The yardstick: one full-screen sprite, a plain copy of 768 x 1024 pixels,
/// with its own renderer so that it never shares a frame with a case.
struct Blit {
    engine::SoftwareRenderer renderer;
    engine::RefPtr<engine::Node> root{fullScreenScene()};
    Blit() { drawFrame(renderer, *root); }  // frame buffer allocated, texture warm
    /// Seconds of one blit frame.
    double time() {
        const double start = CpuClock::now();
        drawFrame(renderer, *root);
        return secondsSince(start);
    }
};

/// Times each repetition's case frame beside one blit frame, in the same
/// iteration, so a machine that slows down or speeds up mid-run moves both.
/// `counted` is the renderer the case draws with: its composited pixels give
/// the cost per pixel. Counters (medians over repetitions with
/// --benchmark_repetitions=5):
///   ms          CPU time of one case frame
///   blit_ms     CPU time of one blit frame, measured beside it
///   x_blit      case frame over blit frame
///   mpx         million pixels the case composites a frame
///   x_blit_px   cost per composited pixel over the blit's per pixel
template <class F>
void measure(benchmark::State& state, const engine::SoftwareRenderer& counted, F&& frame) {
    Blit blit;
    const unsigned long long blitPixels = static_cast<unsigned long long>(kFrameW) * kFrameH;
    double caseSeconds = 0, blitSeconds = 0;
    unsigned long long casePixels = 0;
    for (auto _ : state) {
        blitSeconds += blit.time();
        const unsigned long long before = counted.compositedPixels();
        const double start = CpuClock::now();
        frame();
        caseSeconds += secondsSince(start);
        casePixels += counted.compositedPixels() - before;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = caseSeconds * 1000.0 / n;
    state.counters["blit_ms"] = blitSeconds * 1000.0 / n;
    state.counters["x_blit"] = caseSeconds / blitSeconds;
    state.counters["mpx"] = double(casePixels) / n / 1e6;
    if (casePixels > 0)
        state.counters["x_blit_px"] = (caseSeconds / double(casePixels)) / (blitSeconds / (double(blitPixels) * n));
}

}  // namespace bench
