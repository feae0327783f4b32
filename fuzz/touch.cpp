// The game fed a stream of host events: the first byte picks the scene to
// start in, then each event is an operation byte and its operands: touches
// of up to five fingers (several at once, far outside the screen too), the
// Back key, going to the background and back, host callbacks with any text,
// frames, a re-created surface, and switches to another scene. Every event
// is followed by a frame, drawn by the software compositor as in a real
// run. Afterwards: exactly one scene runs, and once the run is over every
// object it made is freed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Session.h"
#include "Trace.h"
#include "app/SceneRegistry.h"
#include "engine/Director.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace {

// A small frame keeps compositing cheap; touches are in its pixels.
constexpr int kFrameWidth = 192;
constexpr int kFrameHeight = 256;
constexpr std::size_t kMaxEvents = 4000;
constexpr int kMaxFramesPerEvent = 180;
constexpr int kFingers = 5;

const std::vector<std::string>& hostNames() {
    static const std::vector<std::string> names = {"ScaleMyView", "saveShareCallback", "isAdColonyAdAvailable",
                                                   "AdColonyVideoShown"};
    return names;
}

/// Touch ids are mostly the five fingers; now and then any number, as a
/// confused host might send.
int fingerId(fuzzing::ByteReader& in) {
    const std::uint8_t b = in.byte();
    return b < 250 ? b % kFingers : int(in.u32());
}

/// View pixels from -4 to +4 frame sizes away, so most land on the screen
/// and many far off it.
float coordinate(fuzzing::ByteReader& in, int side) {
    const auto raw = std::int16_t(in.u16());
    return float(raw) * float(side) / 4096.f;
}

std::size_t g_baselineObjects = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    // One run to load what the process keeps for its whole life (the soft
    // particle dot, fonts); every later run must end at this count.
    desktop::Trace trace;
    {
        desktop::SessionConfig config;
        config.assetDir = TAVOLIN_ASSET_DIR;
        config.dataDir = (fuzzing::scratchDir() / "warmup").string();
        desktop::Session session(config, trace);
        session.start();
        for (const std::string& name : tavolin::registeredScenes()) {
            session.present(name, std::nullopt, 0);
            for (int i = 0; i < 3; ++i) session.frame(desktop::kScriptFrameSeconds);
        }
    }
    g_baselineObjects = engine::Ref::liveCount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ByteReader in(data, size);
    const std::vector<std::string> scenes = tavolin::registeredScenes();
    FUZZ_CHECK(!scenes.empty(), "no scene classes registered");

    desktop::Trace trace;
    {
        desktop::SessionConfig config;
        config.assetDir = TAVOLIN_ASSET_DIR;
        config.dataDir = (fuzzing::scratchDir() / "data").string();
        std::error_code ec;
        std::filesystem::remove_all(config.dataDir, ec);
        config.frameWidth = kFrameWidth;
        config.frameHeight = kFrameHeight;
        config.startScene = scenes[in.byte() % scenes.size()];
        desktop::Session session(config, trace);
        session.start();

        for (std::size_t n = 0; n < kMaxEvents && !in.empty(); ++n) {
            const std::uint8_t op = in.byte();
            switch (op % 16) {
                case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
                    // A touch phase for one to five fingers at once.
                    const auto phase = static_cast<engine::TouchPhase>(op % 4);
                    const int count = 1 + (op / 16) % kFingers;
                    std::vector<engine::TouchPoint> points;
                    for (int i = 0; i < count; ++i) {
                        const int id = fingerId(in);
                        const float x = coordinate(in, kFrameWidth);
                        const float y = coordinate(in, kFrameHeight);
                        points.push_back({id, x, y});
                    }
                    session.touchPixels(phase, points);
                    break;
                }
                case 8: session.backKey(); break;
                case 9: session.background(); break;
                case 10: session.foreground(); break;
                case 11: {
                    const std::string& name = hostNames()[in.byte() % hostNames().size()];
                    session.hostCallback(name, in.text(in.byte() % 24));
                    break;
                }
                case 12: {
                    const int frames = in.byte() % kMaxFramesPerEvent;
                    for (int i = 0; i < frames; ++i) session.frame(desktop::kScriptFrameSeconds);
                    break;
                }
                case 13: session.surfaceRecreated(); break;
                case 14: {
                    const std::string& scene = scenes[in.byte() % scenes.size()];
                    const std::uint8_t kind = in.byte();
                    session.present(scene, kind < 200 ? std::optional<int>(kind % 40 - 3) : std::nullopt,
                                    double(in.byte() % 8) / 4.0);
                    break;
                }
                default: break;  // a frame alone
            }
            session.frame(desktop::kScriptFrameSeconds);
            FUZZ_CHECK(engine::Director::instance().getRunningScene() != nullptr, "no scene is running");
        }
        // Long enough for any transition and scene change under way to end.
        for (int i = 0; i < 120; ++i) session.frame(desktop::kScriptFrameSeconds);
        FUZZ_CHECK(engine::Director::instance().getRunningScene() != nullptr, "no scene is running at the end");
        FUZZ_CHECK(engine::Director::instance().sceneStackSize() == 1,
                   "scenes on the stack: " + std::to_string(engine::Director::instance().sceneStackSize()));
    }
    const std::size_t live = engine::Ref::liveCount();
    FUZZ_CHECK(live == g_baselineObjects, "objects alive after the run: " + std::to_string(live) + ", at start " +
                                              std::to_string(g_baselineObjects));
    return 0;
}
