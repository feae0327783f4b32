// build/tavolin: the game in a window, or headless playing a script.
// Everything the command line names is checked before anything runs; a
// problem is one line on standard error and exit status 2.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>
#if defined(__GLIBC__)  // known once a C library header is in
#include <malloc.h>
#endif

#include "AssetLookup.h"
#include "Options.h"
#include "Script.h"
#include "Session.h"
#include "TourScript.h"
#include "Trace.h"
#include "Window.h"
#include "app/AppDelegate.h"
#include "app/SceneRegistry.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop;

/// $XDG_DATA_HOME/tavolin, or ~/.local/share/tavolin.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return (fs::path(xdg) / tavolin::kAppName).string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / tavolin::kAppName).string();
    return (fs::temp_directory_path() / tavolin::kAppName).string();
}

// Returns the status so that a caller can report and leave in one statement.
int refuse(const std::string& message) {
    std::cerr << "tavolin: " << message << '\n';
    return kUsageExitStatus;
}

// Exact, case-sensitive match against the registry, so the scenes have to be registered first.
bool isKnownScene(const std::string& name) {
    for (const auto& s : tavolin::registeredScenes())
        if (s == name) return true;
    return false;
}

/// A headless run takes and drops screen-sized blocks all along (canvases,
/// decoded pictures, the pixels of the shots and of the share). glibc gives
/// blocks that large straight back to the system and maps them anew each
/// time, every page faulted in again, about a twentieth of the run's time;
/// kept in the process they are reused, for barely more memory at the peak.
void keepLargeBlocks() {
#if defined(__GLIBC__)
    constexpr int kMapFromBytes = 64 << 20;    // smaller blocks come from the heap
    constexpr int kTrimFromBytes = 256 << 20;  // free heap kept before any goes back
    (void)mallopt(M_MMAP_THRESHOLD, kMapFromBytes);
    (void)mallopt(M_TRIM_THRESHOLD, kTrimFromBytes);
#endif
}

int runHeadless(SessionConfig config, Trace& trace, const Script& script) {
    keepLargeBlocks();
    // Nothing is shown, so a frame is composited only for a shot that is written.
    config.drawEveryFrame = false;
    config.writeShotsBehind = true;
    const bool shotsWritten = !config.shotsDir.empty();
    Session session(std::move(config), trace);
    StepCursor cursor(script);
    session.start(shotsWritten && cursor.shotBeforeNextFrame());
    for (Step step; cursor.next(step);) {
        const bool framesStep = std::holds_alternative<FramesStep>(step.action);
        session.play(step.action, framesStep && shotsWritten && cursor.shotBeforeNextFrame());
    }
    // A store that cannot be saved is said on standard error; the run's result
    // is the script's and the shots'.
    (void)session.saveStore();
    return session.failedShots() > 0 ? 1 : 0;
}

int runMain(const std::vector<std::string>& args) {
    const OptionsResult parsed = parseOptions(args);
    if (const auto* error = std::get_if<OptionError>(&parsed)) return refuse(error->message);
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << versionText() << '\n';
        return 0;
    }

    // Everything is checked first; only then is anything created or run.
    SessionConfig config;
    std::error_code ec;
    // A folder named on the command line must be there; a missing default one
    // (a build folder without its assets, an installed tree without its share/)
    // is said once, and the game starts with empty pictures.
    std::string assetWarning;
    if (options.assetDir.empty()) {
        AssetChoice choice = chooseDefaultAssetDir(executableDir());
        config.assetDir = std::move(choice.dir);
        assetWarning = std::move(choice.warning);
    } else {
        config.assetDir = options.assetDir;
        if (!fs::is_directory(config.assetDir, ec)) return refuse("no asset folder at \"" + config.assetDir + "\"");
    }
    tavolin::registerAllScenes();
    if (!options.startScene.empty() && !isKnownScene(options.startScene))
        return refuse("--start-scene: no scene class named \"" + options.startScene + "\"");
    std::optional<Script> script;
    if (options.playsScript()) {
        const ScriptContext context{tavolin::registeredScenes()};
        ScriptResult result = options.tour ? parseScript(tourScriptText(), kTourFileName, context)
                                           : loadScript(options.scriptPath, context);
        if (const auto* error = std::get_if<ScriptError>(&result)) {
            std::cerr << error->text() << '\n';
            return kUsageExitStatus;
        }
        script = std::move(std::get<Script>(result));
    }

    config.dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    fs::create_directories(config.dataDir, ec);
    if (!fs::is_directory(config.dataDir, ec))
        return refuse("cannot use \"" + config.dataDir + "\" as the data directory");
    if (!options.shotsDir.empty()) {
        fs::create_directories(options.shotsDir, ec);
        if (!fs::is_directory(options.shotsDir, ec))
            return refuse("cannot use \"" + options.shotsDir + "\" as the shots folder");
        config.shotsDir = options.shotsDir;
    }
    Trace trace;
    if (!options.tracePath.empty()) {
        std::string error;
        if (!trace.open(options.tracePath, error)) return refuse(error);
    }
    if (options.seed) config.seed = *options.seed;
    config.frameWidth = options.frameWidth;
    config.frameHeight = options.frameHeight;
    config.bannerPercent = options.bannerPercent;
    config.bannerAtTop = options.bannerAtTop;
    config.trackingId = options.trackingId;
    config.startScene = options.startScene;

    if (!assetWarning.empty()) std::cerr << "tavolin: " << assetWarning << '\n';
    const int status = options.headless ? runHeadless(std::move(config), trace, *script)
                                        : runWindow(options, std::move(config), trace, script ? &*script : nullptr);
    // A trace that could not be written all through is a failed run, said once.
    std::string error;
    if (!trace.close(error)) {
        std::cerr << "tavolin: " << error << '\n';
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing may escape as an abort: a failure that is not one of the
    // checked ones above is still one clear line and exit status 1.
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        return runMain(args);
    } catch (const std::bad_alloc&) {
        std::cerr << "tavolin: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "tavolin: " << escapeControls(e.what()) << '\n';
    } catch (...) {
        std::cerr << "tavolin: stopped by an unexpected error\n";
    }
    return 1;
}
