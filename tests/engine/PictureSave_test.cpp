// Pictures written off the engine thread: the file is whole and in place
// once finish() says so, failures are logged on the thread that asks, once,
// and the same holds where there are no worker threads.

#include "engine/PictureSave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "PixelTestSupport.h"
#include "engine/BackgroundWork.h"
#include "engine/Image.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::ScratchDir;

/// 64 x 48, opaque with a transparent corner: PNG's straight alpha gives
/// these premultiplied pixels back exactly.
std::vector<std::uint32_t> picture() {
    std::vector<std::uint32_t> px(64u * 48u);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    px[0] = 0;
    return px;
}

/// The file's bytes, as they are on disk.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Names in `dir` other than `keep`: temporaries a write left behind.
std::vector<std::string> othersIn(const std::string& dir, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    return names;
}

class PictureSaveTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { BackgroundWork::setEnabled(GetParam()); }
    void TearDown() override {
        BackgroundWork::drain();
        BackgroundWork::setEnabled(true);
    }
};

TEST_P(PictureSaveTest, TheFileIsWholeAndInPlaceOnceFinished) {
    ScratchDir dir("picture-save");
    const std::string path = dir.file("shot.png");
    std::ofstream(path) << "the last share";
    const std::vector<std::uint32_t> px = picture();
    LogCapture log;
    const auto save = PictureSave::start(path, px, 64, 48);
    ASSERT_TRUE(save);
    if (!GetParam()) {
        // Nothing is encoded while the tap that started it runs: the frames
        // after it do the work, a slice at a time.
        EXPECT_FALSE(save->isDone());
        EXPECT_EQ(readText(path), "the last share");
        BackgroundWork::runSlices(60.0);  // the tap's own frame
        EXPECT_FALSE(save->isDone());
        BackgroundWork::runSlices(60.0);
        EXPECT_TRUE(save->isDone());
    }
    ASSERT_TRUE(save->finish());
    EXPECT_TRUE(save->isDone());
    EXPECT_TRUE(save->finish()) << "asking again gives the same answer";
    const Image back = Image::fromFile(path);
    ASSERT_EQ(back.width(), 64);
    ASSERT_EQ(back.height(), 48);
    EXPECT_EQ(back.pixels(), px);
    EXPECT_TRUE(othersIn(dir.path(), "shot.png").empty());
    EXPECT_TRUE(log.lines().empty());
    // The memory comes back for the next save to copy into.
    EXPECT_GE(save->takeBuffer().capacity(), px.size());
}

TEST_P(PictureSaveTest, AFailedSaveIsLoggedOnceByWhoeverAsksAndLeavesTheOldFile) {
    ScratchDir dir("picture-save");
    std::ofstream(dir.file("plain")) << "not a folder";
    std::filesystem::create_directories(dir.file("taken.png") + "/inside");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"under a plain file", dir.file("plain") + "/shot.png"},
        {"a folder in the way", dir.file("taken.png")},
        {"an empty picture", dir.file("empty.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const bool empty = std::string(c.what) == "an empty picture";
        const auto save = empty ? PictureSave::start(c.path, {}, 0, 0) : PictureSave::start(c.path, picture(), 64, 48);
        BackgroundWork::drain();
        EXPECT_TRUE(log.lines().empty()) << "nothing is logged from the worker";
        EXPECT_FALSE(save->finish());
        EXPECT_GE(log.countContaining(c.path), 1u) << "the reason names the file";
        const std::size_t lines = log.lines().size();
        EXPECT_FALSE(save->finish());
        EXPECT_EQ(log.lines().size(), lines) << "said once";
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.png") + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

TEST_P(PictureSaveTest, ASaveNobodyWaitsForIsStillWritten) {
    ScratchDir dir("picture-save");
    const std::string path = dir.file("dropped.png");
    for (int round = 0; round < 8; ++round) (void)PictureSave::start(path, picture(), 64, 48);
    BackgroundWork::drain();
    EXPECT_EQ(Image::fromFile(path).pixels(), picture());
    EXPECT_TRUE(othersIn(dir.path(), "dropped.png").empty());
}

// Whoever waits for a save the workers have not come to does it itself (the
// headless runner waits for the share a quarter of a second of game time
// after the tap, which is no time at all on the clock): finish() returns with
// every worker still busy, and the file is whole.
TEST(PictureSaveWaiting, ASaveTheWorkersHaveNotReachedIsDoneByWhoeverWaits) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "the browser build has no threads: there are no workers to be busy";
#endif
    ScratchDir dir("picture-save");
    const std::string path = dir.file("share.png");
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    // More blocking jobs than there are workers: every worker is held.
    constexpr int kBlockers = 16;
    for (int i = 0; i < kBlockers; ++i)
        ASSERT_TRUE(BackgroundWork::post([&] {
            std::unique_lock lock(gate);
            opened.wait(lock, [&] { return open; });
        }));
    const auto save = PictureSave::start(path, picture(), 64, 48);
    auto finished = std::async(std::launch::async, [&] { return save->finish(); });
    const bool returned = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(BackgroundWork::busy()) << "the held jobs are still under way";
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    BackgroundWork::drain();
    EXPECT_FALSE(BackgroundWork::busy()) << "every job has run";
    ASSERT_TRUE(returned) << "finish() waited for a worker that was busy";
    EXPECT_TRUE(finished.get());
    EXPECT_EQ(Image::fromFile(path).pixels(), picture());
    EXPECT_TRUE(othersIn(dir.path(), "share.png").empty());
}

// Without workers, a save that finish() asks for part way through its slices
// is ended there, and the file is the one a single encoding gives.
TEST(PictureSaveSlices, FinishEndsASaveBetweenItsSlicesWithTheSameFile) {
    ScratchDir dir("picture-save");
    const std::string path = dir.file("share.png");
    constexpr int kW = 96, kH = 600;  // three bands of rows
    std::vector<std::uint32_t> px(std::size_t(kW) * kH);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = packPremultiplied({std::uint8_t(i / 700), std::uint8_t(i * 13), std::uint8_t(i % 5), 255});
    const auto whole = Image::encodePng(px.data(), kW, kH);
    ASSERT_TRUE(whole);

    BackgroundWork::setEnabled(false);
    const auto save = PictureSave::start(path, px, kW, kH);
    for (int frame = 0; frame < 3; ++frame) BackgroundWork::runSlices(0.0);  // none, then one slice each
    EXPECT_FALSE(save->isDone()) << "two slices are not the whole picture";
    EXPECT_TRUE(BackgroundWork::busy());
    EXPECT_TRUE(save->finish());
    BackgroundWork::runSlices(0.0);  // the slices find the save done and are dropped
    EXPECT_FALSE(BackgroundWork::busy());
    BackgroundWork::setEnabled(true);
    EXPECT_EQ(readBytes(path), *whole);
    EXPECT_TRUE(othersIn(dir.path(), "share.png").empty());
}

INSTANTIATE_TEST_SUITE_P(Workers, PictureSaveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAWorker" : "WithoutWorkers"; });

}  // namespace
}  // namespace engine
