#include "Script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/FloatText.h"

namespace desktop {

// --- constants ----------------------------------------------------------------------

namespace {

/// Rounding slack when turning seconds into frames (wait 0.5 is 30 frames, not 31).
constexpr double kFrameEpsilon = 1e-9;

const std::vector<std::string> kHostCallbacks = {"ScaleMyView", "saveShareCallback", "isAdColonyAdAvailable",
                                                 "AdColonyVideoShown"};

// --- internal functions -------------------------------------------------------------

struct LineError {
    std::string message;
};

std::vector<std::string> tokenize(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::optional<double> parseNumber(const std::string& token) {
    const auto value = engine::parseDoubleText(token);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<long> parseWhole(const std::string& token, long low, long high) {
    long value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void expectCount(const std::vector<std::string>& words, std::size_t count, const std::string& usage) {
    const std::size_t got = words.size() - 1;
    if (got != count)
        throw LineError{words[0] + ": expected " + std::to_string(count) + (count == 1 ? " argument" : " arguments") +
                        " (" + usage + "), got " + std::to_string(got)};
}

double seconds(const std::string& command, const std::string& token) {
    const auto value = parseNumber(token);
    if (!value || *value < 0 || *value > kMaxWaitSeconds)
        throw LineError{command + ": " + quoted(token) + " is not a number of seconds from 0 to 3600"};
    return *value;
}

float coordinate(const std::string& command, const std::string& token) {
    const auto value = parseNumber(token);
    if (!value || std::fabs(*value) > 1e9) throw LineError{command + ": " + quoted(token) + " is not a coordinate"};
    return static_cast<float>(*value);
}

int touchId(const std::string& command, const std::string& token) {
    const auto value = parseWhole(token, 0, kMaxTouchId);
    if (!value) throw LineError{command + ": touch id " + quoted(token) + " is not a whole number from 0 to 1000"};
    return static_cast<int>(*value);
}

bool plainFileName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 200) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Steps are built in place: a braced temporary of the variant trips a false
// "may be used uninitialized" in g++ 12.
template <typename T>
void addStep(std::vector<Step>& steps, T action, int line) {
    Step& step = steps.emplace_back();
    step.action.emplace<T>(std::move(action));
    step.line = line;
}

void addFrames(std::vector<Step>& steps, long count, int line) {
    if (count > 0) addStep(steps, FramesStep{count}, line);
}

void addTouch(std::vector<Step>& steps, engine::TouchPhase phase, int id, float x, float y, int line) {
    addStep(steps, TouchStep{phase, id, x, y}, line);
    addFrames(steps, 1, line);
}

bool knownScene(const ScriptContext& context, const std::string& name) {
    for (const auto& s : context.scenes)
        if (s == name) return true;
    return false;
}

void parseLine(const std::vector<std::string>& w, const ScriptContext& context, int line, std::vector<Step>& out) {
    using engine::TouchPhase;
    const std::string& cmd = w[0];
    if (cmd == "wait") {
        expectCount(w, 1, "wait S");
        addFrames(out, static_cast<long>(std::ceil(seconds(cmd, w[1]) * kScriptFps - kFrameEpsilon)), line);
    } else if (cmd == "frames") {
        expectCount(w, 1, "frames N");
        const auto n = parseWhole(w[1], 0, kMaxFrames);
        if (!n) throw LineError{"frames: " + quoted(w[1]) + " is not a whole number from 0 to 216000"};
        addFrames(out, *n, line);
    } else if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel") {
        expectCount(w, 3, cmd + " ID X Y");
        const TouchPhase phase = cmd == "down"   ? TouchPhase::Began
                                 : cmd == "move" ? TouchPhase::Moved
                                 : cmd == "up"   ? TouchPhase::Ended
                                                 : TouchPhase::Cancelled;
        addTouch(out, phase, touchId(cmd, w[1]), coordinate(cmd, w[2]), coordinate(cmd, w[3]), line);
    } else if (cmd == "tap") {
        expectCount(w, 2, "tap X Y");
        const float x = coordinate(cmd, w[1]), y = coordinate(cmd, w[2]);
        addTouch(out, TouchPhase::Began, 0, x, y, line);
        addTouch(out, TouchPhase::Ended, 0, x, y, line);
    } else if (cmd == "stroke") {
        if (w.size() < 6)
            throw LineError{"stroke: expected STEP and at least two points (stroke STEP X1 Y1 X2 Y2 ...)"};
        if ((w.size() - 2) % 2 != 0) throw LineError{"stroke: coordinates must come in X Y pairs"};
        const auto step = parseNumber(w[1]);
        if (!step || *step < kMinStrokeStep || *step > kMaxStrokeStep)
            throw LineError{"stroke: step " + quoted(w[1]) + " must be a number of points from 0.01 to 1000000"};
        std::vector<std::pair<float, float>> points;
        for (std::size_t i = 2; i + 1 < w.size(); i += 2)
            points.emplace_back(coordinate(cmd, w[i]), coordinate(cmd, w[i + 1]));
        // A long stroke with a tiny step would be millions of frames: refuse it
        // before building any of them.
        double length = 0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            length += std::hypot(double(points[i + 1].first) - points[i].first,
                                 double(points[i + 1].second) - points[i].second);
        if (length / *step > double(kMaxStrokeMoves))
            throw LineError{"stroke: more than " + std::to_string(kMaxStrokeMoves) + " moves; use a longer step"};
        addTouch(out, TouchPhase::Began, 0, points.front().first, points.front().second, line);
        for (const auto& [x, y] : strokeMoves(points, *step)) addTouch(out, TouchPhase::Moved, 0, x, y, line);
        addTouch(out, TouchPhase::Ended, 0, points.back().first, points.back().second, line);
    } else if (cmd == "key") {
        expectCount(w, 1, "key back");
        if (w[1] != "back") throw LineError{"key: unknown key " + quoted(w[1]) + " (only \"back\")"};
        addStep(out, BackKeyStep{}, line);
    } else if (cmd == "background" || cmd == "foreground") {
        expectCount(w, 0, cmd);
        addStep(out, LifecycleStep{cmd == "background"}, line);
    } else if (cmd == "surface-recreated") {
        expectCount(w, 0, cmd);
        addStep(out, SurfaceRecreatedStep{}, line);
    } else if (cmd == "host") {
        if (w.size() < 2) throw LineError{"host: expected a callback name (host NAME [ARG])"};
        const std::string& name = w[1];
        bool known = false;
        for (const auto& n : kHostCallbacks) known = known || n == name;
        if (!known)
            throw LineError{"host: unknown callback " + quoted(name) +
                            " (ScaleMyView, saveShareCallback, isAdColonyAdAvailable, AdColonyVideoShown)"};
        if (name == "ScaleMyView") {
            if (w.size() != 3) throw LineError{"host ScaleMyView: expected one percentage (host ScaleMyView 90)"};
            addStep(out, HostStep{name, w[2]}, line);
        } else {
            if (w.size() != 2) throw LineError{"host " + name + ": takes no argument"};
            addStep(out, HostStep{name, std::nullopt}, line);
        }
    } else if (cmd == "shot") {
        expectCount(w, 1, "shot NAME");
        if (!plainFileName(w[1]))
            throw LineError{"shot: " + quoted(w[1]) + " is not a plain file name (letters, digits, '-', '_', '.')"};
        std::string file = w[1];
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
        addStep(out, ShotStep{file}, line);
    } else if (cmd == "present") {
        if (w.size() != 2 && w.size() != 4) throw LineError{"present: expected NAME or NAME KIND SECONDS"};
        if (!knownScene(context, w[1])) throw LineError{"present: unknown scene " + quoted(w[1])};
        PresentStep step{w[1], std::nullopt, 0};
        if (w.size() == 4) {
            const auto kind = parseWhole(w[2], INT32_MIN, INT32_MAX);
            if (!kind) throw LineError{"present: transition kind " + quoted(w[2]) + " is not a whole number"};
            step.kind = static_cast<int>(*kind);
            step.seconds = seconds(cmd, w[3]);
        }
        addStep(out, step, line);
    } else {
        throw LineError{"unknown command " + quoted(cmd)};
    }
}

}  // namespace

// --- public functions ---------------------------------------------------------------

long Script::frameCount() const {
    long total = 0;
    for (const auto& s : steps)
        if (const auto* f = std::get_if<FramesStep>(&s.action)) total += f->count;
    return total;
}

std::string ScriptError::text() const { return "tavolin: " + fileName + ":" + std::to_string(line) + ": " + message; }

ScriptResult parseScript(const std::string& text, const std::string& fileName, const ScriptContext& context) {
    Script script;
    script.fileName = fileName;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto words = tokenize(line);
        if (words.empty()) continue;
        try {
            parseLine(words, context, lineNumber, script.steps);
        } catch (const LineError& e) {
            return ScriptError{fileName, lineNumber, e.message};
        }
    }
    return script;
}

ScriptResult loadScript(const std::string& path, const ScriptContext& context) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ScriptError{path, 0, "cannot read the script"};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return ScriptError{path, 0, "cannot read the script"};
    return parseScript(text.str(), path, context);
}

std::vector<std::pair<float, float>> strokeMoves(const std::vector<std::pair<float, float>>& points, double step) {
    std::vector<std::pair<float, float>> moves;
    if (points.size() < 2 || !(step > 0)) return moves;
    // Walk the polyline by arc length: a move each `step` points, carrying the
    // distance left over at a corner into the next segment.
    double untilNext = step;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double x0 = points[i].first, y0 = points[i].second;
        const double dx = points[i + 1].first - x0, dy = points[i + 1].second - y0;
        const double length = std::hypot(dx, dy);
        double at = untilNext;
        while (at < length - kFrameEpsilon) {
            const double t = at / length;
            moves.emplace_back(static_cast<float>(x0 + dx * t), static_cast<float>(y0 + dy * t));
            at += step;
        }
        untilNext = at - length;
    }
    moves.push_back(points.back());
    return moves;
}

const std::vector<std::string>& hostCallbackNames() { return kHostCallbacks; }

}  // namespace desktop
