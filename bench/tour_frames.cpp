// The native side of scripts/bench-web: plays a runner script (the tour) the
// way the browser's benchmark page does, every frame composited, and prints
// one line a frame:  TIME SCENE LOGIC_MS COMPOSITING_MS
// (game time in seconds after the frame, the scene the trace last named, as
// the page's trace tells it, and the frame's wall-clock cost in game logic
// and in compositing). Logic counts the script's touches and other steps
// played since the previous frame, as the page's figures do.
//
//   tavolin_tour_frames SCRIPT ASSET_DIR DATA_DIR [WIDTHxHEIGHT]

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "Script.h"
#include "Session.h"
#include "Trace.h"
#include "app/SceneRegistry.h"

namespace {

using namespace desktop;

int usage() {
    std::fputs("usage: tavolin_tour_frames SCRIPT ASSET_DIR DATA_DIR [WIDTHxHEIGHT]\n", stderr);
    return 2;
}

/// `stepsSeconds`: the steps played between the previous frame and this one.
void printFrame(const Session& session, const std::string& scene, double stepsSeconds) {
    const FrameTimes& t = session.lastFrameTimes();
    std::printf("%.3f %s %.4f %.4f\n", session.time(), scene.empty() ? "-" : scene.c_str(),
                (t.logic() + stepsSeconds) * 1e3, t.compositing * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) return usage();
    SessionConfig config;
    config.assetDir = argv[2];
    config.dataDir = argv[3];
    if (argc == 5 && std::sscanf(argv[4], "%dx%d", &config.frameWidth, &config.frameHeight) != 2) return usage();
    // As the page shows them: every frame composited, shots traced only.
    config.drawEveryFrame = true;
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);

    tavolin::registerAllScenes();
    const ScriptContext context{tavolin::registeredScenes()};
    ScriptResult parsed = loadScript(argv[1], context);
    if (const auto* error = std::get_if<ScriptError>(&parsed)) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 2;
    }
    const Script script = std::move(std::get<Script>(parsed));

    Trace trace;
    std::string scene;
    trace.setSink([&scene](const std::string& line) {
        static const std::string kScene = " scene: ";
        if (const auto at = line.find(kScene); at != std::string::npos) scene = line.substr(at + kScene.size());
    });
    Session session(config, trace);
    session.start();
    StepCursor cursor(script);
    double stepsSeconds = 0;
    for (Step step; cursor.next(step);) {
        if (const auto* frames = std::get_if<FramesStep>(&step.action)) {
            for (long i = 0; i < frames->count; ++i) {
                session.frame(kScriptFrameSeconds);
                printFrame(session, scene, stepsSeconds);
                stepsSeconds = 0;
            }
        } else {
            const auto start = std::chrono::steady_clock::now();
            session.play(step.action);
            stepsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    return 0;
}
