// What real frames cost: plays the built-in tour headless and, at each of its
// screenshots, composites that moment's scene again and again beside the
// blit (one full-screen sprite, a plain copy of the frame), repetition by
// repetition, so each frame's cost is a ratio measured side by side.
//
// One line per shot: the composited megapixels of the frame (overdraw
// included), its median CPU time, the blit's median CPU time, and the medians
// of two per-repetition ratios: x_blit, frame over blit (the frame and the
// blit have the same 768 x 1024 pixels: the cost per frame pixel), and
// x_blit_px, the cost per composited pixel over the blit's (what the
// compositor's paths cost, overdraw aside). Then the medians over all shots
// and the worst x_blit_px. scripts/bench-frames sorts the worst to the top.
//   tavolin_bench_frames [--reps N] [--frames N] [--only TEXT] [--span-width N]
// --span-width narrows the compositor's widest loops (8: AVX2 where the
// processor has it, the default; 4: SSE2; 1: scalar), so that two of them
// are compared in one binary: two builds differ in where their loops fall
// in memory too, which moved some frames by 10% on its own.
// The host's cards (drawn over the game by the runner) are not part of the
// scene and are left out.

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameBaseline.h"
#include "Script.h"
#include "Session.h"
#include "Trace.h"
#include "app/SceneRegistry.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/View.h"

namespace {

namespace fs = std::filesystem;

// --- constants ----------------------------------------------------------------

/// Repetitions per shot (the medians are over these).
constexpr int kDefaultReps = 5;
/// Frames of each side timed in one repetition.
constexpr int kDefaultFrames = 4;

// --- types -------------------------------------------------------------------------

struct ShotCost {
    std::string name;
    double megapixels = 0;
    double frameMs = 0;
    double blitMs = 0;
    double ratio = 0;       // frame over blit
    double pixelRatio = 0;  // per composited pixel over the blit's per pixel
};

// --- internal functions -------------------------------------------------------------

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/// The running scene drawn once, as the director draws a frame.
void drawRunningScene(engine::SoftwareRenderer& r) {
    engine::Director& d = engine::Director::instance();
    const engine::Size frame = d.getView()->getFrameSize();
    r.beginFrame(int(frame.width), int(frame.height));
    if (engine::Scene* s = d.getRunningScene()) s->visit(r, d.getView()->designToFrameTransform());
    r.endFrame();
}

ShotCost measureShot(const std::string& name, engine::SoftwareRenderer& r, bench::Blit& blit, int reps, int frames) {
    ShotCost cost;
    cost.name = name;
    std::vector<double> frameMs, blitMs, ratios, pixelRatios;
    const double blitPixels = double(bench::kFrameW) * bench::kFrameH;
    drawRunningScene(r);  // warm: tinted copies and scratch made
    for (int rep = 0; rep < reps; ++rep) {
        double b = 0, f = 0;
        unsigned long long pixels = 0;
        for (int i = 0; i < frames; ++i) b += blit.time();
        for (int i = 0; i < frames; ++i) {
            const unsigned long long before = r.compositedPixels();
            const double start = bench::CpuClock::now();
            drawRunningScene(r);
            f += bench::secondsSince(start);
            pixels += r.compositedPixels() - before;
        }
        frameMs.push_back(f * 1000.0 / frames);
        blitMs.push_back(b * 1000.0 / frames);
        ratios.push_back(f / b);
        if (pixels > 0) pixelRatios.push_back((f / double(pixels)) / (b / (blitPixels * frames)));
        cost.megapixels = double(pixels) / frames / 1e6;
    }
    cost.frameMs = median(frameMs);
    cost.blitMs = median(blitMs);
    cost.ratio = median(ratios);
    cost.pixelRatio = median(pixelRatios);
    return cost;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string textOption(int argc, char** argv, const std::string& name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return argv[i + 1];
    return {};
}

int intOption(int argc, char** argv, const std::string& name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) {
            const int v = std::atoi(argv[i + 1]);
            return v > 0 ? v : fallback;
        }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = intOption(argc, argv, "--reps", kDefaultReps);
    const int frames = intOption(argc, argv, "--frames", kDefaultFrames);
    // Only the shots whose names hold this text (for profiling one frame).
    const std::string only = textOption(argc, argv, "--only");
    if (const int width = intOption(argc, argv, "--span-width", 0); width > 0)
        engine::SoftwareRenderer::limitSpanWidth(width);

    tavolin::registerAllScenes();
    const desktop::ScriptContext context{tavolin::registeredScenes()};
    const std::string text = readFile(TAVOLIN_TOUR_SCRIPT);
    desktop::ScriptResult parsed = desktop::parseScript(text, TAVOLIN_TOUR_SCRIPT, context);
    if (const auto* error = std::get_if<desktop::ScriptError>(&parsed)) {
        std::cerr << error->text() << '\n';
        return 2;
    }
    const desktop::Script& script = std::get<desktop::Script>(parsed);

    const fs::path work = fs::temp_directory_path() / ("tavolin-bench-frames-" + std::to_string(::getpid()));
    desktop::SessionConfig config;
    config.assetDir = TAVOLIN_ASSET_DIR;
    config.dataDir = (work / "data").string();
    config.shotsDir = (work / "shots").string();  // shots are measured, never written
    config.frameWidth = bench::kFrameW;
    config.frameHeight = bench::kFrameH;

    std::vector<ShotCost> costs;
    {
        desktop::Trace trace;
        desktop::Session session(config, trace);
        bench::Blit blit;
        session.setShotWriter([&](const std::string& path) {
            const std::string name = fs::path(path).stem().string();
            if (name.find(only) != std::string::npos)
                costs.push_back(measureShot(name, session.renderer(), blit, reps, frames));
            return true;
        });
        session.start();
        desktop::StepCursor cursor(script);
        desktop::Step step;
        while (cursor.next(step)) session.play(step.action);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    if (costs.empty()) {
        std::cerr << "tavolin_bench_frames: the tour took no shots\n";
        return 1;
    }

    std::printf("tour frames at %dx%d, medians of %d repetitions of %d frames each side\n", bench::kFrameW,
                bench::kFrameH, reps, frames);
    std::printf("%-40s %8s %9s %9s %8s %9s\n", "shot", "Mpx", "frame_ms", "blit_ms", "x_blit", "x_blit_px");
    std::vector<double> ratios, pixelRatios;
    for (const ShotCost& c : costs) {
        std::printf("%-40s %8.2f %9.3f %9.3f %8.2f %9.2f\n", c.name.c_str(), c.megapixels, c.frameMs, c.blitMs, c.ratio,
                    c.pixelRatio);
        ratios.push_back(c.ratio);
        pixelRatios.push_back(c.pixelRatio);
    }
    const auto worst = std::max_element(
        costs.begin(), costs.end(), [](const ShotCost& a, const ShotCost& b) { return a.pixelRatio < b.pixelRatio; });
    std::printf("median x_blit %.2f, x_blit_px %.2f over %zu frames; worst x_blit_px %.2f (%s)\n", median(ratios),
                median(pixelRatios), costs.size(), worst->pixelRatio, worst->name.c_str());
    return 0;
}
