#pragma once
// One run of the game as the desktop host drives it, shared by the window
// and the headless runner: the engine set up on the chosen assets and data
// directory, the desktop host as the host bridge's backend, the software
// compositor, and every event the game makes written to the trace. The
// game is started through its native entry points, as a device would.
//
// The engine is process-wide, so only one Session lives at a time; it puts
// the engine back to a fresh state when it ends.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DesktopHost.h"
#include "Script.h"
#include "Trace.h"
#include "engine/Director.h"
#include "engine/PictureSave.h"
#include "engine/Random.h"

namespace engine {
class AudioDevice;
class SoftwareRenderer;
}  // namespace engine

namespace desktop {

// --- constants ----------------------------------------------------------------------

/// The fixed frame step of scripts, in seconds.
inline constexpr double kScriptFrameSeconds = 1.0 / kScriptFps;

// --- types --------------------------------------------------------------------------

struct SessionConfig {
    /// Asset root the game loads from.
    std::string assetDir;
    /// Writable directory (store, shared screenshot, analytics); created when missing.
    std::string dataDir;
    /// Where shots go; "" means shots are traced but not written.
    std::string shotsDir;
    std::uint32_t seed = engine::Random::kDefaultSeed;
    /// Frame size in pixels at start.
    int frameWidth = 768;
    int frameHeight = 1024;
    /// Banner height the host reports after start-up, in percent.
    std::optional<int> bannerPercent;
    /// Where that banner sits: at the top of the screen, or at the bottom.
    bool bannerAtTop = false;
    /// First scene class; "" for the splash.
    std::string startScene;
    /// Analytics tracking id; "" for the game's default.
    std::string trackingId;
    /// Engine log lines also go to standard error (the window).
    bool echoLog = false;
    /// Composite every frame (the window, tests that read the frame). When
    /// false only the frames a shot will show are composited; the game's
    /// logic, and so the trace, is the same either way.
    bool drawEveryFrame = true;
    /// Shots are encoded and written on worker threads while the script
    /// goes on (the headless runner); failedShots() waits for them. Off, a
    /// shot is written before shot() returns.
    bool writeShotsBehind = false;
};

/// Wall-clock cost of the last frame, in seconds (benchmarks).
struct FrameTimes {
    /// The whole frame step: game logic plus compositing.
    double step = 0;
    /// Compositing the frame (drawing the scene and the cards).
    double compositing = 0;
    /// Game logic: the step without compositing.
    [[nodiscard]] double logic() const { return step > compositing ? step - compositing : 0.0; }
};

class Session {
public:
    /// Writes a shot of what is shown to `path`; true when written.
    using ShotWriter = std::function<bool(const std::string& path)>;

    Session(SessionConfig config, Trace& trace);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Plays sound on `device` instead of the silent one (before start()).
    void useAudioDevice(std::unique_ptr<engine::AudioDevice> device);
    /// The library load and surface-created entries, then the start-up
    /// frame; then the banner report when one was asked for. Without
    /// drawEveryFrame the start-up frame is composited only if `shotFollows`.
    void start(bool shotFollows = true);

    /// One frame of `seconds`, composited unless drawEveryFrame is off and
    /// `draw` is false.
    void frame(double seconds, bool draw = true);
    /// Runs every frame of a FramesStep at the script's fixed step, and every
    /// other step at once. Without drawEveryFrame, only the last frame of a
    /// FramesStep is composited, and only if `shotFollows` (a shot comes
    /// before the next frame).
    void play(const StepAction& action, bool shotFollows = true);
    /// One touch at design-grid points, converted to view pixels of the
    /// current frame size first, as the host would report it.
    void touch(engine::TouchPhase phase, int id, float gx, float gy);
    /// Touches as the host reports them: ids and view pixels.
    void touchPixels(engine::TouchPhase phase, std::span<const engine::TouchPoint> points);
    void backKey();
    void background();
    void foreground();
    void surfaceRecreated();
    /// A host callback into the game; `argument` is ScaleMyView's text.
    void hostCallback(HostCallback callback, const std::string& argument = {});
    /// The same by its name; an unknown name is logged and does nothing.
    void hostCallback(const std::string& name, const std::string& argument = {});
    /// Traces `shot: "NAME"` and writes the picture into the shots folder.
    /// False when it could not be written (the run then fails at its end).
    [[nodiscard]] bool shot(const std::string& fileName);
    /// Replaces the running scene by a new one of that class, through the
    /// kit's navigation, with a transition when `kind` is given.
    void present(const std::string& scene, std::optional<int> kind, double seconds);

    /// A new frame size in pixels (the window was resized).
    void setFrameSize(int widthPx, int heightPx);
    /// Draws every node's bounding box over the game (F1).
    void setShowBounds(bool on) { m_showBounds = on; }
    [[nodiscard]] bool showBounds() const { return m_showBounds; }
    /// What writes shots (the window writes what it shows); the default
    /// writes the composited frame.
    void setShotWriter(ShotWriter writer) { m_shotWriter = std::move(writer); }

    [[nodiscard]] DesktopHost& host() { return *m_host; }
    [[nodiscard]] engine::SoftwareRenderer& renderer() { return *m_renderer; }
    /// Game time, in seconds.
    [[nodiscard]] double time() const;
    /// Shots that could not be written, once every shot still being written
    /// has ended.
    [[nodiscard]] int failedShots();
    /// The end of a run: writes the store out once more, unobserved (the
    /// trace does not see it). False, with one line on standard error, when
    /// it cannot be saved; the store's old file is then kept.
    [[nodiscard]] bool saveStore();
    [[nodiscard]] const FrameTimes& lastFrameTimes() const { return m_times; }
    /// Changes whenever the frame's pixels may have changed (a frame was
    /// composited, something drew into it, or its surface was lost); while
    /// it stays the same the frame holds the same pixels, so a window need
    /// not present it again.
    [[nodiscard]] std::uint64_t frameSerial() const { return *m_frameSerial; }
    [[nodiscard]] const SessionConfig& config() const { return m_config; }

    /// The class name the trace gives the running scene (its layer's class).
    [[nodiscard]] static std::string sceneName(const engine::Scene* scene);

private:
    void traceEvent(const std::string& event);
    void drawOverlay(engine::Renderer& renderer, const engine::AffineTransform& designToFrame);
    void resetEngine();

    SessionConfig m_config;
    Trace& m_trace;
    std::unique_ptr<DesktopHost> m_host;
    engine::SoftwareRenderer* m_renderer = nullptr;  // owned by the Director
    double* m_compositing = nullptr;                 // the timing renderer's figure
    const std::uint64_t* m_frameSerial = nullptr;    // the timing renderer's count
    FrameTimes m_times;
    ShotWriter m_shotWriter;
    bool m_showBounds = false;
    bool m_started = false;
    /// Ends the oldest shot still being written, counting it if it failed.
    void finishOldestShot();

    int m_failedShots = 0;
    /// Shots being written behind the script, oldest first.
    std::deque<std::shared_ptr<engine::PictureSave>> m_shotsInFlight;
    /// Pixel memory of written shots, for the next ones to copy into.
    std::vector<std::vector<std::uint32_t>> m_shotBuffers;
    bool m_warnedNoShots = false;
};

}  // namespace desktop
