// The cost of one touch-move event in the spa while a tool is over the hair:
// the whole road from the host's touch entry through the director's
// conversion and dispatch to the spa's move handler, which moves the tool
// and tests its box against the hair, the coat, the 21 lather patches and
// the 50 water drops. Reported per move and as a fraction of a 60 fps frame
// ("frame_fraction", and how many moves fit in one frame), since a finger
// sends about one move per frame.
//
// The game runs headless on the generated assets with a renderer that draws
// nothing; no frame is stepped between moves, so only the event is timed.

#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <string>

#include "app/AppDelegate.h"
#include "app/NativeEntry.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "scenes/Hair_Spa.h"
#include "scenes/SpaTools.h"

namespace {

// --- constants ----------------------------------------------------------------

constexpr double kFrameSeconds = 1.0 / 60.0;
/// Moves between two drains of the autorelease pool (drops that start
/// dripping make actions, which a frame would otherwise free).
constexpr int kMovesPerDrain = 256;

/// Where the finger holds each tool so that its working part is over the
/// middle of the hair, in grid points.
struct BenchTool {
    const char* name;
    engine::Vec2 pickUp;  // on the tool at home
    engine::Vec2 finger;  // over the hair
};
constexpr std::array<BenchTool, 3> kTools = {{
    {"shampoo", {134, 565}, {361, 272}},  // nozzle on the patches
    {"shower", {700, 80}, {421, 597}},    // spray on the patches, the coat and the drops
    {"dryer", {110, 90}, {250, 400}},     // air on the hair and the drops
}};

// --- internal functions -------------------------------------------------------------

void sendTouch(engine::TouchPhase phase, engine::Vec2 grid) {
    auto& director = engine::Director::instance();
    const engine::Vec2 view = director.convertToUI(grid);
    const engine::TouchPoint p{0, view.x, view.y};
    director.handleTouches(phase, std::span<const engine::TouchPoint>(&p, 1));
}

void BM_SpaTouchMove(benchmark::State& state) {
    const BenchTool& tool = kTools[static_cast<std::size_t>(state.range(0))];
    const engine::LogSink previous = engine::setLogSink([](const std::string&) {});
    auto& director = engine::Director::instance();
    tavolin::nativeShutdownForTests();
    director.reset();
    engine::FileSystem::setAssetRoot(TAVOLIN_ASSET_DIR);
    engine::KeyValueStore::instance().reset();
    tavolin::AppConfig config;
    config.firstScene = "Hair_Spa";
    tavolin::nativeSurfaceCreated(768, 1024, config);
    director.stepFrame(0);

    sendTouch(engine::TouchPhase::Began, tool.pickUp);
    director.stepFrame(kFrameSeconds);
    int moves = 0;
    for (auto _ : state) {
        // A finger never holds perfectly still: alternate by half a point.
        sendTouch(engine::TouchPhase::Moved, tool.finger + engine::Vec2(moves % 2 ? 0.5f : -0.5f, 0));
        if (++moves % kMovesPerDrain == 0) engine::AutoreleasePool::drain();
    }
    state.SetLabel(tool.name);
    // frame_fraction: one move's time over a 60 fps frame (printed with SI
    // prefixes: 18u is 0.000018); moves_per_frame: its inverse.
    state.counters["frame_fraction"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["moves_per_frame"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate);

    sendTouch(engine::TouchPhase::Ended, tool.finger);
    director.stepFrame(kFrameSeconds);
    tavolin::nativeShutdownForTests();
    director.reset();
    engine::setLogSink(previous);
}

}  // namespace

BENCHMARK(BM_SpaTouchMove)->DenseRange(0, static_cast<int>(kTools.size()) - 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
