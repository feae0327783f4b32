// build/tavolin as a program: exit statuses, one-line refusals that run
// nothing, byte-identical traces, the headless tour and the window under Xvfb.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RunnerProcess.h"
#include "engine/Image.h"

namespace {

namespace fs = std::filesystem;
using runnertest::readText;
using runnertest::runProcess;
using runnertest::splitLines;

// Gives each test a folder of its own for scripts, traces, shots and runner data, so no test sees
// what another left behind. Paths built from dir are valid only between SetUp and TearDown.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded once per process and then advanced, so tests in one process get different numbers
        // and test processes running side by side are very unlikely to share a folder.
        static std::mt19937 salt{std::random_device{}()};
        dir = fs::temp_directory_path() / ("tavolin-runner-" + std::to_string(salt()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code remove_all reports instead of throwing, so a failed cleanup does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a runner opens it.
        std::ofstream(path) << text;
        return path.string();
    }
    /// The runner with the generated assets and a data directory inside the test's folder.
    runnertest::ProcessResult run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        // A test's own arguments follow these defaults. The NoAssets refusal depends on that
        // order: its --assets comes second and is the folder its expected message names.
        std::vector<std::string> argv = {TAVOLIN_RUNNER, "--assets", TAVOLIN_ASSET_DIR, "--data-dir",
                                         (dir / "data").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("SDL_AUDIODRIVER=dummy");
        return runProcess(argv, env);
    }
    fs::path dir;
};

/// A picture that is more than one flat colour.
bool nonBlank(const engine::Image& image) {
    if (image.empty()) return false;
    // Samples every 97th pixel and stops at 16 different colours; fewer counts as blank. The
    // sixteenth sample is pixel 1455, so a picture with under 1456 pixels cannot pass.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < image.pixels().size() && colours.size() < 16; i += 97)
        colours.insert(image.pixels()[i]);
    return colours.size() >= 16;
}

TEST_F(RunnerTest, HelpAndVersionExitZero) {
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tavolin ", 0), 0u);
}

struct Refusal {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* what;
    std::vector<std::string> args;
    /// The stderr line, with FILE standing for the test's script path.
    std::string line;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one RunnerTest already has.
class RunnerRefusal : public RunnerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RunnerRefusal, IsOneLineWithStatusTwoAndRunsNothing) {
    const std::string script = write("bad.script", "wait 1\ntap 10 10\nwobble 3\nshot never\n");
    // Once 2.9 GB of steps and seconds of work before anything ran.
    std::string strokes;
    for (int i = 0; i < 100; ++i) strokes += "stroke 0.01 0 0 1000 0\n";
    const std::string longScript = write("long.script", strokes);
    const std::string trace = (dir / "trace.txt").string();
    std::vector<std::string> args = {"--trace", trace, "--shots", (dir / "shots").string()};
    const std::string folder = (dir / "folder").string();
    fs::create_directories(folder);
    for (std::string a : GetParam().args)
        args.push_back(a == "FILE" ? script : a == "DIR" ? folder : a == "LONG" ? longScript : a);
    const auto result = run(args);
    std::string expected = GetParam().line;
    if (const auto at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, script);
    if (const auto at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, folder);
    if (const auto at = expected.find("LONG"); at != std::string::npos) expected.replace(at, 4, longScript);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, expected + "\n");
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(fs::exists(trace));
    EXPECT_FALSE(fs::exists(dir / "shots"));
    EXPECT_FALSE(fs::exists(dir / "data"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RunnerRefusal,
    ::testing::Values(
        Refusal{"BadLine", {"--headless", "--script", "FILE"}, "tavolin: FILE:3: unknown command \"wobble\""},
        Refusal{"MissingScript",
                {"--headless", "--script", "/no/such.script"},
                "tavolin: /no/such.script:0: cannot read the script (No such file or directory)"},
        Refusal{"Folder", {"--headless", "--script", "DIR"}, "tavolin: DIR:0: is a folder, not a script file"},
        Refusal{"Device",
                {"--headless", "--script", "/dev/zero"},
                "tavolin: /dev/zero:0: is not a regular file (a device or pipe is no script)"},
        Refusal{"TooLong",
                {"--headless", "--script", "LONG"},
                "tavolin: LONG:52: this line takes the script past 5184000 frames (24 hours of game time)"},
        Refusal{"UnknownOption", {"--headless", "--turbo"}, "tavolin: unknown option \"--turbo\" (see --help)"},
        Refusal{"BadSeed",
                {"--headless", "--tour", "--seed", "x"},
                "tavolin: --seed: \"x\" is not a whole number from 0 to 4294967295"},
        Refusal{"UnknownStartScene",
                {"--headless", "--tour", "--start-scene", "HairDesign9"},
                "tavolin: --start-scene: no scene class named \"HairDesign9\""},
        Refusal{"NoAssets",
                {"--headless", "--tour", "--assets", "/no/assets"},
                "tavolin: no asset folder at \"/no/assets\""}),
    [](const auto& info) { return std::string(info.param.what); });

// --- inputs that once hung, ran out of memory or misbehaved -------------------------------

std::string repeated(const std::string& line, std::size_t bytes) {
    std::string text;
    while (text.size() + line.size() <= bytes) text += line;
    return text;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A small PNG whose header claims `side` x `side` pixels: a megabyte's worth
/// of file that would decode to gigabytes.
std::vector<std::uint8_t> pictureBomb(int side) {
    const std::vector<std::uint32_t> pixels(16, 0xFF336699u);
    std::vector<std::uint8_t> bytes = engine::Image::encodePng(pixels.data(), 4, 4).value();
    // The header chunk's data (width, height, ...) starts after the 8-byte
    // signature and the chunk's length and type; its CRC covers type and data.
    for (int at : {16, 20})
        for (int i = 0; i < 4; ++i) bytes[std::size_t(at + i)] = std::uint8_t(unsigned(side) >> (24 - 8 * i));
    const std::uint32_t crc = crc32(bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[std::size_t(29 + i)] = std::uint8_t(crc >> (24 - 8 * i));
    return bytes;
}

struct Reproduction {
    const char* what;
    /// Makes the script's text (some are a megabyte).
    std::function<std::string()> script;
    std::vector<std::string> args;
    int status;
    /// Standard error exactly, FILE standing for the script's path.
    std::string err;
    /// Texts that must be in the trace, in this order.
    std::vector<std::string> traced;
    /// A file of the generated assets put in place of theirs, by `plant`
    /// (given the path to write).
    std::string replaced = {};
    std::function<void(const fs::path&)> plant = {};
};

void PrintTo(const Reproduction& r, std::ostream* os) { *os << r.what; }

class RunnerReproduction : public RunnerTest, public ::testing::WithParamInterface<Reproduction> {};

TEST_P(RunnerReproduction, EndsAsStatedAndQuickly) {
    const Reproduction& c = GetParam();
    const std::string script = write("r.script", c.script());
    std::vector<std::string> args = {"--headless", "--script", script, "--trace", "-"};
    if (!c.replaced.empty()) {
        // The generated assets seen through links, one file swapped.
        const fs::path assets = dir / "assets";
        fs::create_directories(assets);
        for (const auto& entry : fs::directory_iterator(TAVOLIN_ASSET_DIR))
            if (entry.path().filename() != c.replaced)
                fs::create_symlink(entry.path(), assets / entry.path().filename());
        c.plant(assets / c.replaced);
        args.insert(args.end(), {"--assets", assets.string()});
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto start = std::chrono::steady_clock::now();
    const auto result = run(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string err = c.err;
    if (const auto at = err.find("FILE"); at != std::string::npos) err.replace(at, 4, script);
    EXPECT_EQ(result.err, err);
    // Each once took seconds, gigabytes or forever.
    EXPECT_LT(took, std::chrono::seconds(60));
    std::size_t from = 0;
    for (const std::string& line : c.traced) {
        const auto at = result.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" after byte " << from << " of\n" << result.out;
        from = at + line.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunnerReproduction,
    ::testing::Values(
        // Every stroke was listed before anything ran: 2.9 GB for this, and
        // std::bad_alloc (exit 134) for a megabyte of the same lines.
        Reproduction{"AMegabyteOfLongStrokes",
                     [] { return repeated("stroke 0.01 0 0 1000 0\n", 1 << 20); },
                     {},
                     2,
                     "tavolin: FILE:52: this line takes the script past 5184000 frames (24 hours of game time)\n",
                     {}},
        // 2.16e9 frames asked for: a run that never ended.
        Reproduction{"FramesForMonths",
                     [] { return repeated("frames 216000\n", 140 << 10); },
                     {},
                     2,
                     "tavolin: FILE:25: this line takes the script past 5184000 frames (24 hours of game time)\n",
                     {}},
        // The message once carried the line's raw bytes to the terminal.
        Reproduction{"ControlBytesInABadLine",
                     [] { return std::string("wait 1\nta\x1b[2J\x07p\0 1 2\n", 21); },
                     {},
                     2,
                     "tavolin: FILE:2: unknown command \"ta\\x1b[2J\\x07p\\0\"\n",
                     {}},
        // Once stored as 2.1e7 and applied to every later scene.
        Reproduction{"ABannerReportBeyondAHundred",
                     [] {
                         return std::string(
                             "wait 0.5\nhost ScaleMyView 99999999999\nwait 1\npresent LevelScreen\n"
                             "wait 1\n");
                     },
                     {"--start-scene", "HelloWorld"},
                     0,
                     "",
                     {"log: ScaleMyView: \"99999999999\" per cent is beyond 100, taken as 100",
                      "store: Scale_Ratio = 1.01", "log: 100 View Scale", "scene: LevelScreen"}},
        // A 16384 x 16384 picture was decoded (2.1 GB, seconds); now the
        // splash goes on without it and its play button still leads on.
        Reproduction{"APictureBombInTheAssets",
                     [] { return std::string("wait 0.5\ntap 398 177\nwait 1.5\n"); },
                     {},
                     0,
                     "",
                     {"log: Image: picture \"splash_elvora_portarit.png\" declares 16384 x 16384 pixels, beyond "
                      "4096 x 4096; not decoded",
                      "scene: SplashActivity", "scene: HelloWorld"},
                     "splash_elvora_portarit.png",
                     [](const fs::path& path) {
                         const auto bomb = pictureBomb(16384);
                         std::ofstream(path, std::ios::binary)
                             .write(reinterpret_cast<const char*>(bomb.data()), std::streamsize(bomb.size()));
                     }},
        // A music file of three gigabytes (sparse here) was read whole: out
        // of memory, and the game gone. Now the music is silent.
        Reproduction{
            "AHugeSoundInTheAssets",
            [] { return std::string("wait 0.5\ntap 398 177\nwait 1.5\n"); },
            {},
            0,
            "",
            {"scene: SplashActivity", "audio: music \"BG.ogg\" loop=1", "BG.ogg is larger than 64 MB; not read",
             "log: Audio: missing sound \"BG.ogg\"", "scene: HelloWorld"},
            "BG.ogg",
            [](const fs::path& path) {
                { std::ofstream touch(path); }
                fs::resize_file(path, std::uintmax_t(3) << 30);
            }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RunnerTest, TheSameScriptAndSeedGiveTheSameTraceByteForByte) {
    // The ScaleMyView command is there for the "90 View Scale" log line looked for at the end of
    // the test.
    const std::string script = write("s.script",
                                     "wait 0.5\ntap 384 180\nwait 1\nstroke 20 100 100 300 400\nkey back\n"
                                     "host ScaleMyView 90\nwait 1\nshot end\n");
    // "--trace -" sends the trace to standard output, so out can be compared and split as the
    // trace itself.
    const auto first = run({"--headless", "--script", script, "--seed", "5", "--trace", "-"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The second run finds the first one's store and analytics in the data directory.
    const auto second = run({"--headless", "--script", script, "--seed", "5", "--trace", "-"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    // Every line is "T KIND: DETAILS" with three decimals.
    for (const auto& line : splitLines(first.out)) {
        const auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        // The shortest time, "0.000", puts the space at index 5 and the point at index 1, four
        // before the space. This check also keeps the index below from wrapping around.
        ASSERT_GE(space, 5u) << line;
        EXPECT_EQ(line[space - 4], '.') << line;
        EXPECT_NE(line.find(": ", space), std::string::npos) << line;
    }
    EXPECT_NE(first.out.find(" scene: "), std::string::npos);
    EXPECT_NE(first.out.find(" log: 90 View Scale"), std::string::npos);
}

TEST_F(RunnerTest, TheTourRunsHeadlessAndWritesAShotForEveryShotLine) {
    const fs::path shots = dir / "shots";
    const auto result = run({"--headless", "--tour", "--shots", shots.string(), "--trace", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    int count = 0;
    for (const auto& line : splitLines(result.out)) {
        const auto at = line.find(" shot: \"");
        if (at == std::string::npos) continue;
        // The marker is 8 characters long, and the 9 also drops the closing quote. For 2.000 shot:
        // "a.png" at is 5 and the size 19, so the name starts at 13 and has 5 characters.
        const std::string name = line.substr(at + 8, line.size() - at - 9);
        const engine::Image image = engine::Image::fromFile((shots / name).string());
        // No --frame-size was given, so the shots must have the default size of 768 by 1024.
        EXPECT_EQ(image.width(), 768) << name;
        EXPECT_EQ(image.height(), 1024) << name;
        EXPECT_TRUE(nonBlank(image)) << name << " is blank";
        ++count;
    }
    // Without this, a trace that had no shot lines would pass, because the loop would check
    // nothing.
    EXPECT_GE(count, 2);
}

TEST_F(RunnerTest, ATraceThatCannotBeWrittenIsOneMessageAndAFailedRun) {
    const auto result =
        run({"--headless", "--script", write("t.script", "wait 0.5\ntap 384 180\nwait 0.5\n"), "--trace", "/dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tavolin: cannot write the trace to \"/dev/full\" (No space left on device)\n");
}

TEST_F(RunnerTest, AStoreThatCannotBeSavedIsSaidOnceAndTheRunGoesOn) {
    // The store's place taken by a folder: no flush of the run can replace it.
    fs::create_directories(dir / "data" / "store.xml");
    const auto result =
        run({"--headless", "--script", write("s.script", "wait 0.5\ntap 384 180\nwait 1\n"), "--trace", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string said =
        "tavolin: cannot save the store in \"" + (dir / "data").string() + "\"; its old file is kept\n";
    EXPECT_EQ(result.err, said);
    // The game flushed and failed along the way, logged in the trace; the run still played.
    EXPECT_NE(result.out.find("log: KeyValueStore: cannot write"), std::string::npos);
    EXPECT_NE(result.out.find(" scene: "), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "data" / "store.xml"));
}

TEST_F(RunnerTest, AStoreInAReadOnlyFolderKeepsItsOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string script = write("s.script", "wait 0.5\ntap 384 180\nwait 1\n");
    ASSERT_EQ(run({"--headless", "--script", script}).status, 0);
    const fs::path store = dir / "data" / "store.xml";
    const std::string before = readText(store.string());
    ASSERT_FALSE(before.empty());
    fs::permissions(dir / "data", fs::perms::owner_read | fs::perms::owner_exec);
    const auto result = run({"--headless", "--script", script});
    fs::permissions(dir / "data", fs::perms::owner_all);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "tavolin: cannot save the store in \"" + (dir / "data").string() + "\"; its old file is kept\n");
    EXPECT_EQ(readText(store.string()), before);
}

/// One line of strace's: "PID NAME(ARGS) = RESULT".
struct StraceCall {
    std::string name;
    /// The arguments in double quotes, in order.
    std::vector<std::string> paths;
    /// The first argument read as a number (a descriptor), -1 when it is none.
    long firstNumber = -1;
    /// -1 for a failed call or a line without a result.
    long result = -1;
};

StraceCall straceCall(const std::string& line) {
    StraceCall call;
    // The process id is padded to a width of its own.
    const auto name = line.find_first_not_of(' ', line.find(' '));
    const auto paren = line.find('(');
    if (name == std::string::npos || paren == std::string::npos || paren < name) return call;
    call.name = line.substr(name, paren - name);
    if (std::isdigit(static_cast<unsigned char>(line[paren + 1])))
        call.firstNumber = std::strtol(line.c_str() + paren + 1, nullptr, 10);
    for (auto open = line.find('"', paren); open != std::string::npos;) {
        const auto close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        call.paths.push_back(line.substr(open + 1, close - open - 1));
        open = line.find('"', close + 1);
    }
    if (const auto equals = line.rfind("= "); equals != std::string::npos && equals > paren)
        call.result = std::strtol(line.c_str() + equals + 2, nullptr, 10);
    return call;
}

TEST_F(RunnerTest, AStoreFlushReachesTheDiskBeforeAndAfterItsRename) {
    // Without the syncs a power cut can leave the new name over empty blocks,
    // or the old file back after a rename that never reached the disk. Only
    // the system calls show it.
    const std::string strace = "/usr/bin/strace";
    if (access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const fs::path log = dir / "calls.txt";
    const fs::path data = dir / "data";
    const auto result = runProcess(
        {strace, "-f", "-qq", "-o", log.string(), "-e", "trace=openat,open,fsync,fdatasync,rename,renameat,renameat2",
         TAVOLIN_RUNNER, "--assets", TAVOLIN_ASSET_DIR, "--data-dir", data.string(), "--headless", "--script",
         write("s.script", "wait 0.2\nhost isAdColonyAdAvailable\nwait 0.2\n")},
        // The leak checker cannot work under a tracer.
        {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    if (result.status != 0 && result.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "tracing is not allowed here: " << result.err;
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string store = (data / "store.xml").string();
    std::map<long, std::string> fileOf;  // open descriptor -> path
    std::set<std::string> syncedFiles;
    std::string pendingDirectory;  // renamed into, not yet synced
    int renames = 0;
    for (const std::string& line : splitLines(readText(log.string()))) {
        const StraceCall call = straceCall(line);
        if ((call.name == "openat" || call.name == "open") && !call.paths.empty() && call.result >= 0) {
            fileOf[call.result] = call.paths[0];
            syncedFiles.erase(call.paths[0]);
        } else if ((call.name == "fsync" || call.name == "fdatasync") && call.result == 0 &&
                   fileOf.count(call.firstNumber)) {
            const std::string& file = fileOf[call.firstNumber];
            syncedFiles.insert(file);
            if (file == pendingDirectory) pendingDirectory.clear();
        } else if (call.name.rfind("rename", 0) == 0 && call.paths.size() >= 2 && call.paths[1] == store) {
            EXPECT_TRUE(syncedFiles.count(call.paths[0])) << call.paths[0] << " renamed before it was synced";
            EXPECT_TRUE(pendingDirectory.empty()) << "the last rename's folder was never synced";
            pendingDirectory = data.string();
            ++renames;
        }
    }
    EXPECT_GE(renames, 2) << "start-up and the callback each flush the store";
    EXPECT_TRUE(pendingDirectory.empty()) << "the folder of the last rename was never synced";
}

TEST_F(RunnerTest, WithNoDisplayAtAllTheWindowIsExitThreeNotAnUnseenWindow) {
    // SDL_VIDEODRIVER empty: the runner may not settle for an offscreen window.
    struct Case {
        const char* what;
        std::vector<std::string> env;
    };
    for (const Case& c :
         {Case{"nothing set", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
          Case{"a display that is not there", {"DISPLAY=:97", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}}}) {
        const auto result = run({"--script", write("w.script", "wait 0.1\n")}, c.env);
        EXPECT_EQ(result.status, 3) << c.what << ": " << result.err;
        // SDL may say something of its own while it looks; the runner says one line.
        std::vector<std::string> ours;
        for (const auto& line : splitLines(result.err))
            if (line.rfind("tavolin: ", 0) == 0) ours.push_back(line);
        ASSERT_EQ(ours.size(), 1u) << c.what << ": " << result.err;
        EXPECT_EQ(ours[0].rfind("tavolin: no display to open a window on;", 0), 0u) << c.what << ": " << ours[0];
        EXPECT_NE(ours[0].find("--headless"), std::string::npos) << c.what;
    }
}

TEST_F(RunnerTest, WithoutADisplayTheWindowRunnerSaysSoWithItsOwnStatus) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is present";
    // Naming the x11 driver keeps SDL from settling on another one that needs no display. Status 3
    // sets this case apart from the refusals, which end with 2.
    const auto result = run({"--script", write("w.script", "wait 0.1\n")}, {"SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("tavolin: no display"), std::string::npos) << result.err;
}

TEST_F(RunnerTest, UnderXvfbFrameFiguresThatCannotBeWrittenAreSaid) {
    const std::string xvfb = TAVOLIN_XVFB_RUN;
    if (xvfb.empty() || access(xvfb.c_str(), X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string script = write("w.script", "wait 0.2\n");
    const std::string written = (dir / "stats.txt").string();
    // A full device fails only when the buffered figures are written out.
    for (const std::string& path : {std::string("/dev/full"), (dir / "no" / "stats.txt").string(), written}) {
        const auto result =
            runProcess({xvfb, "-a", "-s", "-screen 0 1024x1280x24", TAVOLIN_RUNNER, "--assets", TAVOLIN_ASSET_DIR,
                        "--data-dir", (dir / "data").string(), "--script", script, "--stats", path},
                       {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(result.status, 0) << path << ": " << result.err;
        const bool said =
            result.err.find("tavolin: cannot write the frame figures to " + path + "\n") != std::string::npos;
        EXPECT_EQ(said, path != written) << path << ": " << result.err;
    }
    EXPECT_FALSE(readText(written).empty());
}

/// A screen as Xvfb keeps it in its -fbdir file (an XWD dump of 32-bit
/// TrueColor pixels), as 0xffRRGGBB; empty with `error` set when the file is
/// not in that form.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::string error;
};

Screen readXvfbScreen(const std::string& path) {
    Screen screen;
    const std::string bytes = readText(path);
    const auto field = [&](std::size_t i) {  // the header's fields are big-endian
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < 4; ++b) v = v << 8 | std::uint8_t(bytes[i * 4 + b]);
        return v;
    };
    if (bytes.size() < 100) {
        screen.error = "no screen dump at " + path;
        return screen;
    }
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                        bitsPerPixel = field(11), bytesPerLine = field(12), red = field(14), blue = field(16),
                        colours = field(19);
    const std::size_t offset = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (bitsPerPixel != 32 || byteOrder != 0 || red != 0xff0000u || blue != 0xffu || bytesPerLine < width * 4 ||
        bytes.size() < offset + std::size_t(bytesPerLine) * height) {
        screen.error = "the screen dump is not 32-bit LSB-first RGB";
        return screen;
    }
    screen.width = int(width);
    screen.height = int(height);
    screen.pixels.resize(std::size_t(width) * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const char* p = bytes.data() + offset + y * bytesPerLine + x * 4;
            screen.pixels[y * width + x] = 0xff000000u | std::uint32_t(std::uint8_t(p[2])) << 16 |
                                           std::uint32_t(std::uint8_t(p[1])) << 8 | std::uint8_t(p[0]);
        }
    }
    return screen;
}

/// Lines the runner wrote that say it fell back to SDL's presenting.
int fallbackLines(const std::string& err) {
    int n = 0;
    for (const auto& line : splitLines(err))
        if (line.rfind("tavolin: ", 0) == 0 && line.find("presenting through SDL") != std::string::npos) ++n;
    return n;
}

/// The largest difference of one colour channel between two pictures of one size.
int largestChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(int(a[i] >> shift & 0xff) - int(b[i] >> shift & 0xff)));
    return largest;
}

TEST_F(RunnerTest, UnderXvfbTheWindowShowsTheGameAsHeadlessRunsDrawIt) {
    const std::string xvfb = TAVOLIN_XVFB_RUN;
    if (xvfb.empty() || access(xvfb.c_str(), X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // The window only sends the rows that changed: what the display shows
    // after many frames of that must still be the whole frame. The paused
    // game after the shot keeps it on the screen while the screen is read.
    const std::string script =
        write("w.script", "wait 0.5\nhost isAdColonyAdAvailable\nframes 3\nshot window\nbackground\nwait 3\n");
    const std::vector<std::string> common = {
        "--assets", TAVOLIN_ASSET_DIR, "--frame-size", "768x1024", "--script", script, "--seed", "3"};
    std::vector<std::string> headlessArgs = {TAVOLIN_RUNNER,           "--headless", "--data-dir",
                                             (dir / "hdata").string(), "--shots",    (dir / "hshots").string()};
    headlessArgs.insert(headlessArgs.end(), common.begin(), common.end());
    const auto headless = runProcess(headlessArgs);
    ASSERT_EQ(headless.status, 0) << headless.err;
    const engine::Image drawn = engine::Image::fromFile((dir / "hshots" / "window.png").string());

    // A client in an IPC namespace of its own shares no memory with the
    // server, as on a display on another machine: the attach is refused.
    const std::string unshare = TAVOLIN_UNSHARE;
    const bool ownIpc = !unshare.empty() && runProcess({unshare, "--ipc", "/bin/true"}).status == 0;

    struct Case {
        std::string name;
        std::string presenting;  // TAVOLIN_PRESENT
        std::string server;      // Xvfb's options
        std::vector<std::string> prefix;
        bool fallsBack;   // to SDL's surface, said in one line
        int tolerance;    // per colour channel, for a display of fewer bits; its screen file is not read
    };
    std::vector<Case> cases = {
        // Both ways of presenting: straight to the X server, and SDL's surface.
        {"x11", "x11", "-screen 0 1024x1280x24", {}, false, 0},
        {"sdl", "sdl", "-screen 0 1024x1280x24", {}, false, 0},
        // Servers the X11 presenter cannot use.
        {"no-mit-shm", "x11", "-screen 0 1024x1280x24 -extension MIT-SHM", {}, true, 0},
        {"depth-16", "x11", "-screen 0 1024x1280x16", {}, true, 7},
    };
    if (ownIpc) {
        cases.push_back({"other-ipc-namespace", "x11", "-screen 0 1024x1280x24", {unshare, "--ipc"}, true, 0});
    } else {
        std::cout << "not run: the display that cannot attach shared memory (" << unshare
                  << " --ipc is not allowed here)\n";
    }
    for (const Case& c : cases) {
        const fs::path run = dir / c.name;
        const fs::path screenDir = run / "screen";
        fs::create_directories(screenDir);
        const std::string shot = (run / "shots" / "window.png").string();
        // Xvfb keeps its screen in screenDir/Xvfb_screen0; it is copied once
        // the window has written its shot, while the window is still open.
        const std::string copyOnShot =
            "\"$@\" & p=$!; i=0; while [ ! -e \"$SHOT\" ] && kill -0 $p 2>/dev/null && [ $i -lt 1200 ]; do sleep "
            "0.05; i=$((i+1)); done; sleep 0.5; cp \"$SCREEN\" \"$COPY\"; cp /proc/$p/maps \"$MAPS\"; wait $p";
        std::vector<std::string> windowArgs = {xvfb, "-a", "-s", c.server + " -fbdir " + screenDir.string(),
                                               "/bin/sh", "-c", copyOnShot, "sh"};
        windowArgs.insert(windowArgs.end(), c.prefix.begin(), c.prefix.end());
        for (const std::string& arg :
             {std::string(TAVOLIN_RUNNER), std::string("--data-dir"), (run / "data").string(), std::string("--shots"),
              (run / "shots").string()})
            windowArgs.push_back(arg);
        windowArgs.insert(windowArgs.end(), common.begin(), common.end());
        // SDL loads and unloads the X11 libraries itself; what they keep cannot
        // be traced back to a library once it is unloaded, so leak checks stay
        // off for the window process (they run for every headless one).
        const auto window = runProcess(
            windowArgs,
            {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", "TAVOLIN_PRESENT=" + c.presenting,
             "SHOT=" + shot, "SCREEN=" + (screenDir / "Xvfb_screen0").string(), "COPY=" + (run / "shown.xwd").string(),
             "MAPS=" + (run / "maps.txt").string()});
        ASSERT_EQ(window.status, 0) << c.name << ": " << window.err;
        EXPECT_EQ(fallbackLines(window.err), c.fallsBack ? 1 : 0) << c.name << ": " << window.err;
        // Not Xlib's own complaint about a missing extension either.
        EXPECT_EQ(window.err.find("Xlib:"), std::string::npos) << c.name << ": " << window.err;
        // SDL's window surface is not drawn through OpenGL: with Mesa's
        // software one (Xvfb's) that drawing alone was most of each frame.
        const std::string maps = readText((run / "maps.txt").string());
        ASSERT_FALSE(maps.empty()) << c.name << ": the window's mappings were not read";
        for (const char* library : {"libGL.so", "libGLX", "_dri.so"})
            EXPECT_EQ(maps.find(library), std::string::npos) << c.name << ": the window loaded " << library;

        // The window shot is what the window was last sent.
        const engine::Image shown = engine::Image::fromFile(shot);
        ASSERT_EQ(shown.width(), 768) << c.name;
        ASSERT_EQ(shown.height(), 1024) << c.name;
        EXPECT_TRUE(nonBlank(shown)) << c.name;
        if (c.tolerance == 0) {
            EXPECT_TRUE(shown.pixels() == drawn.pixels()) << c.name << ": the window was not sent the frame";
        } else {
            EXPECT_LE(largestChannelDifference(shown.pixels(), drawn.pixels()), c.tolerance) << c.name;
            continue;
        }

        // And what the display shows: the window sits at the screen's centre
        // (Xvfb runs no window manager).
        const Screen screen = readXvfbScreen((run / "shown.xwd").string());
        ASSERT_TRUE(screen.error.empty()) << c.name << ": " << screen.error;
        ASSERT_EQ(screen.width, 1024);
        ASSERT_EQ(screen.height, 1280);
        const int left = (screen.width - 768) / 2, top = (screen.height - 1024) / 2;
        int wrongRows = 0, firstWrong = -1;
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 768; ++x) {
                if (screen.pixels[std::size_t(top + y) * std::size_t(screen.width) + std::size_t(left + x)] !=
                    (drawn.pixels()[std::size_t(y) * 768 + std::size_t(x)] | 0xff000000u)) {
                    if (firstWrong < 0) firstWrong = y;
                    ++wrongRows;
                    break;
                }
            }
        }
        EXPECT_EQ(wrongRows, 0) << c.name << ": the display differs from the composited frame from row "
                                << firstWrong;
    }
}

}  // namespace
