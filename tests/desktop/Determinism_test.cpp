// One fixed script and seed, played by the runner, against stored hashes of
// its trace and of its last frame. Comparing two runs with each other cannot
// catch a change that both make alike (a new compiler, a reordered random
// draw, a rounding step in the compositor); comparing with values stored
// here can, on every platform and compiler that builds the game.
//
// When a change is meant to alter what this run does or shows, the failure
// prints the new values: check the trace and the shot it leaves in the test's
// folder (kept when the test fails), then paste the two values into
// kStoredTraceHash and kStoredFrameHash in the same commit as the change, and
// say in its message why the run changed.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "RunnerProcess.h"
#include "engine/Image.h"

namespace {

namespace fs = std::filesystem;

// The script walks through the parts that draw random numbers or depend on
// exact timing: a menu tap, a page-turn transition into a design, two
// stages traced with the finger (the brush canvas, the celebration's
// particles), the Back key, a radial wipe into the spa, a lathering stroke
// (bubbles), a view-scale callback that writes the store, and a last shot.
constexpr const char* kScript = R"(wait 1
tap 226 303
wait 1.2
present HairDesign3 14 0.8
wait 1.5
stroke 4 375 597 377 495 377 395
wait 1.5
stroke 4 385 606 400 498 502 422
wait 1.1
key back
wait 0.5
present Hair_Spa 20 0.6
wait 1.2
stroke 1 134 565 289 437 302 437 289 437 331 461 344 461 331 461 381 459 394 459 381 459 417 419
wait 0.4
host ScaleMyView 90
wait 0.5
shot final
)";
constexpr const char* kSeed = "3";
constexpr const char* kFrameSize = "384x512";

/// FNV-1a over the trace's bytes as written.
constexpr std::uint64_t kStoredTraceHash = 0x58242765921c6be6ull;
/// FNV-1a over the last shot's pixels (see frameHash).
constexpr std::uint64_t kStoredFrameHash = 0xaa61178a87af71f1ull;

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::uint64_t fnv1a(std::uint64_t hash, std::uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

std::uint64_t textHash(const std::string& text) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) hash = fnv1a(hash, static_cast<std::uint8_t>(c));
    return hash;
}

/// The decoded pixels, not the PNG file: another zlib may pack the same
/// picture into other bytes. Width and height first, then each pixel's
/// channels from the high byte down, so the byte order of the machine
/// does not enter.
std::uint64_t frameHash(const engine::Image& image) {
    std::uint64_t hash = kFnvOffset;
    for (const int side : {image.width(), image.height()}) {
        for (int shift = 24; shift >= 0; shift -= 8) hash = fnv1a(hash, std::uint8_t(std::uint32_t(side) >> shift));
    }
    for (const std::uint32_t px : image.pixels()) {
        for (int shift = 24; shift >= 0; shift -= 8) hash = fnv1a(hash, std::uint8_t(px >> shift));
    }
    return hash;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", value);
    return text;
}

TEST(StoredRun, AFixedScriptAndSeedGiveTheStoredTraceAndLastFrame) {
    static std::mt19937 salt{std::random_device{}()};
    const fs::path dir = fs::temp_directory_path() / ("tavolin-stored-run-" + std::to_string(salt()));
    fs::create_directories(dir);
    const fs::path script = dir / "run.script";
    std::ofstream(script) << kScript;
    const fs::path trace = dir / "trace.txt";
    const fs::path shots = dir / "shots";

    const auto run =
        runnertest::runProcess({TAVOLIN_RUNNER, "--headless", "--script", script.string(), "--seed", kSeed,
                                "--frame-size", kFrameSize, "--assets", TAVOLIN_ASSET_DIR, "--data-dir",
                                (dir / "data").string(), "--shots", shots.string(), "--trace", trace.string()},
                               {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string traceText = runnertest::readText(trace.string());
    const engine::Image last = engine::Image::fromFile((shots / "final.png").string());
    // The run must have got where the script goes, or the hashes would
    // pin down a run that stopped early.
    ASSERT_NE(traceText.find(" scene: Hair_Spa\n"), std::string::npos) << traceText;
    ASSERT_NE(traceText.find(" shot: \"final.png\"\n"), std::string::npos) << traceText;
    ASSERT_EQ(last.width(), 384);
    ASSERT_EQ(last.height(), 512);

    const std::uint64_t traceHash = textHash(traceText);
    const std::uint64_t lastHash = frameHash(last);
    EXPECT_EQ(traceHash, kStoredTraceHash)
        << "trace hash now " << hex(traceHash) << "; trace and shot kept in " << dir.string();
    EXPECT_EQ(lastHash, kStoredFrameHash)
        << "last frame hash now " << hex(lastHash) << "; trace and shot kept in " << dir.string();
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
}

}  // namespace
