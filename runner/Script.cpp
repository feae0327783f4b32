/*
 * Turns script text into a list of commands, and those into the single steps a runner carries out.
 * parseScript() looks up each line's command in a table, and the handler found there checks the
 * arguments, counts frames and touches and records the command; a refused line travels as a
 * LineError and comes out as a ScriptError. Taps and strokes stay compact in the script:
 * StepCursor expands them as they are played, a stroke one move at a time through StrokeWalker.
 * The parser's counts have to match the steps the cursor makes, so a change to one needs the same
 * change in the other.
 */
#include "Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/FloatText.h"

namespace desktop {

namespace {

// --- constants ----------------------------------------------------------------------

/// Rounding slack when turning seconds into frames (wait 0.5 is 30 frames, not 31).
constexpr double kFrameEpsilon = 1e-9;
/// Bytes read from a script file at a time.
constexpr std::size_t kReadChunk = 64 * 1024;
/// How many commands the shot look-ahead reads before it gives up and says
/// "draw" (drawing a frame too many is only slower, never wrong).
constexpr std::size_t kLookaheadCommands = 4096;
/// Marks a command whose argument count the handler checks itself.
constexpr int kAnyArity = -1;

// --- types --------------------------------------------------------------------------

using Words = std::vector<std::string_view>;

/// A refused line; caught by parseScript and turned into a ScriptError.
struct LineError {
    // Holds the reason alone; parseScript() adds the file name and line number.
    std::string message;
};

// Declared ahead to break a circle: Handler takes a Parser, CommandSpec holds a Handler, and
// Parser points to a CommandSpec.
struct Parser;
using Handler = void (*)(Parser& parser, const Words& words);

/// One script command: its name, its usage as the messages show it, how many
/// arguments it takes, whether it may end with the no-frame mark, and the
/// function that checks its arguments and records it.
struct CommandSpec {
    std::string_view name;
    std::string_view usage;
    // Words after the command name, counted once the no-frame mark has been taken off.
    int arity;
    bool touchLine;
    Handler handler;
};

/// The script being built, with the whole-script limits counted as lines come.
struct Parser {
    const ScriptContext& context;
    Script& script;
    // Set by parseLine() before a handler runs. name() dereferences it, so it cannot be called
    // earlier.
    const CommandSpec* spec = nullptr;
    int line = 0;
    /// False when the line ended with the no-frame mark.
    bool frameAfter = true;

    template <typename T>
    void add(T action) {
        // Checked before anything is added, so the list never grows past the limit.
        if (long(script.commands.size()) >= kMaxScriptCommands)
            throw LineError{"this line takes the script past " + std::to_string(kMaxScriptCommands) + " commands"};
        // Built in place: a braced temporary of the variant trips a false
        // "may be used uninitialized" in g++ 12.
        Command& command = script.commands.emplace_back();
        command.action.emplace<T>(std::move(action));
        command.line = line;
    }
    void countFrames(long frames) {
        // Written as a subtraction so that a large count cannot overflow a sum. The right side
        // never goes negative, because the total only grows after passing this test.
        if (frames > kMaxScriptFrames - script.frames)
            throw LineError{"this line takes the script past " + std::to_string(kMaxScriptFrames) + " frames (" +
                            std::to_string(kMaxScriptSeconds / 3600) + " hours of game time)"};
        script.frames += frames;
    }
    void countTouches(long touches) { script.touches += touches; }
    [[nodiscard]] std::string name() const { return std::string(spec->name); }
};

// --- internal functions -------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into the line, so the script text must outlive them. A '#' starts a comment
// even inside a word: "tap 1 2#x" gives tap, 1 and 2.
Words tokenize(std::string_view line) {
    // With no '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Blanks at the end of a line leave an empty run, which must not count as a word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

/// A number as the messages write it: 3600, 0.01, 1000000.
std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::optional<double> parseNumber(std::string_view token) {
    const auto value = engine::parseDoubleText(token);
    // NaN has to stop here: every comparison with it is false, so it would slip through the range
    // checks of the callers.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<long> parseWhole(std::string_view token, long low, long high) {
    long value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // The number must fill the whole token, so "12x" and "1.5" are refused, and a value too big
    // for a long is reported through ec. Both bounds are themselves allowed.
    if (token.empty() || ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

double seconds(const Parser& p, std::string_view token) {
    const auto value = parseNumber(token);
    if (!value || *value < 0 || *value > kMaxWaitSeconds)
        throw LineError{p.name() + ": " + quoted(token) + " is not a number of seconds from 0 to " +
                        numberText(kMaxWaitSeconds)};
    return *value;
}

float coordinate(const Parser& p, std::string_view token) {
    const auto value = parseNumber(token);
    // The limit is on the absolute value, so negative coordinates are accepted.
    if (!value || std::fabs(*value) > kMaxCoordinate)
        throw LineError{p.name() + ": " + quoted(token) + " is not a coordinate"};
    return static_cast<float>(*value);
}

int touchId(const Parser& p, std::string_view token) {
    const auto value = parseWhole(token, 0, kMaxTouchId);
    if (!value)
        throw LineError{p.name() + ": touch id " + quoted(token) + " is not a whole number from 0 to " +
                        std::to_string(kMaxTouchId)};
    return static_cast<int>(*value);
}

bool plainFileName(std::string_view name) {
    // With no slash allowed and no dot in front, names such as "../a" and "a/b" are refused and a
    // shot stays in its folder. The length limit leaves room for the ".png" that parseShot() may
    // add.
    if (name.empty() || name[0] == '.' || name.size() > 200) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool knownScene(const ScriptContext& context, std::string_view name) {
    for (const auto& s : context.scenes)
        if (s == name) return true;
    return false;
}

long framesOf(bool frameAfter) { return frameAfter ? 1 : 0; }

/// How many moves a stroke makes, walked without keeping them.
long countStrokeMoves(const StrokeCommand& stroke) {
    // This is the walker the cursor plays strokes with, so the count is exactly the number of
    // moves that will come out.
    StrokeWalker walker(stroke.points, stroke.step);
    long moves = 0;
    for (std::pair<float, float> move; walker.next(move);) ++moves;
    return moves;
}

// --- command handlers -----------------------------------------------------------------

void parseWait(Parser& p, const Words& w) {
    // Rounds up, so part of a frame waits a whole one. The slack is taken off first, so that a
    // product a hair above 30 through rounding stays 30.
    const auto frames = static_cast<long>(std::ceil(seconds(p, w[1]) * kScriptFps - kFrameEpsilon));
    p.countFrames(frames);
    // "wait 0" is accepted but leaves no command behind.
    if (frames > 0) p.add(FramesStep{frames});
}

void parseFrames(Parser& p, const Words& w) {
    const auto n = parseWhole(w[1], 0, kMaxFrames);
    if (!n)
        throw LineError{p.name() + ": " + quoted(w[1]) + " is not a whole number from 0 to " +
                        std::to_string(kMaxFrames)};
    p.countFrames(*n);
    if (*n > 0) p.add(FramesStep{*n});
}

template <engine::TouchPhase Phase>
void parseTouch(Parser& p, const Words& w) {
    // Braces evaluate from left to right, so when several arguments are bad, the message names the
    // first one.
    const TouchStep touch{Phase, touchId(p, w[1]), coordinate(p, w[2]), coordinate(p, w[3])};
    p.countTouches(1);
    p.countFrames(framesOf(p.frameAfter));
    p.add(TouchCommand{touch, p.frameAfter});
}

void parseTap(Parser& p, const Words& w) {
    const float x = coordinate(p, w[1]), y = coordinate(p, w[2]);
    p.countTouches(2);
    // Matches what StepCursor::expand() makes of a tap: down, a frame, up, and a second frame
    // unless the line has the no-frame mark.
    p.countFrames(1 + framesOf(p.frameAfter));
    p.add(TapCommand{x, y, p.frameAfter});
}

void parseStroke(Parser& p, const Words& w) {
    // The command, STEP and two X Y pairs make 6 words; past the first two, the number of words
    // must be even.
    if (w.size() < 6)
        throw LineError{p.name() + ": expected STEP and at least two points (" + std::string(p.spec->usage) + ")"};
    if ((w.size() - 2) % 2 != 0) throw LineError{p.name() + ": coordinates must come in X Y pairs"};
    const auto step = parseNumber(w[1]);
    if (!step || *step < kMinStrokeStep || *step > kMaxStrokeStep)
        throw LineError{p.name() + ": step " + quoted(w[1]) + " must be a number of points from " +
                        numberText(kMinStrokeStep) + " to " + numberText(kMaxStrokeStep)};
    StrokeCommand stroke{*step, {}, p.frameAfter};
    stroke.points.reserve((w.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < w.size(); i += 2) stroke.points.emplace_back(coordinate(p, w[i]), coordinate(p, w[i + 1]));
    // A long stroke with a tiny step would be millions of moves: refuse it
    // from its length before walking it.
    double length = 0;
    for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i)
        length += std::hypot(double(stroke.points[i + 1].first) - stroke.points[i].first,
                             double(stroke.points[i + 1].second) - stroke.points[i].second);
    if (length / *step > double(kMaxStrokeMoves))
        throw LineError{p.name() + ": more than " + std::to_string(kMaxStrokeMoves) + " moves; use a longer step"};
    const long moves = countStrokeMoves(stroke);
    // The two extra touches are the down and the lift. From 0,0 to 10,0 with step 4 the moves go
    // to 4, 8 and 10, so there are 3 moves and 5 touches. The frames are one after the down, one
    // after each move and one after the lift, also 5; with the no-frame mark, 4.
    p.countTouches(moves + 2);
    p.countFrames(1 + moves + framesOf(p.frameAfter));
    p.add(std::move(stroke));
}

void parseKey(Parser& p, const Words& w) {
    if (w[1] != "back") throw LineError{p.name() + ": unknown key " + quoted(w[1]) + " (only \"back\")"};
    p.add(BackKeyStep{});
}

void parseBackground(Parser& p, const Words&) { p.add(LifecycleStep{true}); }
void parseForeground(Parser& p, const Words&) { p.add(LifecycleStep{false}); }
void parseSurfaceRecreated(Parser& p, const Words&) { p.add(SurfaceRecreatedStep{}); }

void parseHost(Parser& p, const Words& w) {
    // The table leaves the word count open because it depends on the callback, which has to be
    // looked up first.
    if (w.size() < 2) throw LineError{p.name() + ": expected a callback name (" + std::string(p.spec->usage) + ")"};
    const HostCallbackInfo* info = findHostCallback(w[1]);
    if (!info) {
        std::string names;
        for (const auto& c : kHostCallbacks) names += (names.empty() ? "" : ", ") + std::string(c.name);
        throw LineError{p.name() + ": unknown callback " + quoted(w[1]) + " (" + names + ")"};
    }
    const std::string full = p.name() + " " + std::string(info->name);
    if (info->takesArgument) {
        if (w.size() != 3) throw LineError{full + ": expected one percentage (" + full + " 90)"};
        // The argument is stored as text and not checked to be a number here.
        p.add(HostStep{info->callback, std::string(w[2])});
    } else {
        if (w.size() != 2) throw LineError{full + ": takes no argument"};
        p.add(HostStep{info->callback, std::nullopt});
    }
}

void parseShot(Parser& p, const Words& w) {
    if (!plainFileName(w[1]))
        throw LineError{p.name() + ": " + quoted(w[1]) + " is not a plain file name (letters, digits, '-', '_', '.')"};
    std::string file(w[1]);
    // "menu" becomes "menu.png" and "a.jpg" becomes "a.jpg.png"; the comparison is case-sensitive.
    // The size test comes first because size() - 4 would wrap around on a shorter name.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
    p.add(ShotStep{file});
}

void parsePresent(Parser& p, const Words& w) {
    // A KIND without SECONDS, three words in all, is refused.
    if (w.size() != 2 && w.size() != 4) throw LineError{p.name() + ": expected NAME or NAME KIND SECONDS"};
    if (!knownScene(p.context, w[1])) throw LineError{p.name() + ": unknown scene " + quoted(w[1])};
    PresentStep step{std::string(w[1]), std::nullopt, 0};
    if (w.size() == 4) {
        // Any 32-bit value is taken, since the navigation itself decides which kinds exist; the
        // bounds only keep the cast to int exact. Without a KIND the optional stays empty, which
        // is distinct from kind 0.
        const auto kind = parseWhole(w[2], INT32_MIN, INT32_MAX);
        if (!kind) throw LineError{p.name() + ": transition kind " + quoted(w[2]) + " is not a whole number"};
        step.kind = static_cast<int>(*kind);
        step.seconds = seconds(p, w[3]);
    }
    p.add(std::move(step));
}

// --- the command table ----------------------------------------------------------------

using engine::TouchPhase;

// The size must follow the number of entries: more would not compile, while fewer would leave
// entries with an empty name and a null handler.
constexpr std::array<CommandSpec, 15> kCommands = {{
    {"wait", "wait S", 1, false, parseWait},
    {"frames", "frames N", 1, false, parseFrames},
    {"down", "down ID X Y", 3, true, parseTouch<TouchPhase::Began>},
    {"move", "move ID X Y", 3, true, parseTouch<TouchPhase::Moved>},
    {"up", "up ID X Y", 3, true, parseTouch<TouchPhase::Ended>},
    {"cancel", "cancel ID X Y", 3, true, parseTouch<TouchPhase::Cancelled>},
    {"tap", "tap X Y", 2, true, parseTap},
    {"stroke", "stroke STEP X1 Y1 X2 Y2 ...", kAnyArity, true, parseStroke},
    {"key", "key back", 1, false, parseKey},
    {"background", "background", 0, false, parseBackground},
    {"foreground", "foreground", 0, false, parseForeground},
    {"surface-recreated", "surface-recreated", 0, false, parseSurfaceRecreated},
    {"host", "host NAME [ARG]", kAnyArity, false, parseHost},
    {"shot", "shot NAME", 1, false, parseShot},
    {"present", "present NAME [KIND SECONDS]", kAnyArity, false, parsePresent},
}};

const CommandSpec* findCommand(std::string_view name) {
    for (const auto& spec : kCommands)
        if (spec.name == name) return &spec;
    return nullptr;
}

// Needs at least one word; parseScript() skips lines that have none.
void parseLine(Parser& p, Words words) {
    const CommandSpec* spec = findCommand(words[0]);
    if (!spec) throw LineError{"unknown command " + quoted(words[0])};
    p.spec = spec;
    // The parser is reused from line to line, so without this a mark on one line would hold for
    // those after it.
    p.frameAfter = true;
    if (spec->touchLine && words.size() > 1) {
        // "move 0 10 20 +" or "move 0 10 20+": no frame after this line.
        std::string_view& last = words.back();
        if (last == kNoFrameMark) {
            words.pop_back();
            p.frameAfter = false;
        } else if (last.size() > kNoFrameMark.size() &&
                   last.substr(last.size() - kNoFrameMark.size()) == kNoFrameMark) {
            // `last` refers to the element inside `words`, so the handler sees the shortened word:
            // "20+" arrives as "20".
            last.remove_suffix(kNoFrameMark.size());
            p.frameAfter = false;
        }
    }
    if (spec->arity != kAnyArity) {
        // Taken after the mark is gone, so "move 0 10 20 +" counts as three arguments.
        const std::size_t got = words.size() - 1;
        if (got != std::size_t(spec->arity))
            throw LineError{p.name() + ": expected " + std::to_string(spec->arity) +
                            (spec->arity == 1 ? " argument" : " arguments") + " (" + std::string(spec->usage) +
                            "), got " + std::to_string(got)};
    }
    // Handlers with a fixed arity index their words without checking, relying on the count
    // verified above.
    spec->handler(p, words);
}

ScriptError readError(const std::string& name, const std::string& why) { return ScriptError{name, 0, why}; }

}  // namespace

// --- public functions ---------------------------------------------------------------

std::string escapeControls(std::string_view text) {
    // Messages quote script words and file names, which may hold control bytes. Escaping keeps an
    // error on one line and stops such bytes from acting on the terminal; backslashes are doubled
    // so that a real "\n" in the text differs from an escaped newline.
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Bytes from 0x80 up must not turn negative, or UTF-8 text would fall under the c < 0x20
        // test.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ScriptError::text() const {
    // For example: tavolin: demo.txt:3: unknown command "jump".
    return "tavolin: " + escapeControls(fileName) + ":" + std::to_string(line) + ": " + escapeControls(message);
}

// Stops at the first bad line and returns its error instead of a partial script. The commands copy
// the words they keep, so the finished script does not depend on `text`.
ScriptResult parseScript(std::string_view text, const std::string& fileName, const ScriptContext& context) {
    Script script;
    script.fileName = fileName;
    Parser parser{context, script};
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // When the last line has no newline, this goes one past the end of the text and the loop
        // stops.
        pos = end + 1;
        // Blank and comment lines count too, so the number agrees with what an editor shows.
        ++lineNumber;
        if (line.size() > kMaxScriptLineBytes)
            return ScriptError{fileName, lineNumber,
                               "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes"};
        Words words = tokenize(line);
        if (words.empty()) continue;
        parser.line = lineNumber;
        try {
            parseLine(parser, std::move(words));
        } catch (const LineError& e) {
            return ScriptError{fileName, lineNumber, e.message};
        }
    }
    return script;
}

ScriptResult loadScript(const std::string& path, const ScriptContext& context) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "<stdin>" : path;
    // Non-blocking, so that opening a FIFO cannot hang before it is refused.
    const int fd = fromStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return readError(name, "cannot read the script (" + std::string(std::strerror(errno)) + ")");
    // Closes the descriptor on every return below. Standard input was not opened here, so it is
    // left open.
    struct FdCloser {
        int fd;
        bool owned;
        ~FdCloser() {
            if (owned) ::close(fd);
        }
    } closer{fd, !fromStdin};

    const std::string tooLarge =
        "the script is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
    if (!fromStdin) {
        // Asks about the open descriptor and not the path, so the file examined is the one that is
        // read. Standard input skips these checks and may well be a pipe.
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return readError(name, "cannot read the script (" + std::string(std::strerror(errno)) + ")");
        if (S_ISDIR(info.st_mode)) return readError(name, "is a folder, not a script file");
        if (!S_ISREG(info.st_mode)) return readError(name, "is not a regular file (a device or pipe is no script)");
        if (std::size_t(info.st_size) > kMaxScriptBytes) return readError(name, tooLarge);
    }
    // The limit is checked while reading too: a file may grow, and standard
    // input has no size to look at first.
    std::string text;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came; trying again loses nothing.
            if (errno == EINTR) continue;
            return readError(name, "cannot read the script (" + std::string(std::strerror(errno)) + ")");
        }
        if (got == 0) break;
        // Tested before appending, so the text in memory never exceeds the limit.
        if (text.size() + std::size_t(got) > kMaxScriptBytes) return readError(name, tooLarge);
        text.append(buffer, std::size_t(got));
    }
    return parseScript(text, name, context);
}

// Keeps a pointer to the points, which must outlive the walker and stay unchanged. The first move
// is one step along, since the down event already covers the first point. Fewer than two points,
// or a step that is not above zero (NaN included), gives no moves at all.
StrokeWalker::StrokeWalker(const std::vector<std::pair<float, float>>& points, double step)
    : m_points(&points), m_step(step), m_at(step), m_done(points.size() < 2 || !(step > 0)) {}

bool StrokeWalker::next(std::pair<float, float>& move) {
    // Walk the polyline by arc length: a move each `step` points, carrying the
    // distance left over at a corner into the next segment.
    const auto& points = *m_points;
    while (!m_done) {
        // Past the last segment, the exact end point is given once, so a stroke ends there
        // whatever the step. With step 4, the corner 0,0 to 10,0 to 10,10 gives (4,0), (8,0),
        // (10,2), (10,6) and (10,10).
        if (m_segment + 1 >= points.size()) {
            m_done = true;
            move = points.back();
            return true;
        }
        const double x0 = points[m_segment].first, y0 = points[m_segment].second;
        const double dx = points[m_segment + 1].first - x0, dy = points[m_segment + 1].second - y0;
        const double length = std::hypot(dx, dy);
        // A move landing on a segment's end, within the slack, is left to the next segment, or to
        // the end point above, so the last point does not come twice. A repeated point makes a
        // segment of length zero, which is passed over without dividing by it.
        if (m_at < length - kFrameEpsilon) {
            const double t = m_at / length;
            move = {static_cast<float>(x0 + dx * t), static_cast<float>(y0 + dy * t)};
            m_at += m_step;
            return true;
        }
        m_at -= length;
        ++m_segment;
    }
    return false;
}

StepCursor::StepCursor(const Script& script) : m_script(script) {}

// Queues all the steps of a command except for a stroke, which gets only its down and first frame
// here; next() makes the rest as it is asked for.
void StepCursor::expand(const Command& command) {
    const int line = command.line;
    auto push = [&](StepAction action) {
        Step& step = m_pending.emplace_back();
        step.action = std::move(action);
        step.line = line;
    };
    auto pushFrame = [&] { push(FramesStep{1}); };
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, TouchCommand>) {
                push(c.touch);
                if (c.frameAfter) pushFrame();
            } else if constexpr (std::is_same_v<T, TapCommand>) {
                push(TouchStep{engine::TouchPhase::Began, 0, c.x, c.y});
                pushFrame();
                push(TouchStep{engine::TouchPhase::Ended, 0, c.x, c.y});
                if (c.frameAfter) pushFrame();
            } else if constexpr (std::is_same_v<T, StrokeCommand>) {
                push(TouchStep{engine::TouchPhase::Began, 0, c.points.front().first, c.points.front().second});
                pushFrame();
                // This pointer, and the walker's pointer to the points, lead into the command
                // itself, so the command must stay in place until the stroke is finished.
                m_stroke = &c;
                m_walker.emplace(c.points, c.step);
                m_strokeLine = line;
            } else {
                // Every other command is already a single step and goes through unchanged.
                push(c);
            }
        },
        command.action);
}

// Takes from three sources in strict order: queued steps, the stroke under way, then the next
// command. The last two only fill the queue, so the loop goes round again to hand out the first
// new step.
bool StepCursor::next(Step& step) {
    for (;;) {
        if (m_pendingAt < m_pending.size()) {
            step = std::move(m_pending[m_pendingAt++]);
            return true;
        }
        m_pending.clear();
        m_pendingAt = 0;
        if (m_stroke) {
            const int line = m_strokeLine;
            auto push = [&](StepAction action) {
                Step& s = m_pending.emplace_back();
                s.action = std::move(action);
                s.line = line;
            };
            std::pair<float, float> move;
            // One move and its frame at a time, so a long stroke never fills the queue.
            if (m_walker->next(move)) {
                push(TouchStep{engine::TouchPhase::Moved, 0, move.first, move.second});
                push(FramesStep{1});
            } else {
                // The finger lifts where the last move left it. The stroke is cleared only after
                // its frameAfter has been read.
                const auto& last = m_stroke->points.back();
                push(TouchStep{engine::TouchPhase::Ended, 0, last.first, last.second});
                if (m_stroke->frameAfter) push(FramesStep{1});
                m_stroke = nullptr;
                m_walker.reset();
            }
            continue;
        }
        if (m_command >= m_script.commands.size()) return false;
        // The index moves on before the command is expanded, so shotBeforeNextFrame() looks from
        // the command after this one.
        expand(m_script.commands[m_command++]);
    }
}

// Looks ahead, without moving the cursor, for a shot that comes before the next foreground frame.
// Frames after a switch to the background settle nothing: with background, frames 10 and a shot
// ahead, the answer is true.
bool StepCursor::shotBeforeNextFrame() const {
    bool background = false;
    for (std::size_t i = m_pendingAt; i < m_pending.size(); ++i) {
        const StepAction& action = m_pending[i].action;
        if (std::holds_alternative<ShotStep>(action)) return true;
        if (const auto* life = std::get_if<LifecycleStep>(&action)) background = life->background;
        if (std::holds_alternative<FramesStep>(action) && !background) return false;
    }
    // The rest of a stroke: moves with a frame after each, then the lift.
    if (m_stroke && !background && (!m_walker->done() || m_stroke->frameAfter)) return false;
    const auto& commands = m_script.commands;
    // Reaching this limit answers true, while reaching the end of the script answers false, as no
    // shot is left to draw for.
    const std::size_t stop = std::min(commands.size(), m_command + kLookaheadCommands);
    for (std::size_t i = m_command; i < stop; ++i) {
        const CommandAction& action = commands[i].action;
        if (std::holds_alternative<ShotStep>(action)) return true;
        if (const auto* life = std::get_if<LifecycleStep>(&action)) {
            background = life->background;
            continue;
        }
        // Taps and strokes have a frame after their down even with the no-frame mark, so they
        // always count; a lone touch counts only without the mark.
        bool frames = std::holds_alternative<FramesStep>(action) || std::holds_alternative<TapCommand>(action) ||
                      std::holds_alternative<StrokeCommand>(action);
        if (const auto* touch = std::get_if<TouchCommand>(&action)) frames = touch->frameAfter;
        if (frames && !background) return false;
    }
    // Looked far enough without an answer: drawing is the safe side.
    return stop < commands.size();
}

// Keeps every step in memory at once, unlike playing through the cursor. A run of frames is still
// one step carrying its count.
std::vector<Step> expandSteps(const Script& script) {
    std::vector<Step> steps;
    StepCursor cursor(script);
    for (Step step; cursor.next(step);) steps.push_back(std::move(step));
    return steps;
}

// Leaves out the starting point, which belongs to the down event. The result is empty for fewer
// than two points or a step that is not positive.
std::vector<std::pair<float, float>> strokeMoves(const std::vector<std::pair<float, float>>& points, double step) {
    std::vector<std::pair<float, float>> moves;
    StrokeWalker walker(points, step);
    for (std::pair<float, float> move; walker.next(move);) moves.push_back(move);
    return moves;
}

// Matches the name exactly; null means unknown, which parseHost() reports with the list of valid
// names.
const HostCallbackInfo* findHostCallback(std::string_view name) {
    for (const auto& info : kHostCallbacks)
        if (info.name == name) return &info;
    return nullptr;
}

const HostCallbackInfo& hostCallbackInfo(HostCallback callback) {
    for (const auto& info : kHostCallbacks)
        if (info.callback == callback) return info;
    // A reference cannot be null, so a value that is not in the table gets the first entry.
    return kHostCallbacks.front();
}

}  // namespace desktop
