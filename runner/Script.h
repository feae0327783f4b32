#pragma once
// Scripts the runner plays: one command a line, '#' starts a comment.
// Coordinates are design-grid points (origin bottom-left). A script is read
// whole and checked before anything runs, then flattened into steps: every
// touch, key, host call and shot is one step, and every frame to advance is
// one step too (a `wait 2` becomes 120 of them).

#include <cstdint>
#include <optional>
#include <string>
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
/// Smallest distance between two moves of a `stroke`, in points.
inline constexpr double kMinStrokeStep = 0.01;
/// Longest distance between two moves of a `stroke`, in points.
inline constexpr double kMaxStrokeStep = 1e6;
/// Most moves one `stroke` may make (each is a frame).
inline constexpr long kMaxStrokeMoves = 100000;

// --- types --------------------------------------------------------------------------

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
    std::string name;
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

struct Script {
    /// The file name used in messages ("<tour>" for the built-in tour).
    std::string fileName;
    std::vector<Step> steps;
    /// Frames the whole script advances.
    [[nodiscard]] long frameCount() const;
};

/// Why a script was refused: the first bad line and what is wrong with it.
struct ScriptError {
    std::string fileName;
    int line = 0;
    std::string message;
    /// The one-line form: "tavolin: FILE:LINE: message".
    [[nodiscard]] std::string text() const;
};

/// What a script may name: the scene classes `present` accepts.
struct ScriptContext {
    std::vector<std::string> scenes;
};

/// A parsed script, or the first error in it.
using ScriptResult = std::variant<Script, ScriptError>;

// --- public functions ---------------------------------------------------------------

/// Parses a whole script text. Nothing in it runs; a bad line gives an error.
[[nodiscard]] ScriptResult parseScript(const std::string& text, const std::string& fileName,
                                       const ScriptContext& context);
/// Reads and parses a script file; an unreadable file is an error on line 0.
[[nodiscard]] ScriptResult loadScript(const std::string& path, const ScriptContext& context);

/// The points a stroke moves through after its first point: every `step`
/// points along the polyline, then exactly the last point. Needs at least
/// two points and step > 0.
[[nodiscard]] std::vector<std::pair<float, float>> strokeMoves(const std::vector<std::pair<float, float>>& points,
                                                               double step);

/// The host callbacks a script can send.
[[nodiscard]] const std::vector<std::string>& hostCallbackNames();

}  // namespace desktop
