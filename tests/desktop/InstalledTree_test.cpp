// The runner copied into an installed tree (PREFIX/bin/tavolin) finds the assets
// under PREFIX/share/tavolin/assets by itself, and without them says once where it
// looked and still plays, with empty pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "RunnerProcess.h"
#include "engine/Image.h"

namespace {

namespace fs = std::filesystem;
using runnertest::readText;
using runnertest::runProcess;

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        static std::mt19937 salt{std::random_device{}()};
        root = fs::temp_directory_path() / ("tavolin-prefix-" + std::to_string(salt()));
        fs::create_directories(root / "bin");
        // A copy, not a link: the runner goes by where its own file really is.
        fs::copy_file(TAVOLIN_RUNNER, root / "bin" / "tavolin");
        std::ofstream(root / "look.script") << "wait 2.5\nshot splash\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    runnertest::ProcessResult play(const std::string& name) {
        return runProcess({(root / "bin" / "tavolin").string(), "--headless", "--script",
                           (root / "look.script").string(), "--data-dir", (root / name / "data").string(), "--shots",
                           (root / name).string(), "--trace", (root / name / "trace").string()},
                          {"SDL_AUDIODRIVER=dummy"});
    }
    fs::path shared() const { return root / "share" / "tavolin" / "assets"; }
    fs::path root;
};

TEST_F(InstalledTree, ReadsTheAssetsUnderItsPrefix) {
    fs::create_directories(shared().parent_path());
    fs::create_directory_symlink(TAVOLIN_ASSET_DIR, shared());
    const auto installed = play("installed");
    ASSERT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(installed.err, "");

    // The same frame as the build folder's runner draws with --assets.
    const auto reference = runProcess(
        {TAVOLIN_RUNNER, "--headless", "--script", (root / "look.script").string(), "--assets", TAVOLIN_ASSET_DIR,
         "--data-dir", (root / "ref" / "data").string(), "--shots", (root / "ref").string()},
        {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const engine::Image got = engine::Image::fromFile((root / "installed" / "splash.png").string());
    const engine::Image want = engine::Image::fromFile((root / "ref" / "splash.png").string());
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.pixels(), want.pixels());
}

TEST_F(InstalledTree, WithoutAssetsSaysWhereItLookedAndStillPlays) {
    const auto result = play("bare");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "tavolin: no asset folder at \"" + (root / "bin" / "assets").string() + "\" or \"" +
                              shared().string() + "\"; starting without pictures or sounds\n");
    // It played the script to its end: the shot was taken, and the trace shows the game running.
    const engine::Image shot = engine::Image::fromFile((root / "bare" / "splash.png").string());
    EXPECT_EQ(shot.width(), 768);
    EXPECT_NE(readText((root / "bare" / "trace").string()).find("scene: "), std::string::npos);
}

}  // namespace
