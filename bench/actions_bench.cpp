// The cost of stepping actions: one director frame over a scene of 1,000
// sprites, each running one action, drawn with the renderer that draws
// nothing, so the frame is the scheduler, the action manager, the actions and
// a tree walk. Reported per node ("per_node": time of one node's share of a
// frame), so the numbers stay comparable if the count changes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Easing.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace {

using namespace engine;

// --- constants ----------------------------------------------------------------

constexpr int kNodeCount = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kSpriteSide = 16;  // pixels

enum class Mix : int {
    /// One repeat-forever move-by per sprite: the cheapest steady action.
    Moves = 0,
    /// What the game's scenes run: eased sequences with delays and calls,
    /// spawns of scale and fade, jumps, all repeating forever.
    Scenes = 1,
};

// --- internal functions -------------------------------------------------------------

void noop() {}

Action* actionFor(Mix mix, int i) {
    const float d = 0.25f + 0.05f * float(i % 7);
    if (mix == Mix::Moves) return RepeatForever::create(MoveBy::create(d, {10, 0}));
    switch (i % 4) {
        case 0:
            return RepeatForever::create(
                Sequence::create({EaseBackOut::create(MoveBy::create(d, {20, 0})), DelayTime::create(0.1f),
                                  CallFunc::create(noop), EaseBackIn::create(MoveBy::create(d, {-20, 0}))}));
        case 1:
            return RepeatForever::create(
                Sequence::create({Spawn::create({ScaleTo::create(d, 1.2f), FadeTo::create(d * 0.5f, 128)}),
                                  Spawn::create({ScaleTo::create(d, 1.f), FadeTo::create(d * 0.5f, 255)})}));
        case 2:
            return RepeatForever::create(
                Sequence::create({EaseElasticOut::create(RotateBy::create(d, 20.f)), RotateBy::create(d, -40.f),
                                  EaseBounceOut::create(RotateBy::create(d, 20.f))}));
        default:
            return RepeatForever::create(
                Sequence::create({JumpBy::create(d, {0, 0}, 15, 2), TintBy::create(d, -10, 5, 0),
                                  Repeat::create(TintBy::create(d, 5, -2, 0), 2)}));
    }
}

// --- benchmarks ------------------------------------------------------------------------

void BM_StepFrameWithActions(benchmark::State& state) {
    const auto mix = static_cast<Mix>(state.range(0));
    Director& director = Director::instance();
    director.reset();
    director.createView();
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    director.stepFrame(0);

    const std::vector<std::uint32_t> pixels(kSpriteSide * kSpriteSide, 0xff336699u);
    RefPtr<Texture2D> texture(Texture2D::createWithPixels(pixels, kSpriteSide, kSpriteSide));
    for (int i = 0; i < kNodeCount; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture.get());
        sprite->setPosition(float(i % 40) * 19.f, float(i / 40) * 40.f);
        scene->addChild(sprite);
        sprite->runAction(actionFor(mix, i));
    }
    director.stepFrame(kFrameSeconds);  // every action past its first step

    for (auto _ : state) director.stepFrame(kFrameSeconds);

    state.counters["per_node"] = benchmark::Counter(
        double(kNodeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["nodes"] = double(kNodeCount);
    director.reset();
}

BENCHMARK(BM_StepFrameWithActions)->Arg(int(Mix::Moves))->Arg(int(Mix::Scenes))->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
