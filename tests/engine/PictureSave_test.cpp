// Pictures written off the engine thread: the file is whole and in place
// once finish() says so, failures are logged on the thread that asks, once,
// and the same holds where there are no worker threads.

#include "engine/PictureSave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

// Without workers, a save told when it will be asked for spreads its rows
// over the frames until then, one to spare, so the frame that asks finds it
// done; one that is already due packs everything in its first frame. The
// frames here run one slice each (no spare time), as on a slow phone.
TEST(PictureSaveSlices, ASaveWithADueTimeIsDoneTheFrameBeforeItIsDue) {
    ScratchDir dir("picture-save");
    constexpr int kW = 32, kH = 480;  // thirty slices of sixteen rows
    constexpr double kFrame = 1.0 / 60.0;
    std::vector<std::uint32_t> px(std::size_t(kW) * kH);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    const auto whole = Image::encodePng(px.data(), kW, kH);
    ASSERT_TRUE(whole);
    const struct {
        const char* what;
        double due;
        int framesToDone;  // frames after the posting one
    } cases[] = {
        {"a quarter second: fifteen frames, the last asks and one is spare", 0.25, 13},
        {"due at once", 0.0001, 1},
        {"no due time: sixteen rows a frame", 0.0, 30},
        {"due far ahead: never under sixteen rows a frame", 60.0, 30},
        {"a due time that is not a number is none", std::nan(""), 30},
    };
    BackgroundWork::setEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("share.png");
        const auto save = PictureSave::start(path, px, kW, kH, c.due);
        BackgroundWork::runSlices(0.0, kFrame);  // the frame that posted it
        int frames = 0;
        while (!save->isDone() && frames < 100) {
            BackgroundWork::runSlices(0.0, kFrame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToDone);
        EXPECT_TRUE(save->finish());
        EXPECT_EQ(readBytes(path), *whole) << "the rows are cut differently, the file is the same";
    }
    BackgroundWork::setEnabled(true);
}

// A slice's clock counts the game time of the frames after the one it was
// posted in, as a timer started beside the post does, and marks each frame's
// first slice; pausing (no game time) holds the clock.
TEST(BackgroundSlices, ASlicesClockCountsTheFramesAfterItsPost) {
    BackgroundWork::setEnabled(false);
    std::vector<BackgroundWork::SliceClock> seen;
    ASSERT_TRUE(BackgroundWork::postSlices([&](const BackgroundWork::SliceClock& clock) {
        seen.push_back(clock);
        return seen.size() == 5;
    }));
    BackgroundWork::runSlices(60.0, 0.5);  // posted in this frame: nothing runs, nothing counts
    BackgroundWork::runSlices(0.0, 0.25);  // one slice
    BackgroundWork::runSlices(0.0, 0.0);   // paused
    BackgroundWork::runSlices(60.0, 0.1);  // the rest
    BackgroundWork::setEnabled(true);
    ASSERT_EQ(seen.size(), 5u);
    const double since[] = {0.25, 0.25, 0.35, 0.35, 0.35};
    const bool first[] = {true, true, true, false, false};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(seen[i].sincePosted, since[i]);
        EXPECT_EQ(seen[i].firstThisFrame, first[i]);
    }
    EXPECT_DOUBLE_EQ(seen[1].frameSeconds, 0.0);
    EXPECT_DOUBLE_EQ(seen[4].frameSeconds, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Workers, PictureSaveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAWorker" : "WithoutWorkers"; });

}  // namespace
}  // namespace engine
