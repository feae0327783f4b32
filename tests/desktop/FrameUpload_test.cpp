// Bringing the window's shown pixels up to a new frame: which rows are
// copied and reported for upload, and that what is shown afterwards is the
// frame, for frames that changed in one row, in rows near and far apart, in
// more places than spans are kept for, and not at all.

#include "FrameUpload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using desktop::kMaxRowSpans;
using desktop::kRowJoinGap;
using desktop::RowSpan;
using desktop::updateChangedRows;

constexpr int kWidth = 5;
/// Pixels per shown row: two more than the frame's, which must stay untouched.
constexpr int kPitchPixels = kWidth + 2;
constexpr std::uint32_t kPadding = 0xabababab;

struct Frames {
    std::vector<std::uint32_t> frame, shown;
    int height = 0;

    explicit Frames(int rows) : frame(std::size_t(kWidth) * std::size_t(rows)), height(rows) {
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
        shown.assign(std::size_t(kPitchPixels) * std::size_t(rows), kPadding);
        for (int y = 0; y < rows; ++y)
            std::memcpy(&shown[std::size_t(y) * kPitchPixels], &frame[std::size_t(y) * kWidth], kWidth * 4);
    }
    engine::FramePixels pixels() const { return {kWidth, height, frame.data()}; }
    std::vector<RowSpan> update(bool all = false) {
        return updateChangedRows(pixels(), shown.data(), kPitchPixels * 4, all);
    }
    /// Shown rows equal the frame's and the padding past them is untouched.
    ::testing::AssertionResult showsFrame() const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < kPitchPixels; ++x) {
                const std::uint32_t want = x < kWidth ? frame[std::size_t(y) * kWidth + std::size_t(x)] : kPadding;
                if (shown[std::size_t(y) * kPitchPixels + std::size_t(x)] != want)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST(FrameUploadTest, OnlyChangedRowsAreSentAndNearOnesJoined) {
    struct Case {
        const char* what;
        int height;
        std::vector<std::pair<int, int>> changed;  // pixels (x, y) changed in the new frame
        std::vector<RowSpan> spans;
    };
    const int last = 4 * kRowJoinGap - 1;
    const std::vector<Case> cases = {
        {"no change", 4 * kRowJoinGap, {}, {}},
        {"one pixel", 4 * kRowJoinGap, {{2, 5}}, {{5, 1}}},
        {"last pixel of the last row", 4 * kRowJoinGap, {{kWidth - 1, last}}, {{last, 1}}},
        {"first pixel of the first row", 4 * kRowJoinGap, {{0, 0}}, {{0, 1}}},
        {"two pixels in one row", 4 * kRowJoinGap, {{0, 7}, {4, 7}}, {{7, 1}}},
        {"rows closer than the gap are one span",
         4 * kRowJoinGap,
         {{1, 3}, {1, 3 + kRowJoinGap}},
         {{3, kRowJoinGap + 1}}},
        {"rows the gap apart are two spans",
         4 * kRowJoinGap,
         {{1, 3}, {1, 4 + kRowJoinGap}},
         {{3, 1}, {4 + kRowJoinGap, 1}}},
        {"a block of rows", 4 * kRowJoinGap, {{0, 10}, {0, 11}, {3, 12}}, {{10, 3}}},
    };
    for (const Case& c : cases) {
        Frames f(c.height);
        for (const auto& [x, y] : c.changed) f.frame[std::size_t(y) * kWidth + std::size_t(x)] ^= 0x00010203u;
        EXPECT_EQ(f.update(), c.spans) << c.what;
        EXPECT_TRUE(f.showsFrame()) << c.what;
        // Shown again, the same frame has nothing left to send.
        EXPECT_TRUE(f.update().empty()) << c.what;
    }
}

TEST(FrameUploadTest, ChangesBeyondTheSpanLimitWidenTheLastSpan) {
    const int spacing = 2 * kRowJoinGap;
    const int changes = int(kMaxRowSpans) + 3;
    Frames f(changes * spacing);
    for (int i = 0; i < changes; ++i) f.frame[std::size_t(i * spacing) * kWidth] ^= 1u;
    const std::vector<RowSpan> spans = f.update();
    ASSERT_EQ(spans.size(), kMaxRowSpans);
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) EXPECT_EQ(spans[i], (RowSpan{int(i) * spacing, 1})) << i;
    const int lastStart = int(kMaxRowSpans - 1) * spacing;
    EXPECT_EQ(spans.back(), (RowSpan{lastStart, (changes - 1) * spacing + 1 - lastStart}));
    EXPECT_TRUE(f.showsFrame());
}

TEST(FrameUploadTest, AllSendsEveryRowEvenWhenTheyAreTheSame) {
    // What a new or uncovered window shows is not known.
    Frames f(3 * kRowJoinGap);
    EXPECT_EQ(f.update(true), (std::vector<RowSpan>{{0, 3 * kRowJoinGap}}));
    EXPECT_TRUE(f.showsFrame());
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < kWidth; ++x) f.shown[std::size_t(y) * kPitchPixels + std::size_t(x)] = 0;
    EXPECT_EQ(f.update(true), (std::vector<RowSpan>{{0, 3 * kRowJoinGap}}));
    EXPECT_TRUE(f.showsFrame());
}

TEST(FrameUploadTest, NoFrameOrTooNarrowARowTouchesNothing) {
    Frames f(4);
    f.frame[0] ^= 1u;
    const std::vector<std::uint32_t> before = f.shown;
    EXPECT_TRUE(updateChangedRows({}, f.shown.data(), kPitchPixels * 4, true).empty());
    EXPECT_TRUE(updateChangedRows(f.pixels(), nullptr, kPitchPixels * 4, true).empty());
    EXPECT_TRUE(updateChangedRows(f.pixels(), f.shown.data(), kWidth * 4 - 1, true).empty());
    EXPECT_EQ(f.shown, before);
}

}  // namespace
