/*
 * Pins down how script text becomes a list of steps to play, and the exact wording of each
 * refusal. Tables of cases drive most of it: a script goes through parseScript, which yields
 * either a Script or a ScriptError, and a good Script is unrolled into steps by expandSteps or one
 * at a time by a StepCursor. Further groups cover limits on a whole script, which frames a shot
 * needs, loading from files or standard input, and the geometry of strokes. Messages are compared
 * in full, so a change of wording in the parser has to be made here too.
 */
#include "Script.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace desktop;
using engine::TouchPhase;

// The only scene names the parser accepts in these tests, so "present Nowhere" is refused while
// "present HelloWorld" parses.
const ScriptContext kContext{{"HelloWorld", "HairDesign3"}};

// For texts that are expected to parse. A refusal is recorded as a failure with the parser's
// message, and an empty Script is returned so that the calling test can go on without touching a
// missing value.
Script parsed(const std::string& text) {
    ScriptResult result = parseScript(text, "t.script", kContext);
    if (const auto* e = std::get_if<ScriptError>(&result)) ADD_FAILURE() << "refused: " << e->text();
    return std::holds_alternative<Script>(result) ? std::get<Script>(result) : Script{};
}

// Drops the line number of each step, so the command table compares only what is done. Line
// numbers have their own test below.
std::vector<StepAction> actions(const std::string& text) {
    std::vector<StepAction> out;
    for (const Step& s : expandSteps(parsed(text))) out.push_back(s.action);
    return out;
}

TouchStep touchAt(TouchPhase phase, int id, float x, float y) { return TouchStep{phase, id, x, y}; }
// The single frame that follows a touch unless the line carries the no-frame mark.
const StepAction kFrame = FramesStep{1};

// --- every command --------------------------------------------------------------------

struct CommandCase {
    const char* line;
    // The complete expected list in order. An empty one, as for "wait 0", means that the line
    // parses but leaves no step at all, not even one of zero frames.
    std::vector<StepAction> steps;
};

class ScriptCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ScriptCommand, BecomesItsSteps) {
    const auto& c = GetParam();
    EXPECT_EQ(actions(c.line), c.steps) << c.line;
}

// Seconds turn into frames at 60 a second: "wait 2" is 120, and "wait 0.01" is 0.6 of a frame, so
// it becomes 1. In "stroke 10 0 0 25 0" the finger goes down at x 0, moves to 10, 20 and then 25,
// as the last move is cut short at the end point, and lifts at 25. The no-frame mark takes away
// only the last frame of a line, so a marked tap still has a frame between down and up.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScriptCommand,
    ::testing::Values(
        CommandCase{"wait 2", {FramesStep{120}}},
        // Seconds are rounded up to whole frames, but an exact count stays exact.
        CommandCase{"wait 0.5", {FramesStep{30}}}, CommandCase{"wait 0.01", {FramesStep{1}}}, CommandCase{"wait 0", {}},
        CommandCase{"frames 7", {FramesStep{7}}},
        CommandCase{"down 3 10 20", {touchAt(TouchPhase::Began, 3, 10, 20), kFrame}},
        CommandCase{"move 3 11.5 -2", {touchAt(TouchPhase::Moved, 3, 11.5f, -2), kFrame}},
        CommandCase{"up 3 12 22", {touchAt(TouchPhase::Ended, 3, 12, 22), kFrame}},
        CommandCase{"cancel 1 5 5", {touchAt(TouchPhase::Cancelled, 1, 5, 5), kFrame}},
        CommandCase{"tap 384 512",
                    {touchAt(TouchPhase::Began, 0, 384, 512), kFrame, touchAt(TouchPhase::Ended, 0, 384, 512), kFrame}},
        CommandCase{"stroke 10 0 0 25 0",
                    {touchAt(TouchPhase::Began, 0, 0, 0), kFrame, touchAt(TouchPhase::Moved, 0, 10, 0), kFrame,
                     touchAt(TouchPhase::Moved, 0, 20, 0), kFrame, touchAt(TouchPhase::Moved, 0, 25, 0), kFrame,
                     touchAt(TouchPhase::Ended, 0, 25, 0), kFrame}},
        CommandCase{"key back", {BackKeyStep{}}}, CommandCase{"background", {LifecycleStep{true}}},
        CommandCase{"foreground", {LifecycleStep{false}}}, CommandCase{"surface-recreated", {SurfaceRecreatedStep{}}},
        CommandCase{"host ScaleMyView 90", {HostStep{HostCallback::ScaleMyView, "90"}}},
        // The callback's text goes through as it stands; the game reads it.
        CommandCase{"host ScaleMyView abc", {HostStep{HostCallback::ScaleMyView, "abc"}}},
        CommandCase{"host saveShareCallback", {HostStep{HostCallback::SaveShareCallback, std::nullopt}}},
        CommandCase{"host isAdColonyAdAvailable", {HostStep{HostCallback::IsAdColonyAdAvailable, std::nullopt}}},
        CommandCase{"host AdColonyVideoShown", {HostStep{HostCallback::AdColonyVideoShown, std::nullopt}}},
        CommandCase{"shot menu", {ShotStep{"menu.png"}}}, CommandCase{"shot menu.png", {ShotStep{"menu.png"}}},
        CommandCase{"present HelloWorld", {PresentStep{"HelloWorld", std::nullopt, 0}}},
        CommandCase{"present HairDesign3 0 1.5", {PresentStep{"HairDesign3", 0, 1.5}}},
        // Kinds outside 0..33 are the navigation's to refuse, not the parser's.
        CommandCase{"present HelloWorld 99 1", {PresentStep{"HelloWorld", 99, 1}}},
        CommandCase{"present HelloWorld -1 0.5", {PresentStep{"HelloWorld", -1, 0.5}}},
        // The no-frame mark, as its own word or on the last number.
        CommandCase{"move 3 11.5 -2 +", {touchAt(TouchPhase::Moved, 3, 11.5f, -2)}},
        CommandCase{"up 3 12 22+", {touchAt(TouchPhase::Ended, 3, 12, 22)}},
        CommandCase{"cancel 1 5 5 + # lifted with the move", {touchAt(TouchPhase::Cancelled, 1, 5, 5)}},
        CommandCase{"tap 384 512 +",
                    {touchAt(TouchPhase::Began, 0, 384, 512), kFrame, touchAt(TouchPhase::Ended, 0, 384, 512)}},
        CommandCase{"stroke 10 0 0 25 0 +",
                    {touchAt(TouchPhase::Began, 0, 0, 0), kFrame, touchAt(TouchPhase::Moved, 0, 10, 0), kFrame,
                     touchAt(TouchPhase::Moved, 0, 20, 0), kFrame, touchAt(TouchPhase::Moved, 0, 25, 0), kFrame,
                     touchAt(TouchPhase::Ended, 0, 25, 0)}},
        CommandCase{"  tap 1 2   # trailing comment",
                    {touchAt(TouchPhase::Began, 0, 1, 2), kFrame, touchAt(TouchPhase::Ended, 0, 1, 2), kFrame}}));

TEST(ScriptParse, CommentsBlankLinesAndLineNumbers) {
    const Script s = parsed("# a tour\n\n   \nwait 1\r\n# more\nkey back\n");
    const std::vector<Step> steps = expandSteps(s);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].line, 4);
    EXPECT_EQ(steps[1].line, 6);
    EXPECT_EQ(s.frameCount(), 60);
}

// --- bad lines --------------------------------------------------------------------------

struct BadCase {
    const char* text;
    // Counted from 1, as an editor shows it.
    int line;
    // Only the reason. The test puts the program name, the file name and the line in front of it.
    const char* message;
};

class ScriptBadLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(ScriptBadLine, IsRefusedWithFileLineAndReason) {
    const auto& c = GetParam();
    ScriptResult result = parseScript(c.text, "bad.script", kContext);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result)) << c.text;
    const ScriptError& e = std::get<ScriptError>(result);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.text(), "tavolin: bad.script:" + std::to_string(c.line) + ": " + c.message);
    // The message has to stay on one line whatever the script contained.
    EXPECT_EQ(e.text().find('\n'), std::string::npos);
}

// The cases also fix which check comes first. "stroke 0.001 0 0 100000 0" would need 100 million
// moves, but it is refused for its step, so the step's range is tested before the moves are
// counted. With "down +" the mark is taken off before the arguments are counted, giving "got 0",
// while "wait 1 +" counts it as an ordinary argument, giving "got 2". Backslashes in the quoted
// text are doubled, so an escape cannot be confused with text that was typed that way.
INSTANTIATE_TEST_SUITE_P(
    BadLines, ScriptBadLine,
    ::testing::Values(
        BadCase{"wait 1\njump 3", 2, "unknown command \"jump\""},
        BadCase{"wait", 1, "wait: expected 1 argument (wait S), got 0"},
        BadCase{"wait 1 2", 1, "wait: expected 1 argument (wait S), got 2"},
        BadCase{"wait soon", 1, "wait: \"soon\" is not a number of seconds from 0 to 3600"},
        BadCase{"wait -1", 1, "wait: \"-1\" is not a number of seconds from 0 to 3600"},
        BadCase{"wait 1e9", 1, "wait: \"1e9\" is not a number of seconds from 0 to 3600"},
        BadCase{"wait nan", 1, "wait: \"nan\" is not a number of seconds from 0 to 3600"},
        BadCase{"frames 1.5", 1, "frames: \"1.5\" is not a whole number from 0 to 216000"},
        BadCase{"frames 999999999", 1, "frames: \"999999999\" is not a whole number from 0 to 216000"},
        BadCase{"down 0 10", 1, "down: expected 3 arguments (down ID X Y), got 2"},
        BadCase{"move x 1 2", 1, "move: touch id \"x\" is not a whole number from 0 to 1000"},
        BadCase{"up -1 1 2", 1, "up: touch id \"-1\" is not a whole number from 0 to 1000"},
        BadCase{"down 0 inf 2", 1, "down: \"inf\" is not a coordinate"},
        BadCase{"tap 10", 1, "tap: expected 2 arguments (tap X Y), got 1"},
        BadCase{"tap 10 1e30", 1, "tap: \"1e30\" is not a coordinate"},
        BadCase{"stroke 5 0 0", 1, "stroke: expected STEP and at least two points (stroke STEP X1 Y1 X2 Y2 ...)"},
        BadCase{"stroke 5 0 0 1 1 2", 1, "stroke: coordinates must come in X Y pairs"},
        BadCase{"stroke 0 0 0 1 1", 1, "stroke: step \"0\" must be a number of points from 0.01 to 1000000"},
        BadCase{"stroke 0.001 0 0 100000 0", 1,
                "stroke: step \"0.001\" must be a number of points from 0.01 to 1000000"},
        BadCase{"stroke 0.5 0 0 100000000 0", 1, "stroke: more than 100000 moves; use a longer step"},
        BadCase{"key home", 1, "key: unknown key \"home\" (only \"back\")"},
        BadCase{"key", 1, "key: expected 1 argument (key back), got 0"},
        BadCase{"background now", 1, "background: expected 0 arguments (background), got 1"},
        BadCase{"surface-recreated 1", 1, "surface-recreated: expected 0 arguments (surface-recreated), got 1"},
        BadCase{"host", 1, "host: expected a callback name (host NAME [ARG])"},
        BadCase{"host launchRockets", 1,
                "host: unknown callback \"launchRockets\" (ScaleMyView, saveShareCallback, isAdColonyAdAvailable, "
                "AdColonyVideoShown)"},
        BadCase{"host ScaleMyView", 1, "host ScaleMyView: expected one percentage (host ScaleMyView 90)"},
        BadCase{"host saveShareCallback now", 1, "host saveShareCallback: takes no argument"},
        BadCase{"shot ../escape", 1, "shot: \"../escape\" is not a plain file name (letters, digits, '-', '_', '.')"},
        BadCase{"shot .hidden", 1, "shot: \".hidden\" is not a plain file name (letters, digits, '-', '_', '.')"},
        BadCase{"shot", 1, "shot: expected 1 argument (shot NAME), got 0"},
        BadCase{"present", 1, "present: expected NAME or NAME KIND SECONDS"},
        BadCase{"present HelloWorld 3", 1, "present: expected NAME or NAME KIND SECONDS"},
        BadCase{"present Nowhere", 1, "present: unknown scene \"Nowhere\""},
        BadCase{"present HelloWorld fast 1", 1, "present: transition kind \"fast\" is not a whole number"},
        BadCase{"present HelloWorld 1 -2", 1, "present: \"-2\" is not a number of seconds from 0 to 3600"},
        // The no-frame mark ends touch lines only.
        BadCase{"wait 1 +", 1, "wait: expected 1 argument (wait S), got 2"},
        BadCase{"down +", 1, "down: expected 3 arguments (down ID X Y), got 0"},
        BadCase{"key back +", 1, "key: expected 1 argument (key back), got 2"},
        // Control characters and NUL in a line come back escaped, never raw.
        BadCase{"tap\x01 1 2", 1, "unknown command \"tap\\x01\""},
        BadCase{"shot a\x1b[2Jb", 1,
                "shot: \"a\\x1b[2Jb\" is not a plain file name (letters, digits, '-', '_', '.')"},
        BadCase{"key \x7f\\", 1, "key: unknown key \"\\x7f\\\\\" (only \"back\")"}));

TEST(ScriptParse, ANulInALineIsEscapedInTheMessage) {
    // The length is given because a string built from the bare literal would stop at the NUL and
    // end after "bo". The file name holds a tab, which shows that the name in the message is
    // escaped as well as the command.
    const std::string text("wait 1\nbo\0gus\n", 15);
    ScriptResult result = parseScript(text, "n\tul.script", kContext);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).text(), "tavolin: n\\tul.script:2: unknown command \"bo\\0gus\"");
}

// --- whole-script limits ------------------------------------------------------------------

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

struct LimitCase {
    // Becomes the name of the test, so it must be different in each case.
    const char* what;
    // An owned string, unlike the literals in the other tables, because these texts are put
    // together at run time.
    std::string text;
    int line;
    std::string message;
};

class ScriptLimit : public ::testing::TestWithParam<LimitCase> {};

// On failure only the short label is printed, since the script itself can run to many megabytes.
TEST_P(ScriptLimit, TheLineThatCrossesItIsNamed) {
    const auto& c = GetParam();
    ScriptResult result = parseScript(c.text, "big.script", kContext);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result)) << c.what;
    EXPECT_EQ(std::get<ScriptError>(result).text(),
              "tavolin: big.script:" + std::to_string(c.line) + ": " + c.message);
}

// 24 hours of 3600 seconds at 60 frames a second are 5184000 frames.
const std::string kPastFrames = "this line takes the script past 5184000 frames (24 hours of game time)";

INSTANTIATE_TEST_SUITE_P(
    Limits, ScriptLimit,
    ::testing::Values(
        // 24 hours of frames are allowed exactly; the 25th hour is refused.
        LimitCase{"frames", repeated("frames 216000\n", 25), 25, kPastFrames},
        LimitCase{"waits", "# a day and a bit\n" + repeated("wait 3600\n", 24) + "wait 0.02\n", 26, kPastFrames},
        // A stroke of 100000 moves is 100002 frames: the 52nd passes the day.
        LimitCase{"strokes", repeated("stroke 0.01 0 0 1000 0\n", 100), 52, kPastFrames},
        LimitCase{"commands", repeated("key back\n", 1000001), 1000001,
                  "this line takes the script past 1000000 commands"},
        LimitCase{"line length", "wait 1\n# " + std::string(70000, 'x') + "\n", 2,
                  "the line is longer than 65536 bytes"}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest takes only letters, digits and underscores in these names, so "line length"
        // is registered as "line_length".
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// The accepting side of the limits above: a script may reach the frame limit but not pass it.
TEST(ScriptLimit, ADayOfGameTimeIsAllowedAndAStrokeIsKeptAsOneCommand) {
    const Script day = parsed(repeated("frames 216000\n", 24));
    EXPECT_EQ(day.frameCount(), kMaxScriptFrames);
    // A long stroke stays one command until it is played.
    const Script stroke = parsed("stroke 0.01 0 0 1000 0\n");
    ASSERT_EQ(stroke.commands.size(), 1u);
    // 1000 points at 0.01 a step are 100000 moves. The down and the up add two touches, and each
    // touch is followed by one frame, so both counts are 100002.
    EXPECT_EQ(stroke.frameCount(), 100002);
    EXPECT_EQ(stroke.touches, 100002);
    long moves = 0, frames = 0;
    // The cursor hands out one step at a time, so the 200004 steps of this stroke need not be held
    // in a list.
    StepCursor cursor(stroke);
    for (Step step; cursor.next(step);) {
        if (const auto* t = std::get_if<TouchStep>(&step.action)) moves += t->phase == TouchPhase::Moved;
        if (const auto* f = std::get_if<FramesStep>(&step.action)) frames += f->count;
    }
    EXPECT_EQ(moves, 100000);
    // Ties the count worked out from the command to the frames really played. If the two drifted
    // apart, the frame limit would be measuring something else.
    EXPECT_EQ(frames, stroke.frameCount());
}

// --- which frames a shot needs ------------------------------------------------------------

struct ShotCase {
    const char* text;
    /// For each frame step in order: whether a shot comes before the next frame.
    std::vector<bool> drawn;
};

class ShotLookahead : public ::testing::TestWithParam<ShotCase> {};

// The cursor is asked straight after it has handed out a frame step and before it moves on,
// because the answer concerns the frames just given. The steps between are skipped, so the list
// has one entry for each frame step, not one for each line.
TEST_P(ShotLookahead, MarksTheFramesAShotWillShow) {
    const Script script = parsed(GetParam().text);
    std::vector<bool> drawn;
    StepCursor cursor(script);
    for (Step step; cursor.next(step);)
        if (std::holds_alternative<FramesStep>(step.action)) drawn.push_back(cursor.shotBeforeNextFrame());
    EXPECT_EQ(drawn, GetParam().drawn) << GetParam().text;
}

// One touch line can give several frame steps: "tap 1 1" has one after the down and one after the
// up, and only the second is still on show when the shot is taken. "stroke 10 0 0 20 0" gives
// four, for the down, the moves to 10 and 20, and the up. With the mark the up has no frame, so
// the frame of the last move is the one the shot needs.
INSTANTIATE_TEST_SUITE_P(
    Shots, ShotLookahead,
    ::testing::Values(ShotCase{"wait 1\nshot a\nwait 1\n", {true, false}}, ShotCase{"wait 1\nwait 2\n", {false, false}},
                      ShotCase{"tap 1 1\nshot a\n", {false, true}},
                      // Steps without a frame do not stand between a frame and its shot.
                      ShotCase{"wait 1\nkey back\nhost saveShareCallback\nmove 0 1 1 +\nshot a\n", {true}},
                      ShotCase{"wait 1\nmove 0 1 1\nshot a\n", {false, true}},
                      // In the background nothing new is drawn: the shot shows the frame before.
                      ShotCase{"wait 1\nbackground\nwait 2\nshot a\nforeground\nwait 1\n", {true, true, false}},
                      ShotCase{"wait 1\nbackground\nwait 2\nforeground\nwait 1\nshot a\n", {false, false, true}},
                      ShotCase{"stroke 10 0 0 20 0\nshot a\n", {false, false, false, true}},
                      ShotCase{"stroke 10 0 0 20 0 +\nshot a\n", {false, false, true}}));

// --- reading script files ---------------------------------------------------------------

TEST(ScriptLoad, OnlyARegularFileWithinTheSizeLimitIsRead) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const auto dir = std::filesystem::temp_directory_path() / ("tavolin-script-kinds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "big.script";
    { std::ofstream(big) << "wait 1\n"; }
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(big, kMaxScriptBytes + 1);  // sparse: costs no disk
    struct Case {
        std::string path;
        std::string message;
    };
    // /dev/zero never reaches an end, so the kind of file has to be checked before anything is
    // read from it.
    for (const Case& c : {Case{dir.string(), "is a folder, not a script file"},
                          Case{"/dev/zero", "is not a regular file (a device or pipe is no script)"},
                          Case{big.string(), "the script is larger than 64 MB"}}) {
        ScriptResult result = loadScript(c.path, kContext);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(result)) << c.path;
        EXPECT_EQ(std::get<ScriptError>(result).text(), "tavolin: " + c.path + ":0: " + c.message);
    }
    std::filesystem::remove_all(dir);
}

TEST(ScriptLoad, AMinusReadsStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "wait 1\nbogus\n";
    // The text is written before anything reads from the pipe. That works because a few bytes fit
    // in the pipe's buffer; a text larger than the buffer would block here for good.
    ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    // The writing end has to be closed before loading, otherwise the reader would wait for more
    // input and never see the end.
    close(fds[1]);
    // Standard input belongs to the whole process, so the original is kept aside and put back for
    // the tests that follow.
    const int savedStdin = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    ScriptResult result = loadScript("-", kContext);
    // Put back before the first assertion on the result, because a failing ASSERT leaves the test
    // at once.
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).text(), "tavolin: <stdin>:2: unknown command \"bogus\"");
}

// The system's own reason for the failure is part of the message, after the path that was asked
// for.
TEST(ScriptLoad, UnreadableFileIsAnErrorOnLineZero) {
    ScriptResult result = loadScript("/nonexistent/dir/x.script", kContext);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).text(),
              "tavolin: /nonexistent/dir/x.script:0: cannot read the script (No such file or directory)");
}

TEST(ScriptLoad, ReadsAFileAndNamesItInErrors) {
    const auto path = std::filesystem::temp_directory_path() / ("tavolin-script-load-" + std::to_string(::getpid()) + ".script");
    { std::ofstream(path) << "wait 1\nshot a\nbogus\n"; }
    ScriptResult result = loadScript(path.string(), kContext);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).text(), "tavolin: " + path.string() + ":3: unknown command \"bogus\"");
    std::filesystem::remove(path);
}

// --- strokes ---------------------------------------------------------------------------

TEST(StrokeMoves, CarryTheStepAroundCornersAndEndOnTheLastPoint) {
    // 10 along x, then 10 up: with step 4 the moves are at arc lengths 4, 8,
    // 12, 16 and the end (20), the third already past the corner.
    const auto moves = strokeMoves({{0, 0}, {10, 0}, {10, 10}}, 4);
    // The starting point is not in the list, since the down already covers it. Arc length 12 is
    // the 10 along x plus 2 up, hence (10, 2). Starting a fresh step at the corner would have
    // given (10, 4) instead.
    const std::vector<std::pair<float, float>> expected = {{4, 0}, {8, 0}, {10, 2}, {10, 6}, {10, 10}};
    ASSERT_EQ(moves.size(), expected.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_NEAR(moves[i].first, expected[i].first, 1e-4) << i;
        EXPECT_NEAR(moves[i].second, expected[i].second, 1e-4) << i;
    }
}

// 30 points at 10 a step give moves at 10, 20 and 30. The third step already lands on the end, so
// no further move is added for the end point.
TEST(StrokeMoves, ALengthThatIsAWholeNumberOfStepsDoesNotRepeatTheEnd) {
    const auto moves = strokeMoves({{0, 0}, {0, 30}}, 10);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves.back(), (std::pair<float, float>{0, 30}));
    EXPECT_NE(moves[1], moves[2]);
}

// All segments here have length zero, so there is no direction to walk along. One move to the
// point is still given.
TEST(StrokeMoves, RepeatedPointsAndAZeroLengthStrokeStillEndThere) {
    const auto moves = strokeMoves({{5, 5}, {5, 5}, {5, 5}}, 3);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (std::pair<float, float>{5, 5}));
}

}  // namespace
