#pragma once
// Scripts the runner plays: one command a line, '#' starts a comment.
// Coordinates are design-grid points (origin bottom-left). A script is read
// whole and checked before anything runs: every line, and limits on the
// whole script, so that a script that would run for days or hold millions of
// steps is refused up front. The checked script keeps one command a line;
// its steps (every touch, key, host call and shot is one step, and so is
// every run of frames) are made one after the other as they are played, so
// a long stroke never sits in memory as a list of moves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Touch.h"

namespace desktop {

// --- constants ----------------------------------------------------------------------

/// Frames per second of `wait` (the game's animation interval, 1/60 s).
inline constexpr int kScriptFps = 60;
/// Longest single `wait`, in seconds (an hour of game time).
inline constexpr double kMaxWaitSeconds = 3600.0;
/// Most frames a single `frames` asks for (an hour at 60 fps).
inline constexpr long kMaxFrames = 216000;
/// Highest touch id a script may use.
inline constexpr int kMaxTouchId = 1000;
/// Largest coordinate magnitude a script may give, in points.
inline constexpr double kMaxCoordinate = 1e9;
/// Smallest distance between two moves of a `stroke`, in points.
inline constexpr double kMinStrokeStep = 0.01;
/// Longest distance between two moves of a `stroke`, in points.
inline constexpr double kMaxStrokeStep = 1e6;
/// Most moves one `stroke` may make (each is a frame).
inline constexpr long kMaxStrokeMoves = 100000;

/// Most game time a whole script may advance, in seconds (a day).
inline constexpr long kMaxScriptSeconds = 24L * 60 * 60;
/// Most frames a whole script may advance (a day at 60 fps).
inline constexpr long kMaxScriptFrames = kMaxScriptSeconds * kScriptFps;
/// Most commands (lines that do something) a whole script may hold.
inline constexpr long kMaxScriptCommands = 1'000'000;
/// Most touch events (downs, moves, ups, cancels) a whole script may give.
inline constexpr long kMaxScriptTouches = 10'000'000;
// Every touch event but a line's last is followed by a frame, so the frame
// and command limits keep a whole script within its touch events.
static_assert(kMaxScriptFrames + kMaxScriptCommands <= kMaxScriptTouches);
/// Longest script line, in bytes.
inline constexpr std::size_t kMaxScriptLineBytes = 64 * 1024;
/// Largest script file, in bytes (checked while reading).
inline constexpr std::size_t kMaxScriptBytes = 64u * 1024 * 1024;

/// The word that ends a touch line to mean "no frame after this one", so
/// that several touch events reach the game within one frame.
inline constexpr std::string_view kNoFrameMark = "+";

// --- types --------------------------------------------------------------------------

/// The host callbacks a script can send (`host NAME [ARG]`).
enum class HostCallback { ScaleMyView, SaveShareCallback, IsAdColonyAdAvailable, AdColonyVideoShown };

/// A host callback's name as the host's bridge class spells it, and whether
/// it carries the host's text.
struct HostCallbackInfo {
    HostCallback callback;
    std::string_view name;
    bool takesArgument;
};

/// Every host callback, in the order the usage text lists them.
inline constexpr std::array<HostCallbackInfo, 4> kHostCallbacks = {{
    {HostCallback::ScaleMyView, "ScaleMyView", true},
    {HostCallback::SaveShareCallback, "saveShareCallback", false},
    {HostCallback::IsAdColonyAdAvailable, "isAdColonyAdAvailable", false},
    {HostCallback::AdColonyVideoShown, "AdColonyVideoShown", false},
}};

/// One touch event in design points.
struct TouchStep {
    engine::TouchPhase phase = engine::TouchPhase::Began;
    int id = 0;
    float x = 0.f;
    float y = 0.f;
    bool operator==(const TouchStep&) const = default;
};
/// Advance `count` frames of 1/60 s.
struct FramesStep {
    long count = 0;
    bool operator==(const FramesStep&) const = default;
};
struct BackKeyStep {
    bool operator==(const BackKeyStep&) const = default;
};
/// The application goes to the background (true) or comes back (false).
struct LifecycleStep {
    bool background = true;
    bool operator==(const LifecycleStep&) const = default;
};
struct SurfaceRecreatedStep {
    bool operator==(const SurfaceRecreatedStep&) const = default;
};
/// A host callback into the game; `argument` only for ScaleMyView.
struct HostStep {
    HostCallback callback = HostCallback::ScaleMyView;
    std::optional<std::string> argument;
    bool operator==(const HostStep&) const = default;
};
/// Writes `fileName` (NAME.png) into the shots folder.
struct ShotStep {
    std::string fileName;
    bool operator==(const ShotStep&) const = default;
};
/// Replaces the running scene; kind and seconds only when the script gave them.
struct PresentStep {
    std::string scene;
    std::optional<int> kind;
    double seconds = 0;
    bool operator==(const PresentStep&) const = default;
};

using StepAction = std::variant<TouchStep, FramesStep, BackKeyStep, LifecycleStep, SurfaceRecreatedStep, HostStep,
                                ShotStep, PresentStep>;

/// One step and the script line it came from (1-based).
struct Step {
    StepAction action;
    int line = 0;
};

/// `down`, `move`, `up`, `cancel`: one touch event, then a frame unless the
/// line ended with the no-frame mark.
struct TouchCommand {
    TouchStep touch;
    bool frameAfter = true;
    bool operator==(const TouchCommand&) const = default;
};
/// `tap X Y`: down, a frame, up, then a frame unless marked.
struct TapCommand {
    float x = 0.f;
    float y = 0.f;
    bool frameAfter = true;
    bool operator==(const TapCommand&) const = default;
};
/// `stroke STEP X1 Y1 ...`: down at the first point and a frame, a move
/// every `step` points along the polyline with a frame after each, up on
/// the last point, then a frame unless marked.
struct StrokeCommand {
    double step = 1;
    std::vector<std::pair<float, float>> points;
    bool frameAfter = true;
    bool operator==(const StrokeCommand&) const = default;
};

/// What one script line asks for: the gestures above, or a step as it stands.
using CommandAction = std::variant<TouchCommand, TapCommand, StrokeCommand, FramesStep, BackKeyStep, LifecycleStep,
                                   SurfaceRecreatedStep, HostStep, ShotStep, PresentStep>;

struct Command {
    CommandAction action;
    int line = 0;
};

struct Script {
    /// The file name used in messages ("<tour>" for the built-in tour).
    std::string fileName;
    std::vector<Command> commands;
    /// Frames the whole script advances.
    long frames = 0;
    /// Touch events the whole script gives.
    long touches = 0;
    [[nodiscard]] long frameCount() const { return frames; }
};

/// Why a script was refused: the first bad line and what is wrong with it.
struct ScriptError {
    std::string fileName;
    int line = 0;
    std::string message;
    /// The one-line form: "tavolin: FILE:LINE: message", with control
    /// characters of the file name and message written as escapes.
    [[nodiscard]] std::string text() const;
};

/// What a script may name: the scene classes `present` accepts.
struct ScriptContext {
    std::vector<std::string> scenes;
};

/// A parsed script, or the first error in it.
using ScriptResult = std::variant<Script, ScriptError>;

/// The moves of a stroke after its first point, one at a time: every `step`
/// points along the polyline, then exactly the last point. Nothing with
/// fewer than two points or a step that is not positive.
class StrokeWalker {
public:
    StrokeWalker(const std::vector<std::pair<float, float>>& points, double step);
    /// The walker keeps the points where they are: a temporary would be gone
    /// before the first move.
    StrokeWalker(const std::vector<std::pair<float, float>>&& points, double step) = delete;
    /// The next move; false when the stroke has ended.
    bool next(std::pair<float, float>& move);
    /// True once the last move was given.
    [[nodiscard]] bool done() const { return m_done; }

private:
    const std::vector<std::pair<float, float>>* m_points;
    double m_step;
    std::size_t m_segment = 0;
    double m_at = 0;  // distance along the current segment of the next move
    bool m_done = false;
};

/// Hands out a script's steps in order, making each gesture's steps only
/// when they are reached. The script must outlive the cursor.
class StepCursor {
public:
    explicit StepCursor(const Script& script);
    /// The cursor reads the script where it is, so it must not be a temporary.
    explicit StepCursor(const Script&& script) = delete;
    /// The next step; false at the end of the script.
    bool next(Step& step);
    /// Whether a `shot` comes before the script's next frame, from where the
    /// cursor stands. Frames played while the script keeps the game in the
    /// background do not count: the game draws nothing new then, so a shot
    /// there shows the last frame before it went.
    [[nodiscard]] bool shotBeforeNextFrame() const;

private:
    void expand(const Command& command);

    const Script& m_script;
    std::size_t m_command = 0;  // next command to expand
    std::vector<Step> m_pending;
    std::size_t m_pendingAt = 0;
    // The stroke being played, when its moves are not all given yet.
    const StrokeCommand* m_stroke = nullptr;
    std::optional<StrokeWalker> m_walker;
    int m_strokeLine = 0;
};

// --- public functions ---------------------------------------------------------------

/// Parses a whole script text. Nothing in it runs; a bad line, or a line
/// that takes the script past one of its limits, gives an error naming it.
/// Never exits and throws nothing but allocation failures.
[[nodiscard]] ScriptResult parseScript(std::string_view text, const std::string& fileName,
                                       const ScriptContext& context);
/// Reads and parses a script file: a regular file of at most kMaxScriptBytes,
/// or standard input for "-". Anything else (a folder, a device, a file too
/// large or unreadable) is an error on line 0.
[[nodiscard]] ScriptResult loadScript(const std::string& path, const ScriptContext& context);

/// Every step of a script at once (tests and short scripts; a player walks
/// a StepCursor instead).
[[nodiscard]] std::vector<Step> expandSteps(const Script& script);

/// All the moves of a stroke (see StrokeWalker).
[[nodiscard]] std::vector<std::pair<float, float>> strokeMoves(const std::vector<std::pair<float, float>>& points,
                                                               double step);

/// The host callback of that name, if there is one.
[[nodiscard]] const HostCallbackInfo* findHostCallback(std::string_view name);
/// The host callback's entry (never null for a valid value).
[[nodiscard]] const HostCallbackInfo& hostCallbackInfo(HostCallback callback);

/// `text` with bytes below 0x20 and DEL written as \n, \r, \t, \0 or \xNN
/// and the backslash doubled, so that a message stays one readable line.
[[nodiscard]] std::string escapeControls(std::string_view text);

}  // namespace desktop
