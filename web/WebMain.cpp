// The browser's runner: the page (web/site/tavolin-page.js) drives it
// through the functions below. The page owns the clock and the events; this
// side owns the session, steps the game and hands finished frames back as
// RGBA for putImageData.
//
// Two ways to play:
//  - interactive: the page calls tavolin_frame() on each animation frame with
//    the time elapsed and passes touches, keys and visibility as they come;
//  - a script (?script=NAME): tavolin_play_script() runs its steps at the
//    fixed step of the headless runner, as many as fit in a slice of wall
//    time, so a scenario takes seconds and its trace equals the native one.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Script.h"
#include "Session.h"
#include "Trace.h"
#include "WebAudioDevice.h"
#include "app/SceneRegistry.h"
#include "engine/SoftwareRenderer.h"
#include "platform/HostClasses.h"

namespace {

using namespace desktop;

// --- constants ----------------------------------------------------------------------

/// Where the page mounts the site's assets and the persistent writable folder.
constexpr const char* kAssetDir = "/assets";
constexpr const char* kDataDir = "/data";
/// Shots are written here (in memory); the page reads them back.
constexpr const char* kShotsDir = "/shots";
/// Longest step of interactive play, in seconds (a tab that was throttled).
constexpr double kMaxStep = 0.25;

// --- state --------------------------------------------------------------------------

struct Runner {
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Session> session;
    std::optional<Script> script;
    // Walks `script`; reset before the script is replaced.
    std::optional<StepCursor> cursor;
    long framesLeft = 0;  // of the FramesStep being played
    bool scriptDone = false;
    // Canvas bytes R, G, B, A in memory order: one word a pixel (wasm is
    // little-endian), so the conversion is one store a pixel.
    std::vector<std::uint32_t> rgba;
    bool traceToConsole = false;
    bool storageDirty = false;
    bool sharePending = false;
    std::string scriptError;
    double lastLogic = 0, lastCompositing = 0, lastConvert = 0;
};

Runner& runner() {
    static Runner r;
    return r;
}

// --- internal functions -------------------------------------------------------------

void traceLine(const std::string& line) {
    Runner& r = runner();
    // What changes the writable folder: the page then syncs it to storage.
    const bool host = line.find(" host: ") != std::string::npos;
    if (line.find(" store: flush") != std::string::npos || host) r.storageDirty = true;
    // Analytics stay on the device: analytics.jsonl in the page's storage and
    // the console, never the network.
    if (host && line.find(tavolin::hostclass::kAnalytics) != std::string::npos)
        EM_ASM({ console.info('analytics: ' + UTF8ToString($0)); }, line.c_str());
    // The picture is saved; the page offers it to the browser's share sheet.
    if (host && line.find(std::string(tavolin::hostclass::kBridge) + ".SaveImageAndroidJNI") != std::string::npos)
        r.sharePending = true;
    if (!r.traceToConsole) return;
    EM_ASM({ Module.tavolinTrace(UTF8ToString($0)); }, line.c_str());
}

/// The frame just composited, as RGBA bytes (canvas order).
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void convertFrame() {
    Runner& r = runner();
    const auto start = std::chrono::steady_clock::now();
    const engine::FramePixels frame = r.session->renderer().frame();
    const std::size_t count = std::size_t(frame.width) * std::size_t(frame.height);
    r.rgba.resize(count);
    const std::uint32_t* src = frame.pixels;
    std::uint32_t* dst = r.rgba.data();
    if (!src) {
        r.lastConvert = 0;
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The main frame is opaque, so premultiplied and straight agree:
        // only red and blue trade places.
        const std::uint32_t p = src[i];
        dst[i] = 0xff000000u | (p & 0x0000ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    }
    r.lastConvert = secondsSince(start);
}

void noteTimes() {
    Runner& r = runner();
    r.lastLogic = r.session->lastFrameTimes().logic();
    r.lastCompositing = r.session->lastFrameTimes().compositing;
}

}  // namespace

// --- the page's entry points ------------------------------------------------------

extern "C" {

/// What tavolin_start's `flags` ask for.
enum StartFlags : int {
    /// Plug in the Web Audio device (interactive play only: scripts play
    /// silent, as the headless runner does).
    kStartSound = 1,
    /// Composite every frame of a script, not only those a shot or the page
    /// shows (for measuring the drawing).
    kStartDrawEveryFrame = 2,
    /// The banner sits at the top of the screen instead of the bottom.
    kStartBannerAtTop = 4,
};

/// Starts a session on a frame of width x height pixels. `scriptText` is a
/// runner script to play ("" for interactive play), `scriptName` its name in
/// messages; `flags` a sum of StartFlags; `seed`, `bannerPercent` below 0 and
/// `startScene`, `trackingId` "" for the defaults. 0 on success, 2 when the
/// script or an option was refused (tavolin_error() tells why).
EMSCRIPTEN_KEEPALIVE int tavolin_start(int width, int height, int traceToConsole, const char* scriptText,
                                       const char* scriptName, int seed, int flags, const char* startScene,
                                       int bannerPercent, const char* trackingId) {
    Runner& r = runner();
    r.session.reset();
    r.trace = std::make_unique<Trace>();
    r.traceToConsole = traceToConsole != 0;
    r.trace->setSink(traceLine);
    r.cursor.reset();
    r.script.reset();
    r.framesLeft = 0;
    r.scriptDone = false;
    r.scriptError.clear();
    tavolin::registerAllScenes();
    const std::string scene = startScene ? startScene : "";
    if (!scene.empty()) {
        const auto& known = tavolin::registeredScenes();
        if (std::find(known.begin(), known.end(), scene) == known.end()) {
            r.scriptError = "tavolin: start: no scene class named \"" + escapeControls(scene) + "\"";
            return 2;
        }
    }
    const std::string text = scriptText ? scriptText : "";
    if (!text.empty()) {
        const ScriptContext context{tavolin::registeredScenes()};
        ScriptResult result = parseScript(text, scriptName ? scriptName : "script", context);
        if (const auto* error = std::get_if<ScriptError>(&result)) {
            r.scriptError = error->text();
            return 2;
        }
        r.script = std::move(std::get<Script>(result));
        r.cursor.emplace(*r.script);
    }
    SessionConfig config;
    config.assetDir = kAssetDir;
    config.dataDir = kDataDir;
    config.shotsDir = kShotsDir;
    config.frameWidth = std::clamp(width, 16, engine::SoftwareRenderer::kMaxFrameSide);
    config.frameHeight = std::clamp(height, 16, engine::SoftwareRenderer::kMaxFrameSide);
    if (seed >= 0) config.seed = std::uint32_t(seed);
    config.startScene = scene;
    if (trackingId && *trackingId) config.trackingId = trackingId;
    if (bannerPercent >= 0) config.bannerPercent = std::min(bannerPercent, 100);
    config.bannerAtTop = (flags & kStartBannerAtTop) != 0;
    config.echoLog = !r.traceToConsole;
    // A script's frames are composited only where a shot or the page shows
    // them, as the headless runner does; the trace is the same either way.
    config.drawEveryFrame = !r.script || (flags & kStartDrawEveryFrame) != 0;
    std::error_code ec;
    std::filesystem::create_directories(kShotsDir, ec);
    r.session = std::make_unique<Session>(std::move(config), *r.trace);
    if ((flags & kStartSound) && !r.script) r.session->useAudioDevice(std::make_unique<web::WebAudioDevice>());
    r.session->start(true);
    noteTimes();
    convertFrame();
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* tavolin_error() { return runner().scriptError.c_str(); }

/// One interactive frame of `seconds` (clamped to a quarter second).
EMSCRIPTEN_KEEPALIVE void tavolin_frame(double seconds) {
    Runner& r = runner();
    if (!r.session) return;
    r.session->frame(std::clamp(seconds, 0.0, kMaxStep));
    noteTimes();
    convertFrame();
}

/// Plays script steps for up to `budgetMs` of wall time. 1 while steps are
/// left, 0 when the script has run to its end (tavolin_exit_status() then
/// tells how it went), -1 without a script.
EMSCRIPTEN_KEEPALIVE int tavolin_play_script(double budgetMs) {
    Runner& r = runner();
    if (!r.session || !r.cursor) return -1;
    if (r.scriptDone) return 0;
    const auto start = std::chrono::steady_clock::now();
    const double budget = budgetMs / 1000.0;
    bool stepped = false;
    bool framed = false;
    while (!stepped || secondsSince(start) < budget) {
        if (r.framesLeft == 0) {
            Step step;
            if (!r.cursor->next(step)) {
                r.scriptDone = true;
                break;
            }
            stepped = true;
            if (const auto* frames = std::get_if<FramesStep>(&step.action)) {
                r.framesLeft = frames->count;
            } else if (const auto* shot = std::get_if<ShotStep>(&step.action)) {
                // Written as the native runner writes it; the page picks it up.
                if (r.session->shot(shot->fileName))
                    EM_ASM(
                        {
                            if (Module.tavolinShot) Module.tavolinShot(UTF8ToString($0));
                        },
                        shot->fileName.c_str());
            } else {
                r.session->play(step.action);
            }
            continue;
        }
        // One frame of a run of frames. It is composited when a shot shows
        // it, or when it is the last of this slice and so the one the page
        // presents next.
        --r.framesLeft;
        const bool shotNext = r.framesLeft == 0 && r.cursor->shotBeforeNextFrame();
        r.session->frame(kScriptFrameSeconds, shotNext || secondsSince(start) >= budget);
        stepped = framed = true;
    }
    noteTimes();
    // Steps without a frame (touches, shots) leave the picture as it was: a
    // page that plays a frame at a time would otherwise pay for converting
    // the same picture once for every touch.
    const engine::FramePixels shown = r.session->renderer().frame();
    if (framed || r.rgba.size() != std::size_t(shown.width) * std::size_t(shown.height)) convertFrame();
    if (!r.scriptDone) return 1;
    r.trace->flush();
    // A store that cannot be saved is said on the console; the run's result
    // is the script's.
    (void)r.session->saveStore();
    r.storageDirty = true;
    return 0;
}

/// How a finished script went, as the headless runner's exit status: 0, or
/// 1 when a shot could not be written.
EMSCRIPTEN_KEEPALIVE int tavolin_exit_status() {
    const Runner& r = runner();
    return r.session && r.session->failedShots() > 0 ? 1 : 0;
}

/// Touches from the page: `count` points of (id, x, y) in frame pixels.
EMSCRIPTEN_KEEPALIVE void tavolin_touch(int phase, const float* points, int count) {
    Runner& r = runner();
    if (!r.session || count <= 0 || count > 32) return;
    std::vector<engine::TouchPoint> touches;
    for (int i = 0; i < count; ++i) touches.push_back({int(points[3 * i]), points[3 * i + 1], points[3 * i + 2]});
    r.session->touchPixels(engine::TouchPhase(std::clamp(phase, 0, 3)), touches);
}

EMSCRIPTEN_KEEPALIVE void tavolin_back() {
    if (runner().session) runner().session->backKey();
}

EMSCRIPTEN_KEEPALIVE void tavolin_background(int background) {
    Runner& r = runner();
    if (!r.session) return;
    background ? r.session->background() : r.session->foreground();
}

EMSCRIPTEN_KEEPALIVE void tavolin_host_callback(const char* name, const char* argument) {
    if (runner().session) runner().session->hostCallback(name ? name : "", argument ? argument : "");
}

/// A new frame size in pixels (the page was resized).
EMSCRIPTEN_KEEPALIVE void tavolin_resize(int width, int height) {
    Runner& r = runner();
    if (!r.session) return;
    r.session->setFrameSize(std::clamp(width, 16, engine::SoftwareRenderer::kMaxFrameSide),
                            std::clamp(height, 16, engine::SoftwareRenderer::kMaxFrameSide));
}

/// The last frame: RGBA bytes, and its size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* tavolin_pixels() {
    return reinterpret_cast<const std::uint8_t*>(runner().rgba.data());
}
EMSCRIPTEN_KEEPALIVE int tavolin_frame_width() {
    return runner().session ? runner().session->renderer().frame().width : 0;
}
EMSCRIPTEN_KEEPALIVE int tavolin_frame_height() {
    return runner().session ? runner().session->renderer().frame().height : 0;
}
/// Game time in seconds.
EMSCRIPTEN_KEEPALIVE double tavolin_time() { return runner().session ? runner().session->time() : 0.0; }
/// Milliseconds of the last frame step: game logic and compositing.
EMSCRIPTEN_KEEPALIVE double tavolin_logic_ms() { return runner().lastLogic * 1000.0; }
EMSCRIPTEN_KEEPALIVE double tavolin_compositing_ms() { return runner().lastCompositing * 1000.0; }
/// Turning the last frame into the canvas's RGBA bytes, in milliseconds.
EMSCRIPTEN_KEEPALIVE double tavolin_convert_ms() { return runner().lastConvert * 1000.0; }

/// 1 once after the game saved a picture to share.
EMSCRIPTEN_KEEPALIVE int tavolin_take_share() {
    Runner& r = runner();
    const bool pending = r.sharePending;
    r.sharePending = false;
    return pending ? 1 : 0;
}

/// 1 once since the last call when the writable folder changed.
EMSCRIPTEN_KEEPALIVE int tavolin_take_storage_dirty() {
    Runner& r = runner();
    const bool dirty = r.storageDirty;
    r.storageDirty = false;
    return dirty ? 1 : 0;
}

}  // extern "C"

int main() {
    // The page starts the session once the storage is mounted and read back.
    EM_ASM({
        if (Module.tavolinReady) Module.tavolinReady();
    });
    return 0;
}
