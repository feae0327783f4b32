// Drawing costs of the CPU compositor at the game's 768 x 1024 frame.
//
// The baseline is one full-screen sprite; every other case also reports
// "x_baseline", its frame time as a multiple of the baseline measured in the
// same run, so the numbers compare across machines.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Director.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/RenderTexture.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/View.h"

namespace {

using namespace engine;

// --- constants ----------------------------------------------------------------

constexpr int kFrameW = 768;
constexpr int kFrameH = 1024;
constexpr int kBaselineFrames = 60;  // frames averaged for the shared baseline
constexpr int kLayerCount = 20;
constexpr int kSmallSpriteCount = 200;
constexpr int kSmallSide = 64;  // pixels
constexpr int kStampCount = 2000;
constexpr int kBrushSide = 30;  // pixels, the combing brush

// --- internal functions ----------------------------------------------------------

/// A picture like the game's full-screen art: mostly opaque, with a soft
/// translucent band and a fully transparent corner.
Texture2D* pictureTexture(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t a = 255;
            if (y > h / 2 && y < h / 2 + h / 8) a = static_cast<std::uint8_t>(64 + (x * 128) / w);
            if (x < w / 6 && y < h / 6) a = 0;
            px[static_cast<std::size_t>(y) * w + x] = packPremultiplied(
                {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 128, a});
        }
    return Texture2D::createWithPixels(px, w, h);
}

/// A round soft brush, transparent outside its circle.
Texture2D* brushTexture(int side) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(side) * side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy) / r;
            const auto a = static_cast<std::uint8_t>(d >= 1.f ? 0.f : 255.f * (1.f - d * d));
            px[static_cast<std::size_t>(y) * side + x] = packPremultiplied({255, 255, 255, a});
        }
    return Texture2D::createWithPixels(px, side, side);
}

AffineTransform rootTransform() { return {1.f, 0.f, 0.f, -1.f, 0.f, float(kFrameH)}; }

/// A tree drawn the way the Director draws a frame.
void drawFrame(SoftwareRenderer& r, Node& root) {
    r.beginFrame(kFrameW, kFrameH);
    root.visit(r, rootTransform());
    r.endFrame();
}

Node* fullScreenScene(int layers) {
    RefPtr<Texture2D> tex(pictureTexture(kFrameW, kFrameH));
    Node* root = Node::create();
    for (int i = 0; i < layers; ++i) {
        Sprite* s = Sprite::createWithTexture(tex.get());
        s->setPosition(kFrameW * 0.5f, kFrameH * 0.5f);
        root->addChild(s);
    }
    return root;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Milliseconds of one full-screen-sprite frame, measured once per run.
double baselineMs() {
    static const double ms = [] {
        SoftwareRenderer r;
        RefPtr<Node> root(fullScreenScene(1));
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

// --- benchmarks -------------------------------------------------------------------

void BM_FullScreenSprite(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Node> root(fullScreenScene(1));
    measure(state, [&] { drawFrame(r, *root); });
    AutoreleasePool::drain();
}
BENCHMARK(BM_FullScreenSprite)->Unit(benchmark::kMillisecond);

void BM_TwentyFullScreenSprites(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Node> root(fullScreenScene(kLayerCount));
    measure(state, [&] { drawFrame(r, *root); });
    AutoreleasePool::drain();
}
BENCHMARK(BM_TwentyFullScreenSprites)->Unit(benchmark::kMillisecond);

void BM_SmallRotatedSprites(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Texture2D> tex(pictureTexture(kSmallSide, kSmallSide));
    RefPtr<Node> root(Node::create());
    for (int i = 0; i < kSmallSpriteCount; ++i) {
        Sprite* s = Sprite::createWithTexture(tex.get());
        s->setPosition(float((i * 97) % kFrameW), float((i * 181) % kFrameH));
        s->setRotation(float(i * 7 % 360) + 0.5f);
        s->setScale(0.75f + float(i % 5) * 0.125f);
        root->addChild(s);
    }
    measure(state, [&] { drawFrame(r, *root); });
    AutoreleasePool::drain();
}
BENCHMARK(BM_SmallRotatedSprites)->Unit(benchmark::kMillisecond);

/// The combing canvas: a finger's worth of brush stamps into a full-screen
/// render texture between one begin() and end().
void BM_BrushStampsIntoRenderTexture(benchmark::State& state) {
    Director& d = Director::instance();
    d.setRenderer(std::make_unique<SoftwareRenderer>());
    RefPtr<RenderTexture> canvas(RenderTexture::create(kFrameW, kFrameH));
    RefPtr<Texture2D> brushTex(brushTexture(kBrushSide));
    RefPtr<Sprite> brush(Sprite::createWithTexture(brushTex.get()));
    measure(state, [&] {
        canvas->begin();
        for (int i = 0; i < kStampCount; ++i) {
            // A wavy stroke across the canvas at sub-pixel positions.
            const float t = float(i) / kStampCount;
            brush->setPosition(40.f + t * (kFrameW - 80.f), kFrameH * 0.5f + 300.f * std::sin(t * 12.f) + 0.37f);
            canvas->drawNode(brush.get());
        }
        canvas->end();
    });
    canvas->clear(0, 0, 0, 0);
    d.reset();
}
BENCHMARK(BM_BrushStampsIntoRenderTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
