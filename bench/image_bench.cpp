// Picture work and the frames it can stall, on the generated assets:
//
// - BM_DecodePicture: decoding one PNG already in memory (per pixel).
// - BM_ColdSwitch / BM_DecodeScenePictures: building a scene from an empty
//   texture cache up to its first composited frame, beside decoding the same
//   pictures one after another and nothing else. Their ratio is what the
//   switch costs beyond its pictures.
// - BM_PlayFrame: one composited frame of a scene that changes a picture
//   the way play does (a design's stage end, the accessory list opening, the
//   shower picked up), and the same frame without the change ("steady"), the
//   scene built beforehand with time for its work behind the scenes to end,
//   as a player's seconds of tracing give it.
// - BM_TourFrames: the built-in tour played as the window plays it (every
//   frame composited, pictures decoded ahead), the game logic of every frame
//   timed, a touch or key counted with the frame that follows it as the
//   window handles it. Frames that build or switch a scene (a "scene:" or an
//   analytics screen line in the trace) are counted apart from play. The
//   counters give the worst play frame, its 99th percentile, how many play
//   frames spent more than 4 ms, and the worst scene-switch frame; the label
//   names the worst play frame's script line. The bench plays frames back
//   to back, several times faster than the window's 60 a second; while the
//   workers have a job (a share being written, pictures decoded ahead) it
//   keeps to the window's clock instead, so that work has the time the
//   window gives it and a frame that waits for it waits as long as it would
//   in the window, not longer.
//
// Run with --benchmark_repetitions=5 and read the medians: the machine is
// shared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Script.h"
#include "Session.h"
#include "Trace.h"

#include "app/AppDelegate.h"
#include "app/NativeEntry.h"
#include "app/SceneRegistry.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Image.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/PictureSave.h"
#include "engine/Ref.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/TextureCache.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrImage.h"
#include "scenes/HairDesignBase.h"
#include "scenes/Hair_Spa.h"
#include "scenes/HelloWorld.h"
#if __has_include("engine/BackgroundWork.h")
#include "engine/BackgroundWork.h"
#define TAVOLIN_BENCH_HAS_WORKERS 1
#endif

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void quietLog() {
    engine::setLogSink([](const std::string&) {});
}

void waitForBackgroundWork() {
#ifdef TAVOLIN_BENCH_HAS_WORKERS
    engine::BackgroundWork::drain();
#endif
}

/// The window's clock while the workers have a job: when it would show the
/// next frame. Zero while they are idle and the bench runs flat out.
struct WindowClock {
    std::chrono::steady_clock::time_point next{};

    /// After a frame: waits until the window would show the next one, one
    /// interval after the last, if the workers are busy.
    void keep() {
#ifdef TAVOLIN_BENCH_HAS_WORKERS
        if (!engine::BackgroundWork::busy()) {
            next = {};
            return;
        }
        if (next == std::chrono::steady_clock::time_point{}) next = std::chrono::steady_clock::now();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kFrameSeconds));
        std::this_thread::sleep_until(next);
#endif
    }
};

/// Shuts the game down and empties every cache: the next scene starts cold.
void shutDown() {
    tavolin::resetApplication();
    waitForBackgroundWork();
    engine::AutoreleasePool::drain();
    quietLog();
}

/// The game on the generated assets with `scene` first and a compositor that
/// draws; returns once the scene is built, before its first frame.
void boot(const std::string& scene) {
    shutDown();
    engine::FileSystem::setAssetRoot(TAVOLIN_ASSET_DIR);
    engine::KeyValueStore::instance().reset();
    auto& director = engine::Director::instance();
    director.setRenderer(std::make_unique<engine::SoftwareRenderer>());
    tavolin::AppConfig config;
    config.firstScene = scene;
    tavolin::nativeSurfaceCreated(768, 1024, config);
}

std::vector<std::uint8_t> assetBytes(const std::string& name) {
    auto bytes = engine::FileSystem::readAsset(name);
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

/// The texture cache's keys, read from its dump.
std::vector<std::string> cachedNames() {
    std::vector<std::string> names;
    engine::setLogSink([&](const std::string& line) {
        const auto open = line.find('"');
        const auto close = line.find('"', open + 1);
        if (line.rfind("TextureCache: \"", 0) == 0 && close != std::string::npos)
            names.push_back(line.substr(open + 1, close - open - 1));
    });
    engine::TextureCache::instance().dumpCachedTextureInfo();
    quietLog();
    return names;
}

// --- decoding ---------------------------------------------------------------------

constexpr std::array<const char*, 5> kPictures = {"Hair_Design1_4.png", "main_bg.png", "new_background.png",
                                                  "ClipArt_Panel.png", "level_hair5.png"};

void BM_DecodePicture(benchmark::State& state) {
    quietLog();
    engine::FileSystem::setAssetRoot(TAVOLIN_ASSET_DIR);
    const std::string name = kPictures[std::size_t(state.range(0))];
    const std::vector<std::uint8_t> bytes = assetBytes(name);
    std::size_t pixels = 0;
    for (auto _ : state) {
        const engine::Image image = engine::Image::fromPng(bytes, name);
        pixels = std::size_t(image.width()) * std::size_t(image.height());
        benchmark::DoNotOptimize(image.pixels().data());
    }
    state.SetLabel(name);
    state.counters["pixels"] = double(pixels);
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// --- cold scene switches ---------------------------------------------------------------

constexpr std::array<const char*, 5> kScenes = {"HelloWorld", "LevelScreen", "HairStyleSelect", "Hair_Spa",
                                                "HairDesign1"};

void BM_ColdSwitch(benchmark::State& state) {
    const std::string scene = kScenes[std::size_t(state.range(0))];
    auto& director = engine::Director::instance();
    for (auto _ : state) {
        state.PauseTiming();
        boot("");  // the game started, no scene yet, nothing in the caches
        director.stepFrame(0, true);
        state.ResumeTiming();
        // Its pictures are read while the scene is built; the first frame
        // shows them.
        director.replaceScene(tavolin::createScene(scene));
        director.stepFrame(0, true);
    }
    state.SetLabel(scene);
    shutDown();
}

void BM_DecodeScenePictures(benchmark::State& state) {
    const std::string scene = kScenes[std::size_t(state.range(0))];
    boot(scene);
    engine::Director::instance().stepFrame(0, true);
    std::vector<std::vector<std::uint8_t>> files;
    for (const std::string& name : cachedNames())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) files.push_back(assetBytes(name));
    shutDown();
    for (auto _ : state)
        for (const auto& bytes : files) benchmark::DoNotOptimize(engine::Image::fromPng(bytes).pixels().data());
    state.SetLabel(scene + " (" + std::to_string(files.size()) + " pictures)");
}

// --- frames during play ------------------------------------------------------------------

struct PlayCase {
    const char* name;
    const char* scene;
    /// What the touch does; nullptr for the steady frame.
    std::function<void(engine::Layer*)> change;
};

tavolin::HairDesignBase* design(engine::Layer* layer) { return dynamic_cast<tavolin::HairDesignBase*>(layer); }

const std::vector<PlayCase>& playCases() {
    static const std::vector<PlayCase> cases = {
        {"design1 steady", "HairDesign1", nullptr},
        {"design1 stage end", "HairDesign1",
         [](engine::Layer* l) { design(l)->hairSprite->imageChange("Hair_Design1_4.png"); }},
        {"design6 stage end", "HairDesign6",
         [](engine::Layer* l) { design(l)->hairSprite->imageChange("Hair_Design6_9.png"); }},
        {"design1 accessory list", "HairDesign1", [](engine::Layer* l) { design(l)->brooch_panel(nullptr); }},
        {"spa steady", "Hair_Spa", nullptr},
        {"spa shower picked up", "Hair_Spa",
         [](engine::Layer* l) { dynamic_cast<tavolin::Hair_Spa*>(l)->showerTool->imageChange("spa_shower_2.png"); }},
    };
    return cases;
}

void BM_PlayFrame(benchmark::State& state) {
    const PlayCase& c = playCases()[std::size_t(state.range(0))];
    auto& director = engine::Director::instance();
    for (auto _ : state) {
        state.PauseTiming();
        boot(c.scene);
        for (int i = 0; i < 30; ++i) director.stepFrame(kFrameSeconds, true);
        waitForBackgroundWork();
        engine::Scene* running = director.getRunningScene();
        auto* layer = running && !running->getChildren().empty()
                          ? dynamic_cast<engine::Layer*>(running->getChildren().front())
                          : nullptr;
        state.ResumeTiming();
        if (c.change && layer) c.change(layer);
        director.stepFrame(kFrameSeconds, true);
    }
    state.SetLabel(c.name);
    shutDown();
}

// --- the share ----------------------------------------------------------------------------

tavolin::HelloWorld* mainMenuReadyToShare() {
    boot("HelloWorld");
    auto& director = engine::Director::instance();
    for (int i = 0; i < 60; ++i) director.stepFrame(kFrameSeconds, true);
    engine::Scene* running = director.getRunningScene();
    auto* menu = running && !running->getChildren().empty()
                     ? dynamic_cast<tavolin::HelloWorld*>(running->getChildren().front())
                     : nullptr;
    if (!menu) return nullptr;
    menu->ActionOnSettingPanel(menu->settingItem);
    for (int i = 0; i < 70; ++i) director.stepFrame(kFrameSeconds, true);
    waitForBackgroundWork();
    return menu;
}

/// The share button's tap: the picture drawn and handed to a worker.
void BM_ShareTap(benchmark::State& state) {
    auto& director = engine::Director::instance();
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "tavolin-bench-image-share";
    for (auto _ : state) {
        state.PauseTiming();
        tavolin::HelloWorld* menu = mainMenuReadyToShare();
        engine::FileSystem::setWritablePath(dataDir.string());
        state.ResumeTiming();
        if (menu) menu->ActionOnSettingPanel(menu->shareItem);
        state.PauseTiming();
        director.stepFrame(kFrameSeconds, true);
        waitForBackgroundWork();
        state.ResumeTiming();
    }
    shutDown();
    std::filesystem::remove_all(dataDir);
}

/// What the worker does for a share: the menu's 768 x 1024 picture encoded
/// and written atomically (synced, renamed), waited for.
void BM_ShareSave(benchmark::State& state) {
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "tavolin-bench-image-save";
    std::filesystem::create_directories(dataDir);
    boot("HelloWorld");
    auto& director = engine::Director::instance();
    for (int i = 0; i < 60; ++i) director.stepFrame(kFrameSeconds, true);
    engine::RenderTexture* canvas = engine::RenderTexture::create(768, 1024);
    canvas->begin();
    canvas->drawNode(director.getRunningScene());
    canvas->end();
    const engine::Image picture = canvas->newImage();
    for (auto _ : state) {
        std::vector<std::uint32_t> pixels = picture.pixels();
        const auto save = engine::PictureSave::start((dataDir / "share.png").string(), std::move(pixels), 768, 1024);
        benchmark::DoNotOptimize(save->finish());
    }
    shutDown();
    std::filesystem::remove_all(dataDir);
}

// --- the tour's frames ---------------------------------------------------------------------

constexpr double kPlayFrameBudgetMs = 4.0;

desktop::Script tourScript() {
    std::ifstream in(TAVOLIN_TOUR_SCRIPT, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    tavolin::registerAllScenes();
    desktop::ScriptResult parsed =
        desktop::parseScript(text.str(), "tour.script", desktop::ScriptContext{tavolin::registeredScenes()});
    if (auto* script = std::get_if<desktop::Script>(&parsed)) return std::move(*script);
    return {};
}

void BM_TourFrames(benchmark::State& state) {
    shutDown();
    const desktop::Script script = tourScript();
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "tavolin-bench-image-tour";
    std::vector<double> play;
    double worstSwitch = 0;
    double worstPlay = 0;
    int worstPlayLine = 0;
    for (auto _ : state) {
        play.clear();
        worstSwitch = worstPlay = 0;
        std::filesystem::remove_all(dataDir);
        desktop::SessionConfig config;
        config.assetDir = TAVOLIN_ASSET_DIR;
        config.dataDir = dataDir.string();
        config.drawEveryFrame = true;
        bool switching = false;
        desktop::Trace trace;
        trace.setSink([&](const std::string& line) {
            if (line.find(" scene: ") != std::string::npos || line.find("Analytics.sendScreen") != std::string::npos)
                switching = true;
        });
        {
            desktop::Session session(config, trace);
            session.start();
            desktop::StepCursor cursor(script);
            double input = 0;  // seconds of touch and key handling before the next frame
            WindowClock windowClock;
            for (desktop::Step step; cursor.next(step);) {
                if (const auto* frames = std::get_if<desktop::FramesStep>(&step.action)) {
                    for (long i = 0; i < frames->count; ++i) {
                        session.frame(desktop::kScriptFrameSeconds, true);
                        const double ms = (session.lastFrameTimes().logic() + input) * 1000.0;
                        input = 0;
                        if (switching) {
                            worstSwitch = std::max(worstSwitch, ms);
                        } else {
                            play.push_back(ms);
                            if (ms > kPlayFrameBudgetMs && std::getenv("TAVOLIN_BENCH_VERBOSE"))
                                std::fprintf(stderr, "play frame over budget: line %d, %.2f ms\n", step.line, ms);
                            if (ms > worstPlay) {
                                worstPlay = ms;
                                worstPlayLine = step.line;
                            }
                        }
                        switching = false;
                        windowClock.keep();
                    }
                } else if (!std::holds_alternative<desktop::ShotStep>(step.action)) {
                    const auto start = std::chrono::steady_clock::now();
                    session.play(step.action);
                    input += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
            }
        }
        waitForBackgroundWork();
        quietLog();
    }
    std::sort(play.begin(), play.end());
    const auto over = std::count_if(play.begin(), play.end(), [](double ms) { return ms > kPlayFrameBudgetMs; });
    state.counters["play_frames"] = double(play.size());
    state.counters["play_max_ms"] = worstPlay;
    state.counters["play_p99_ms"] = play.empty() ? 0.0 : play[play.size() * 99 / 100];
    state.counters["play_over_4ms"] = double(over);
    state.counters["switch_max_ms"] = worstSwitch;
    state.SetLabel("worst play frame after tour.script line " + std::to_string(worstPlayLine));
    std::filesystem::remove_all(dataDir);
}

}  // namespace

BENCHMARK(BM_DecodePicture)->DenseRange(0, int(kPictures.size()) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdSwitch)->DenseRange(0, int(kScenes.size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DecodeScenePictures)->DenseRange(0, int(kScenes.size()) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ShareTap)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ShareSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TourFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
