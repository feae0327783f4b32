// The runner's `present NAME KIND SECONDS` through every transition kind:
// halfway the shot is something between the scenes, at the end it is the new
// scene, and the trace names the new scene only once the transition is over.
// Kinds outside 0..33 change nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "RunnerProcess.h"
#include "engine/Image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKinds = 34;
constexpr const char* kSceneA = "SplashActivity";
constexpr const char* kSceneB = "HelloWorld";

/// Mean difference per channel, 0..255; 255 when the pictures cannot be compared.
double difference(const engine::Image& a, const engine::Image& b) {
    if (a.empty() || a.width() != b.width() || a.height() != b.height()) return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        const std::uint32_t p = a.pixels()[i], q = b.pixels()[i];
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
    }
    return sum / (3.0 * double(a.pixels().size()));
}

class PresentTransitions : public ::testing::Test {
protected:
    void SetUp() override {
        static std::mt19937 salt{std::random_device{}()};
        dir = fs::temp_directory_path() / ("tavolin-present-" + std::to_string(salt()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir, ec);
    }
    engine::Image shot(const std::string& name) const {
        return engine::Image::fromFile((dir / "shots" / name).string());
    }

    fs::path dir;
};

TEST_F(PresentTransitions, EveryKindShowsBothScenesHalfwayAndEndsOnTheNewOne) {
    std::ostringstream script;
    script << "present " << kSceneA << "\nwait 1\nshot ref_" << kSceneA << ".png\n";
    script << "present " << kSceneB << "\nwait 1\nshot ref_" << kSceneB << ".png\n";
    for (int k = 0; k < kKinds; ++k) {
        const char* to = (k % 2 == 0) ? kSceneA : kSceneB;
        script << "present " << to << ' ' << k << " 0.5\nwait 0.25\nshot mid_" << k << ".png\nwait 0.5\nshot end_" << k
               << ".png\n";
    }
    // Both kinds of nonsense: nothing happens, not even a new scene object's entry.
    script << "present " << kSceneA << " 34 0.5\nwait 0.6\npresent " << kSceneA << " -1 0.5\nwait 0.6\nshot last.png\n";
    const fs::path scriptPath = dir / "present.script";
    std::ofstream(scriptPath) << script.str();

    const std::string trace = (dir / "trace.txt").string();
    const auto run = runnertest::runProcess(
        {TAVOLIN_RUNNER, "--headless", "--script", scriptPath.string(), "--assets", TAVOLIN_ASSET_DIR, "--data-dir",
         (dir / "data").string(), "--shots", (dir / "shots").string(), "--trace", trace, "--frame-size", "192x256"},
        {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The trace: after each present, the new scene is named between the
    // halfway shot and the end shot, and never before.
    std::vector<std::string> events;
    for (const std::string& line : runnertest::splitLines(runnertest::readText(trace))) {
        const auto colon = line.find(' ');
        const std::string rest = colon == std::string::npos ? line : line.substr(colon + 1);
        if (rest.rfind("scene: ", 0) == 0 || rest.rfind("shot: ", 0) == 0) events.push_back(rest);
    }
    std::size_t at = 0;
    const auto expectNext = [&](const std::string& event, bool strict = true) {
        while (at < events.size() && events[at] != event) {
            if (strict) {
                EXPECT_EQ(events[at].rfind("scene: ", 0), std::string::npos) << "unexpected " << events[at];
            }
            ++at;
        }
        ASSERT_LT(at, events.size()) << "missing " << event;
        ++at;
    };
    expectNext("shot: \"ref_" + std::string(kSceneB) + ".png\"", false);
    for (int k = 0; k < kKinds; ++k) {
        const std::string to = (k % 2 == 0) ? kSceneA : kSceneB;
        expectNext("shot: \"mid_" + std::to_string(k) + ".png\"");
        expectNext("scene: " + to);
        expectNext("shot: \"end_" + std::to_string(k) + ".png\"");
    }
    expectNext("shot: \"last.png\"");

    // The pictures.
    const engine::Image refA = shot(std::string("ref_") + kSceneA + ".png");
    const engine::Image refB = shot(std::string("ref_") + kSceneB + ".png");
    ASSERT_FALSE(refA.empty());
    ASSERT_FALSE(refB.empty());
    for (int k = 0; k < kKinds; ++k) {
        const bool toA = k % 2 == 0;
        const engine::Image mid = shot("mid_" + std::to_string(k) + ".png");
        const engine::Image end = shot("end_" + std::to_string(k) + ".png");
        const double toNew = difference(end, toA ? refA : refB);
        const double toOld = difference(end, toA ? refB : refA);
        EXPECT_LT(toNew * 3, toOld) << "kind " << k << ": the end is not the new scene";
        EXPECT_GT(difference(mid, end), 4.0) << "kind " << k << ": halfway looks like the end";
    }
    // The last real kind went to kSceneB; the nonsense ones left it there.
    EXPECT_LT(difference(shot("last.png"), refB) * 3, difference(shot("last.png"), refA));
}

}  // namespace
