// The runner's script reader against arbitrary text. Whatever the bytes,
// parsing never crashes and never throws. A refused script names a line of
// the text and its one-line message holds no control byte. An accepted one
// stays within the whole-script limits, and playing it gives exactly the
// frames and touch events it counted, from its own lines in order, with
// every touch inside the stated bounds. Written back as plain commands, it
// reads as the same script again.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "FuzzSupport.h"
#include "Script.h"
#include "app/SceneRegistry.h"

namespace {

using namespace desktop;

/// Steps after which the shot look-ahead is no longer asked at every step:
/// each answer may read thousands of commands ahead.
constexpr long kLookaheadChecks = 2000;

const ScriptContext& context() {
    static const ScriptContext c{tavolin::registeredScenes()};
    return c;
}

int lineCount(std::string_view text) {
    int lines = 0;
    for (std::size_t pos = 0; pos < text.size(); ++lines) {
        const std::size_t end = text.find('\n', pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

/// Shortest text that reads back as exactly this float or double.
std::string exact(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}
std::string exact(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

const char* touchWord(engine::TouchPhase phase) {
    switch (phase) {
        case engine::TouchPhase::Began: return "down";
        case engine::TouchPhase::Moved: return "move";
        case engine::TouchPhase::Ended: return "up";
        case engine::TouchPhase::Cancelled: return "cancel";
    }
    return "?";
}

/// The script as plain commands, one a line, each on the line it came from
/// (blank lines in between), so that a re-read gives the same line numbers.
std::string writeBack(const Script& script) {
    std::string out;
    int line = 1;
    for (const Command& command : script.commands) {
        for (; line < command.line; ++line) out += '\n';
        const std::string mark = " +";
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, TouchCommand>) {
                    out += std::string(touchWord(c.touch.phase)) + " " + std::to_string(c.touch.id) + " " +
                           exact(c.touch.x) + " " + exact(c.touch.y) + (c.frameAfter ? "" : mark);
                } else if constexpr (std::is_same_v<T, TapCommand>) {
                    out += "tap " + exact(c.x) + " " + exact(c.y) + (c.frameAfter ? "" : mark);
                } else if constexpr (std::is_same_v<T, StrokeCommand>) {
                    out += "stroke " + exact(c.step);
                    // Appended piece by piece: GCC 12 at -O3 takes the
                    // temporaries of " " + std::string for overlapping copies
                    // (a false -Wrestrict that -Werror makes fatal).
                    for (const auto& [x, y] : c.points) {
                        out += ' ';
                        out += exact(x);
                        out += ' ';
                        out += exact(y);
                    }
                    if (!c.frameAfter) out += mark;
                } else if constexpr (std::is_same_v<T, FramesStep>) {
                    out += "frames " + std::to_string(c.count);
                } else if constexpr (std::is_same_v<T, BackKeyStep>) {
                    out += "key back";
                } else if constexpr (std::is_same_v<T, LifecycleStep>) {
                    out += c.background ? "background" : "foreground";
                } else if constexpr (std::is_same_v<T, SurfaceRecreatedStep>) {
                    out += "surface-recreated";
                } else if constexpr (std::is_same_v<T, HostStep>) {
                    out += "host " + std::string(hostCallbackInfo(c.callback).name);
                    if (c.argument) out += " " + *c.argument;
                } else if constexpr (std::is_same_v<T, ShotStep>) {
                    // The reader adds ".png" to a name without it and takes
                    // names of up to 200 bytes, so a stored name longer than
                    // that was given without the ending.
                    constexpr std::size_t kLongestName = 200;
                    out += "shot " + (c.fileName.size() > kLongestName
                                          ? c.fileName.substr(0, c.fileName.size() - 4)
                                          : c.fileName);
                } else if constexpr (std::is_same_v<T, PresentStep>) {
                    out += "present " + c.scene;
                    if (c.kind) out += " " + std::to_string(*c.kind) + " " + exact(c.seconds);
                }
            },
            command.action);
    }
    return out;
}

void checkTouch(const TouchStep& t) {
    FUZZ_CHECK(t.id >= 0 && t.id <= kMaxTouchId, "a touch id out of range: " + std::to_string(t.id));
    FUZZ_CHECK(std::isfinite(t.x) && std::isfinite(t.y) && std::fabs(t.x) <= kMaxCoordinate &&
                   std::fabs(t.y) <= kMaxCoordinate,
               "a touch point out of bounds: " + exact(t.x) + " " + exact(t.y));
}

/// Plays the script's steps without a game and checks them against its counts.
void play(const Script& script, int lines) {
    long frames = 0, touches = 0, steps = 0;
    int lastLine = 0;
    StepCursor cursor(script);
    for (Step step; cursor.next(step); ++steps) {
        if (steps < kLookaheadChecks) (void)cursor.shotBeforeNextFrame();
        FUZZ_CHECK(step.line >= 1 && step.line <= lines, "a step from line " + std::to_string(step.line));
        FUZZ_CHECK(step.line >= lastLine, "a step from line " + std::to_string(step.line) + " after line " +
                                              std::to_string(lastLine));
        lastLine = step.line;
        if (const auto* f = std::get_if<FramesStep>(&step.action)) {
            FUZZ_CHECK(f->count > 0, "a run of no frames");
            frames += f->count;
        } else if (const auto* t = std::get_if<TouchStep>(&step.action)) {
            checkTouch(*t);
            ++touches;
        }
        FUZZ_CHECK(frames <= script.frames && touches <= script.touches, "played past the script's counts");
    }
    FUZZ_CHECK(frames == script.frames, "played " + std::to_string(frames) + " frames of " +
                                            std::to_string(script.frames) + " counted");
    FUZZ_CHECK(touches == script.touches, "played " + std::to_string(touches) + " touch events of " +
                                              std::to_string(script.touches) + " counted");
}

bool sameCommands(const Script& a, const Script& b) {
    if (a.commands.size() != b.commands.size()) return false;
    for (std::size_t i = 0; i < a.commands.size(); ++i)
        if (a.commands[i].line != b.commands[i].line || !(a.commands[i].action == b.commands[i].action))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    (void)context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = lineCount(text);
    const ScriptResult result = parseScript(text, "fuzz.script", context());

    if (const auto* error = std::get_if<ScriptError>(&result)) {
        FUZZ_CHECK(error->line >= 1 && error->line <= lines,
                   "an error on line " + std::to_string(error->line) + " of " + std::to_string(lines));
        FUZZ_CHECK(!error->message.empty(), "an error without a message");
        for (const unsigned char c : error->text())
            FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a control byte in the message: " + fuzzing::escaped(error->text()));
        return 0;
    }

    const Script& script = std::get<Script>(result);
    FUZZ_CHECK(long(script.commands.size()) <= kMaxScriptCommands, "more commands than the limit");
    FUZZ_CHECK(script.frames >= 0 && script.frames <= kMaxScriptFrames, "more frames than the limit");
    FUZZ_CHECK(script.touches >= 0 && script.touches <= kMaxScriptTouches, "more touch events than the limit");
    play(script, lines);

    const std::string again = writeBack(script);
    // Exact numbers may be longer than the ones written: a line that grew
    // past the line limit cannot be read back, and says nothing of the reader.
    std::size_t longest = 0;
    for (std::size_t pos = 0; pos <= again.size();) {
        std::size_t end = again.find('\n', pos);
        if (end == std::string::npos) end = again.size();
        longest = std::max(longest, end - pos);
        pos = end + 1;
    }
    if (longest > kMaxScriptLineBytes) return 0;
    const ScriptResult reread = parseScript(again, "fuzz.script", context());
    if (const auto* error = std::get_if<ScriptError>(&reread))
        fuzzing::fail(__FILE__, __LINE__, "written back, the script is refused: " + error->text() + "\n" +
                                              fuzzing::escaped(again));
    const Script& second = std::get<Script>(reread);
    FUZZ_CHECK(sameCommands(script, second) && second.frames == script.frames && second.touches == script.touches,
               "written back, the script reads differently:\n" + fuzzing::escaped(again));
    return 0;
}
