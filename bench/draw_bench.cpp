// Drawing costs of the CPU compositor at the game's 768 x 1024 frame.
//
// Each case is timed beside the blit (one full-screen sprite) in the same
// iteration and reports "x_blit_px", its cost per composited pixel over the
// blit's (see FrameBaseline.h). For medians of 5:
//   tavolin_bench_draw --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "FrameBaseline.h"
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
using namespace bench;

// --- constants ----------------------------------------------------------------

constexpr int kLayerCount = 20;
constexpr int kSmallSpriteCount = 200;
constexpr int kSmallSide = 64;  // pixels
constexpr int kStampCount = 2000;
constexpr int kBrushSide = 30;  // pixels, the combing brush
constexpr int kPanelSide = 560;  // pixels, a pop-up panel at its full size
constexpr int kPanelItemCount = 20;
constexpr int kPanelItemSide = 100;  // pixels
constexpr int kGrowFrames = 30;      // half a second at 60 frames a second

// --- internal functions ----------------------------------------------------------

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

// --- benchmarks -------------------------------------------------------------------

void BM_FullScreenSprite(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Node> root(fullScreenScene(1));
    measure(state, r, [&] { drawFrame(r, *root); });
    AutoreleasePool::drain();
}
BENCHMARK(BM_FullScreenSprite)->Unit(benchmark::kMillisecond);

void BM_TwentyFullScreenSprites(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Node> root(fullScreenScene(kLayerCount));
    measure(state, r, [&] { drawFrame(r, *root); });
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
    // The argument is the widest step the span loop may take (8: AVX2 where
    // the processor has it, the default; 4: SSE2; 1: scalar, as a build
    // without SIMD).
    SoftwareRenderer::limitSpanWidth(int(state.range(0)));
    measure(state, r, [&] { drawFrame(r, *root); });
    SoftwareRenderer::limitSpanWidth(8);
    AutoreleasePool::drain();
}
BENCHMARK(BM_SmallRotatedSprites)->ArgName("width")->Arg(8)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

/// The combing canvas: a finger's worth of brush stamps into a full-screen
/// render texture between one begin() and end().
void BM_BrushStampsIntoRenderTexture(benchmark::State& state) {
    Director& d = Director::instance();
    d.setRenderer(std::make_unique<SoftwareRenderer>());
    const auto& r = static_cast<const SoftwareRenderer&>(d.renderer());
    RefPtr<RenderTexture> canvas(RenderTexture::create(kFrameW, kFrameH));
    RefPtr<Texture2D> brushTex(brushTexture(kBrushSide));
    RefPtr<Sprite> brush(Sprite::createWithTexture(brushTex.get()));
    measure(state, r, [&] {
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

/// A pop-up panel growing from nothing to its full size (the colour panel
/// opening): its background and twenty items drawn at a scale that changes
/// every frame, so nothing made for one frame's scale serves the next.
void BM_GrowingPanel(benchmark::State& state) {
    SoftwareRenderer r;
    RefPtr<Texture2D> back(pictureTexture(kPanelSide, kPanelSide));
    RefPtr<Texture2D> item(pictureTexture(kPanelItemSide, kPanelItemSide));
    RefPtr<Node> root(fullScreenScene(1));
    Node* panel = Node::create();
    panel->setPosition(kFrameW * 0.5f, kFrameH * 0.5f);
    root->addChild(panel);
    panel->addChild(Sprite::createWithTexture(back.get()));
    for (int i = 0; i < kPanelItemCount; ++i) {
        Sprite* s = Sprite::createWithTexture(item.get());
        s->setPosition(float((i % 5) * 110 - 220), float((i / 5) * 120 - 180));
        panel->addChild(s);
    }
    int frame = 0;
    measure(state, r, [&] {
        // Grows from a tenth to the full size, then starts again.
        panel->setScale(0.1f + 0.9f * float(frame % kGrowFrames + 1) / kGrowFrames);
        ++frame;
        drawFrame(r, *root);
    });
    AutoreleasePool::drain();
}
BENCHMARK(BM_GrowingPanel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
