#include "engine/Texture2D.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "PixelTestSupport.h"
#include "engine/BackgroundWork.h"
#include "engine/Ref.h"

namespace engine {
namespace {

using testing::colorNear;
using testing::LogCapture;
using testing::ScratchDir;
using testing::solidTexture;

class Texture2DTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePool::drain(); }
};

TEST_F(Texture2DTest, RejectsBadSizes) {
    LogCapture log;
    const std::vector<std::uint32_t> four(4);
    // The rows cover separate rules: {-2, -2, 4} has a matching product of 4 and so needs a check
    // of the sign, {2, 3, 4} lacks two pixels, and {1, 1, 4} has three too many.
    const struct {
        int w, h;
        std::size_t n;
    } bad[] = {{0, 4, 0}, {4, 0, 0}, {-2, -2, 4}, {2, 3, 4}, {1, 1, 4}, {100000, 1, 4}};
    for (const auto& b : bad)
        EXPECT_EQ(Texture2D::createWithPixels(std::span(four.data(), b.n), b.w, b.h), nullptr) << b.w << "x" << b.h;
    const struct {
        int w, h;
    } badEmpty[] = {{0, 4}, {4, 0}, {-2, -2}, {100000, 1}};
    for (const auto& b : badEmpty) EXPECT_EQ(Texture2D::createEmpty(b.w, b.h), nullptr) << b.w << "x" << b.h;
    EXPECT_EQ(Texture2D::createWithImage(Image()), nullptr);
}

TEST_F(Texture2DTest, SizesAndPixelsFromTheBuffer) {
    const std::vector<std::uint32_t> px = {1, 2, 3, 4, 5, 6};
    Texture2D* t = Texture2D::createWithPixels(px, 3, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 3);
    EXPECT_EQ(t->pixelsHigh(), 2);
    EXPECT_EQ(t->getContentSize(), Size(3, 2));
    // 3 * 2 pixels of 4 bytes make 24. Rows follow one another, so (2, 1) is index 1 * 3 + 2 = 5,
    // holding 6, while x = 3 is outside and reads as 0.
    EXPECT_EQ(t->memoryBytes(), 24u);
    EXPECT_EQ(t->pixel(2, 1), 6u);
    EXPECT_EQ(t->pixel(3, 0), 0u);
    EXPECT_EQ(t->getFileName(), "");
}

TEST_F(Texture2DTest, EmptyTexturesAreTransparentOrOpaqueByFormat) {
    const struct {
        PixelFormat format;
        std::uint32_t expected;
    } cases[] = {{PixelFormat::RGBA8888, 0u}, {PixelFormat::RGBA4444, 0u}, {PixelFormat::RGB888, 0xff000000u},
                 {PixelFormat::RGB565, 0xff000000u}};
    for (const auto& c : cases) {
        Texture2D* t = Texture2D::createEmpty(4, 4, c.format);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixel(3, 3), c.expected);
    }
    // Large ones come zeroed from the system the first time and from memory
    // that held an earlier, drawn-over texture later: every pixel as new.
    for (int round = 0; round < 3; ++round) {
        for (const PixelFormat format : {PixelFormat::RGBA8888, PixelFormat::RGB888}) {
            RefPtr<Texture2D> t(Texture2D::createEmpty(768, 1024, format));
            ASSERT_TRUE(t);
            const std::uint32_t want = format == PixelFormat::RGB888 ? 0xff000000u : 0u;
            const std::uint32_t* px = t->data();
            EXPECT_EQ(std::count(px, px + 768 * 1024, want), 768 * 1024) << round;
            std::uint32_t* writable = t->mutableData();
            std::fill(writable, writable + 768 * 1024, 0x80402010u);  // left for the next round's memory
            t.reset();
            AutoreleasePool::drain();
        }
    }
}

TEST_F(Texture2DTest, TintMultipliesColourKeepsAlphaAndIsCached) {
    Texture2D* t = solidTexture(2, 2, {200, 100, 255, 128});
    ASSERT_NE(t, nullptr);
    // White leaves colours unchanged, so the original image is handed out and no copy is counted.
    EXPECT_EQ(t->tintedImage(Color3B::white()), t->pixmanImage());
    EXPECT_EQ(t->tintedCopyCount(), 0u);

    pixman_image* tinted = t->tintedImage({255, 128, 0});
    ASSERT_NE(tinted, nullptr);
    ASSERT_NE(tinted, t->pixmanImage());
    const std::uint32_t p = pixman_image_get_data(tinted)[3];
    // Per channel, 200 * 255 / 255 = 200, 100 * 128 / 255 is about 50, and 255 * 0 = 0; the alpha
    // of 128 is untouched. The tolerance of 2 absorbs rounding.
    EXPECT_TRUE(colorNear(p, {200, 50, 0, 128}, 2));
    EXPECT_EQ(t->pixel(0, 0), packPremultiplied({200, 100, 255, 128})) << "the original must stay untouched";

    EXPECT_EQ(t->tintedImage({255, 128, 0}), tinted);
    EXPECT_EQ(t->tintedCopyCount(), 1u);
}

// Every channel value under every tint value, through the four-pixel loop
// and the one-pixel tail (255 pixels a call), and in place.
TEST_F(Texture2DTest, TintPixelsRoundsEveryChannelAsOneDivision) {
    const auto want = [](unsigned c, unsigned t) { return (c * t + 127u) / 255u; };
    std::vector<std::uint32_t> from(256), to(256);
    for (unsigned t = 0; t < 256; ++t) {
        const Color3B tint{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(255 - t),
                           static_cast<std::uint8_t>((t * 7) % 256)};
        for (unsigned c = 0; c < 256; ++c) from[c] = ((c ^ 0xa5u) << 24) | ((c ^ 0x5au) << 16) | ((255u - c) << 8) | c;
        const std::size_t count = t % 2 ? 255 : 256;
        Texture2D::tintPixels(from.data(), to.data(), count, tint);
        int wrong = 0;
        for (unsigned c = 0; c < count; ++c) {
            const std::uint32_t expect = (from[c] & 0xff000000u) | (want(c ^ 0x5au, tint.r) << 16) |
                                         (want(255u - c, tint.g) << 8) | want(c, tint.b);
            wrong += to[c] != expect;
        }
        EXPECT_EQ(wrong, 0) << "tint " << t;
        std::vector<std::uint32_t> inPlace = from;
        Texture2D::tintPixels(inPlace.data(), inPlace.data(), count, tint);
        EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + std::ptrdiff_t(count), to.begin())) << "tint " << t;
    }
}

TEST_F(Texture2DTest, ChangingPixelsDropsStaleTintedCopies) {
    Texture2D* t = solidTexture(1, 1, testing::kWhite);
    const Color3B half{128, 128, 128};
    EXPECT_TRUE(colorNear(pixman_image_get_data(t->tintedImage(half))[0], {128, 128, 128, 255}));
    // Asking for the writable pixels is enough to drop the tinted copies, without a call to
    // pixelsChanged.
    t->mutableData()[0] = packPremultiplied(testing::kRed);
    EXPECT_EQ(t->tintedCopyCount(), 0u);
    EXPECT_TRUE(colorNear(pixman_image_get_data(t->tintedImage(half))[0], {128, 0, 0, 255}));

    const std::uint64_t v = t->version();
    t->pixelsChanged();
    EXPECT_GT(t->version(), v);
    EXPECT_EQ(t->tintedCopyCount(), 0u);
}

// The compositor reads small sprites from a framed copy: turned ones framed
// in transparent texels, padded ones in their edge texels repeated (what a
// read clamped to the region gives). The region's texels, the frame around
// them, and never a stale copy; each kind of frame is kept apart, as one
// texture is drawn both ways in one frame (spinning and unturned particles).
TEST_F(Texture2DTest, FramedRegionsHoldTheRegionInTheirFrameAndFollowChanges) {
    constexpr int kW = 6, kH = 5;
    std::vector<std::uint32_t> px(kW * kH);
    for (int i = 0; i < kW * kH; ++i) px[i] = 0xff000000u | std::uint32_t(i + 1);
    Texture2D* t = Texture2D::createWithPixels(px, kW, kH);
    ASSERT_NE(t, nullptr);
    using Frame = Texture2D::Frame;
    const auto check = [&](int x, int y, int w, int h, int border, Frame frame) {
        const std::uint32_t* f = t->framedRegion(x, y, w, h, border, nullptr, frame);
        ASSERT_NE(f, nullptr);
        const int stride = w + 2 * border;
        for (int r = -border; r < h + border; ++r)
            for (int c = -border; c < w + border; ++c) {
                const bool inside = r >= 0 && r < h && c >= 0 && c < w;
                const std::uint32_t want = inside || frame == Frame::Edges
                                               ? t->pixel(x + std::clamp(c, 0, w - 1), y + std::clamp(r, 0, h - 1))
                                               : 0u;
                EXPECT_EQ(f[r * stride + c], want) << "region " << x << "," << y << " " << w << "x" << h << " at " << c
                                                   << "," << r << (frame == Frame::Edges ? ", edges" : "");
            }
    };
    for (Frame frame : {Frame::Clear, Frame::Edges}) {
        check(1, 1, 3, 2, 2, frame);
        check(0, 0, kW, kH, 4, frame);  // the whole texture
        check(1, 1, 3, 2, 2, frame);    // asked for again after another region
        check(2, 3, 1, 1, 3, frame);    // one texel
    }
    // Both kinds held at once: asking for one leaves the other as it was.
    const std::uint32_t* edges = t->framedRegion(1, 1, 3, 2, 2, nullptr, Frame::Edges);
    check(1, 1, 3, 2, 2, Frame::Clear);
    EXPECT_EQ(t->framedRegion(1, 1, 3, 2, 2, nullptr, Frame::Edges), edges);
    check(1, 1, 3, 2, 2, Frame::Edges);

    ASSERT_NE(t->framedRegion(2, 1, 2, 2, 1), nullptr);
    t->mutableData()[1 * kW + 2] = 0xff123456u;
    const std::uint32_t* after = t->framedRegion(2, 1, 2, 2, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after[0], 0xff123456u) << "a changed texture is copied again";

    // The share of clear texels comes with the copy, a cached one too, and
    // follows changes: it decides whether the span loop looks for clear groups.
    for (int i = 0; i < kW; ++i) t->mutableData()[i] = 0u;  // the top row clear
    Texture2D::RegionInk ink;
    ink.clearShare = -1.f;
    ASSERT_NE(t->framedRegion(0, 0, kW, kH, 2, &ink), nullptr);
    EXPECT_FLOAT_EQ(ink.clearShare, 1.f / kH);
    ink.clearShare = -1.f;
    ASSERT_NE(t->framedRegion(0, 0, kW, kH, 2, &ink), nullptr);
    EXPECT_FLOAT_EQ(ink.clearShare, 1.f / kH) << "asked for again";
    EXPECT_TRUE(ink.any);
    EXPECT_EQ(ink.rowMin, 1) << "the clear top row is outside the ink";
    ASSERT_NE(t->framedRegion(0, 0, kW, 1, 2, &ink), nullptr);
    EXPECT_FLOAT_EQ(ink.clearShare, 1.f) << "the clear row alone";
    EXPECT_FALSE(ink.any) << "the clear row alone";

    struct Bad {
        int x, y, w, h, border;
    };
    for (const Bad& b : {Bad{-1, 0, 2, 2, 1}, Bad{5, 0, 2, 1, 1}, Bad{0, 4, 1, 2, 0}, Bad{0, 0, 0, 1, 1},
                         Bad{0, 0, 1, 1, -1}})
        EXPECT_EQ(t->framedRegion(b.x, b.y, b.w, b.h, b.border), nullptr)
            << b.x << "," << b.y << " " << b.w << "x" << b.h << " border " << b.border;
}

// Where a region's texels are not clear, along the four directions the span
// loop narrows turned rows by: the extremes of column, row, their sum and
// their difference, region-relative, a texel with colour but no alpha (an
// additive glow) counted as ink.
TEST_F(Texture2DTest, FramedRegionsTellWhereTheirInkLies) {
    constexpr int kSide = 7;
    std::vector<std::uint32_t> px(kSide * kSide, 0u);
    const auto ink = [&](int col, int row, std::uint32_t v) { px[row * kSide + col] = v; };
    ink(3, 1, 0xff102030u);
    ink(1, 3, 0x80080808u);
    ink(5, 4, 0x00002000u);  // colour without alpha
    ink(2, 5, 0xffffffffu);
    Texture2D* t = Texture2D::createWithPixels(px, kSide, kSide);
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* name;
        int x, y, w, h;
        std::array<int, 8> want;  // column, row, sum and difference: least, most
    };
    const Case cases[] = {
        {"whole", 0, 0, kSide, kSide, {1, 5, 1, 5, 4, 9, -3, 2}},
        {"offset region", 2, 1, 4, 4, {1, 3, 0, 3, 1, 6, 0, 1}},
        {"one texel", 3, 1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Texture2D::RegionInk got;
        ASSERT_NE(t->framedRegion(c.x, c.y, c.w, c.h, 2, &got), nullptr) << c.name;
        ASSERT_TRUE(got.any) << c.name;
        EXPECT_EQ((std::array<int, 8>{got.colMin, got.colMax, got.rowMin, got.rowMax, got.sumMin, got.sumMax,
                                      got.diffMin, got.diffMax}),
                  c.want)
            << c.name;
    }
    Texture2D::RegionInk clear;
    clear.any = true;
    ASSERT_NE(t->framedRegion(4, 0, 3, 3, 2, &clear), nullptr);
    EXPECT_FALSE(clear.any) << "a clear corner";
    t->mutableData()[1 * kSide + 5] = 0xff000000u;
    ASSERT_NE(t->framedRegion(4, 0, 3, 3, 2, &clear), nullptr);
    EXPECT_TRUE(clear.any) << "changed since";
    EXPECT_EQ(clear.colMin, 1);
    EXPECT_EQ(clear.rowMin, 1);
}

// A copy in steady use is never evicted; a small picture keeps more copies
// than a large one, whose copies cost a frame's worth of memory each.
TEST_F(Texture2DTest, TintCacheKeepsTheMostRecentlyUsedCopies) {
    struct Case {
        int side;
        std::size_t kept;
    };
    // 512 x 512: a megabyte a copy, past the small copies' budget at once.
    for (const Case& c : {Case{1, Texture2D::kMaxSmallTintedCopies}, Case{512, Texture2D::kMaxTintedCopies}}) {
        Texture2D* t = solidTexture(c.side, c.side, testing::kWhite);
        const Color3B first{1, 2, 3};
        pixman_image* kept = t->tintedImage(first);
        for (std::uint8_t i = 0; i < Texture2D::kMaxSmallTintedCopies + 4; ++i) {
            (void)t->tintedImage({i, 100, 100});
            EXPECT_EQ(t->tintedImage(first), kept) << c.side << ": a copy in steady use must not be evicted";
        }
        EXPECT_EQ(t->tintedCopyCount(), c.kept) << c.side;
        AutoreleasePool::drain();
    }
    // Twenty colours of a small picture, drawn round and round, stay cached.
    Texture2D* bottle = solidTexture(90, 140, testing::kWhite);
    std::vector<pixman_image*> copies;
    for (std::uint8_t i = 0; i < 20; ++i) copies.push_back(bottle->tintedImage({i, 50, 50}));
    for (std::uint8_t i = 0; i < 20; ++i) EXPECT_EQ(bottle->tintedImage({i, 50, 50}), copies[i]) << int(i);
}

// Whether a picture is opaque all over is worked out again whenever its
// pixels change.
TEST_F(Texture2DTest, OpacityFollowsThePixels) {
    Texture2D* t = solidTexture(300, 3, testing::kRed);  // past the first block of the scan
    EXPECT_TRUE(t->isOpaque());
    t->mutableData()[2 * 300 + 250] = packPremultiplied({255, 0, 0, 254});
    EXPECT_FALSE(t->isOpaque());
    t->mutableData()[2 * 300 + 250] = packPremultiplied(testing::kRed);
    EXPECT_TRUE(t->isOpaque());
    EXPECT_FALSE(solidTexture(4, 4, {255, 255, 255, 128})->isOpaque());
    EXPECT_FALSE(Texture2D::createEmpty(4, 4)->isOpaque());
    EXPECT_TRUE(Texture2D::createEmpty(4, 4, PixelFormat::RGB565)->isOpaque());
}

// The compositor may say a target it drew is opaque; that holds only for
// those pixels, and knownOpaque() never looks for itself.
TEST_F(Texture2DTest, OpacityToldByTheCompositorHoldsUntilThePixelsChange) {
    Texture2D* target = Texture2D::createEmpty(8, 8);
    target->pixelsDrawn(true);
    EXPECT_TRUE(target->knownOpaque());
    EXPECT_TRUE(target->isOpaque()) << "told, not scanned (its texels are clear)";
    target->pixelsChanged();
    EXPECT_FALSE(target->knownOpaque());
    EXPECT_FALSE(target->isOpaque());
    target->pixelsDrawn();
    EXPECT_FALSE(target->knownOpaque()) << "not told this time";

    Texture2D* picture = solidTexture(4, 4, testing::kRed);
    EXPECT_FALSE(picture->knownOpaque()) << "not looked at yet";
    EXPECT_TRUE(picture->isOpaque());
    EXPECT_TRUE(picture->knownOpaque()) << "found so";
}

// Where a picture may hold anything but clear texels: at once for a canvas
// cleared and drawn into, from the second ask for a picture (one that
// changes every frame is never scanned).
TEST_F(Texture2DTest, InkBandsComeAtOnceForCanvasesAndOnTheSecondAskForPictures) {
    using Span = Texture2D::InkSpan;
    const auto spans = [](const std::vector<Span>* ink) {
        std::vector<std::pair<int, int>> out;
        for (const Span& s : *ink) out.emplace_back(s.end > s.first ? s.first : 0, s.end > s.first ? s.end : 0);
        return out;
    };
    using Spans = std::vector<std::pair<int, int>>;
    Texture2D* canvas = Texture2D::createEmpty(20, 40);  // bands of rows 0-15, 16-31, 32-39
    ASSERT_NE(canvas->inkBands(), nullptr);
    EXPECT_EQ(spans(canvas->inkBands()), (Spans{{0, 0}, {0, 0}, {0, 0}}));
    canvas->noteDrawn(2, 14, 5, 20);
    EXPECT_EQ(spans(canvas->inkBands()), (Spans{{2, 5}, {2, 5}, {0, 0}}));
    canvas->fill(0u);
    EXPECT_EQ(spans(canvas->inkBands()), (Spans{{0, 0}, {0, 0}, {0, 0}}));

    std::vector<std::uint32_t> px(20 * 40, 0u);
    px[3 * 20 + 7] = 0xff000000u;
    px[33 * 20 + 19] = 0x01000000u;
    Texture2D* picture = Texture2D::createWithPixels(px, 20, 40);
    EXPECT_EQ(picture->inkBands(), nullptr) << "asked once";
    ASSERT_NE(picture->inkBands(), nullptr);
    EXPECT_EQ(spans(picture->inkBands()), (Spans{{7, 8}, {0, 0}, {19, 20}}));
    picture->mutableData()[20 * 20 + 4] = 0xff000000u;
    EXPECT_EQ(picture->inkBands(), nullptr) << "changed: asked once again";
    ASSERT_NE(picture->inkBands(), nullptr);
    EXPECT_EQ(spans(picture->inkBands()), (Spans{{7, 8}, {4, 5}, {19, 20}}));

    // A render target whose fill is not known (a transition's grab) is
    // drawn into every frame, and may be drawn from twice: never scanned.
    Texture2D* target = Texture2D::createEmpty(20, 40);
    (void)target->mutableData();
    target->pixelsDrawn();
    EXPECT_EQ(target->inkBands(), nullptr);
    EXPECT_EQ(target->inkBands(), nullptr) << "asked again";
}

TEST_F(Texture2DTest, ReloadFromFileRestoresPixelsOrKeepsThemWhenTheFileIsGone) {
    ScratchDir dir("texture");
    const std::string file = dir.file("pic.png");
    const Image img(2, 1, {packPremultiplied(testing::kRed), packPremultiplied({0, 0, 255, 100})});
    ASSERT_TRUE(img.savePng(file));

    RefPtr<Texture2D> t(Texture2D::createWithFile(file));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getFileName(), file);
    t->mutableData()[0] = 0;
    EXPECT_TRUE(t->reloadFromFile());
    EXPECT_EQ(t->pixel(0, 0), img.pixel(0, 0));
    EXPECT_EQ(t->pixel(1, 0), img.pixel(1, 0));

    std::filesystem::remove(file);
    LogCapture log;
    // The marker 7 differs from the file's pixel, so finding it after the failed reload proves
    // that the contents were not cleared.
    t->mutableData()[0] = 7;
    EXPECT_FALSE(t->reloadFromFile());
    EXPECT_EQ(t->pixel(0, 0), 7u);
    EXPECT_FALSE(log.lines().empty());

    RefPtr<Texture2D> fromPixels(solidTexture(1, 1, testing::kGreen));
    // With no file to read, reloading counts as success and leaves the pixels as they are.
    EXPECT_TRUE(fromPixels->reloadFromFile());
    EXPECT_TRUE(colorNear(fromPixels->pixel(0, 0), testing::kGreen, 0));
}

// --- pictures from files: sized at once, decoded when first used -------------------------

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

/// Offset of the first chunk of `type` (its length field); 0 when none.
std::size_t findChunk(const std::vector<std::uint8_t>& png, const char* type) {
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + bigEndian(&png[at]))
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    return 0;
}

/// A 5 x 3 picture with every pixel different, some see-through.
Image varied() {
    std::vector<std::uint32_t> px;
    for (int i = 0; i < 15; ++i)
        px.push_back(packPremultiplied(
            {std::uint8_t(i * 17), std::uint8_t(255 - i * 9), std::uint8_t(i * 5), std::uint8_t(i % 3 ? 255 : 60 + i)}));
    return Image(5, 3, px);
}

class Texture2DFromFile : public Texture2DTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Texture2D::setDecodeAhead(GetParam()); }
    void TearDown() override {
        BackgroundWork::drain();
        Texture2D::setDecodeAhead(true);
        Texture2DTest::TearDown();
    }
};

TEST_P(Texture2DFromFile, SizeFromTheHeaderPixelsAsDecodedOnFirstUse) {
    ScratchDir dir("texture");
    const std::string file = dir.file("pic.png");
    const Image img = varied();
    ASSERT_TRUE(img.savePng(file));

    LogCapture log;
    RefPtr<Texture2D> t(Texture2D::createWithFile(file));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixelsWide(), 5);
    EXPECT_EQ(t->pixelsHigh(), 3);
    EXPECT_EQ(t->memoryBytes(), 5u * 3u * 4u);
    // Only sized: without decoding ahead nothing has been decoded yet.
    if (!GetParam()) {
        EXPECT_FALSE(t->isDecoded());
    }
    BackgroundWork::drain();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(t->pixel(x, y), img.pixel(x, y)) << x << ", " << y;
    EXPECT_TRUE(t->isDecoded());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(t->pixmanImage());
    EXPECT_EQ(std::memcmp(t->data(), img.pixels().data(), 15 * 4), 0);
}

// Decoding ahead reads the whole file at load and refuses any damage then.
// A picture only sized (decoding ahead off) is looked at by its header and
// end chunk alone: damage in between shows when the pixels are wanted, as a
// transparent picture of its size and the same single line.
TEST_P(Texture2DFromFile, DamagedFilesAreRefusedWhenLoadedWithOneLogLine) {
    ScratchDir dir("texture");
    const std::string good = dir.file("good.png");
    ASSERT_TRUE(varied().savePng(good));
    const std::vector<std::uint8_t> bytes = readBytes(good);
    const std::size_t idat = findChunk(bytes, "IDAT");
    const std::size_t iend = findChunk(bytes, "IEND");
    ASSERT_GT(idat, 0u);
    ASSERT_GT(iend, idat);

    std::vector<std::uint8_t> flipped = bytes;
    flipped[idat + 8 + 2] ^= 0x10u;  // inside the image data: its checksum no longer matches
    std::vector<std::uint8_t> badHeader = bytes;
    badHeader[20] ^= 0x01u;  // the height, under the header chunk's old checksum
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool seenFromItsEnds;  // refused at load also when only sized
    } cases[] = {
        {"truncated", {bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)}, true},
        {"flipped", flipped, false},
        {"without-end", {bytes.begin(), bytes.begin() + std::ptrdiff_t(iend)}, true},
        {"bad-header", badHeader, true},
        {"not-a-png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file(std::string(c.name) + ".png");
        writeBytes(file, c.bytes);
        EXPECT_FALSE(Image::pngLooksWhole(c.bytes)) << c.name;
        LogCapture log;
        if (GetParam() || c.seenFromItsEnds) {
            EXPECT_EQ(Texture2D::createWithFile(file), nullptr) << c.name;
            EXPECT_EQ(Texture2D::createWithFile(file), nullptr) << c.name;
        } else {
            for (int round = 0; round < 2; ++round) {
                RefPtr<Texture2D> t(Texture2D::createWithFile(file));
                ASSERT_TRUE(t) << c.name;
                EXPECT_EQ(t->pixelsWide(), 5) << c.name;
                EXPECT_EQ(t->pixelsHigh(), 3) << c.name;
                // Nothing is known until the first is decoded; then said once.
                EXPECT_EQ(log.countContaining(c.name), std::size_t(round)) << c.name;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 5; ++x) EXPECT_EQ(t->pixel(x, y), 0u) << c.name << " " << x << ", " << y;
            }
        }
        EXPECT_EQ(log.countContaining(c.name), 1u) << c.name;
    }
    EXPECT_TRUE(Image::pngLooksWhole(bytes));
}

// A picture only sized reads its file when the pixels are first wanted; by
// then the file may have gone or changed. Decoding ahead read it at load.
TEST_P(Texture2DFromFile, AFileThatGoesOrChangesAfterLoadingGivesALineAndATransparentPicture) {
    const Image img = varied();
    std::vector<std::uint32_t> otherPx(15, packPremultiplied({10, 20, 30, 255}));
    const Image sameSize(5, 3, otherPx);
    const Image otherSize(3, 5, otherPx);
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        const Image* nowShown;  // nullptr: transparent
        const char* line;
    } cases[] = {
        {"removed", [](const std::string& f) { std::filesystem::remove(f); }, nullptr, "any more"},
        {"now-a-folder",
         [](const std::string& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
         },
         nullptr, "any more"},
        {"resized", [&](const std::string& f) { ASSERT_TRUE(otherSize.savePng(f)); }, nullptr,
         "changed since it was loaded (3 x 5 pixels, was 5 x 3)"},
        {"cut-short",
         [](const std::string& f) {
             std::vector<std::uint8_t> bytes = readBytes(f);
             ASSERT_GT(bytes.size(), 20u);
             bytes.erase(bytes.end() - 20, bytes.end());  // the end chunk and the data's last bytes
             writeBytes(f, bytes);
         },
         nullptr, "is not a valid PNG"},
        {"repainted", [&](const std::string& f) { ASSERT_TRUE(sameSize.savePng(f)); }, &sameSize, nullptr},
    };
    for (const auto& c : cases) {
        ScratchDir dir("texture");
        const std::string file = dir.file(std::string(c.name) + ".png");
        ASSERT_TRUE(img.savePng(file));
        LogCapture log;
        RefPtr<Texture2D> t(Texture2D::createWithFile(file));
        ASSERT_TRUE(t) << c.name;
        BackgroundWork::drain();  // a decode ahead is done with the file now
        c.change(file);
        const Image* shown = GetParam() ? &img : c.nowShown;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(t->pixel(x, y), shown ? shown->pixel(x, y) : 0u) << c.name << " " << x << ", " << y;
        EXPECT_EQ(t->pixelsWide(), 5) << c.name;
        EXPECT_EQ(t->pixelsHigh(), 3) << c.name;
        EXPECT_TRUE(t->pixmanImage()) << c.name;
        if (GetParam() || !c.line) {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_NE(log.lines()[0].find(std::string(c.name) + ".png"), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find(c.line), std::string::npos) << log.lines()[0];
        }
    }
}

TEST_P(Texture2DFromFile, DataThatPassesItsChecksumsButWillNotInflateIsTransparentAndSaidOnce) {
    ScratchDir dir("texture");
    const std::string file = dir.file("bad-stream.png");
    ASSERT_TRUE(varied().savePng(file));
    std::vector<std::uint8_t> bytes = readBytes(file);
    const std::size_t idat = findChunk(bytes, "IDAT");
    ASSERT_GT(idat, 0u);
    const std::uint32_t length = bigEndian(&bytes[idat]);
    // Not a zlib stream at all, under a checksum that is right for it.
    std::fill(bytes.begin() + std::ptrdiff_t(idat + 8), bytes.begin() + std::ptrdiff_t(idat + 8 + length), 0xffu);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), &bytes[idat + 4], uInt(length + 4));
    for (int i = 0; i < 4; ++i) bytes[idat + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    writeBytes(file, bytes);
    ASSERT_TRUE(Image::pngLooksWhole(bytes));

    LogCapture log;
    RefPtr<Texture2D> t(Texture2D::createWithFile(file));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixelsWide(), 5);
    BackgroundWork::drain();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(t->pixel(x, y), 0u);
    EXPECT_EQ(log.countContaining("bad-stream.png"), 1u);
}

TEST_P(Texture2DFromFile, TexturesDroppedBeforeTheirDecodeIsDoneLeaveNothingBehind) {
    ScratchDir dir("texture");
    const std::string file = dir.file("big.png");
    std::vector<std::uint32_t> px(256u * 256u);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    ASSERT_TRUE(Image(256, 256, px).savePng(file));
    for (int round = 0; round < 40; ++round) {
        RefPtr<Texture2D> t(Texture2D::createWithFile(file));
        ASSERT_TRUE(t);
        t->decodeSoon();
        if (round % 2) {
            EXPECT_EQ(t->pixel(255, 255), px.back());
        }
        AutoreleasePool::drain();
    }
    BackgroundWork::drain();
    // A reload while a decode may still be on its way keeps the file's pixels.
    RefPtr<Texture2D> t(Texture2D::createWithFile(file));
    t->decodeSoon();
    EXPECT_TRUE(t->reloadFromFile());
    EXPECT_EQ(t->pixel(7, 3), px[3 * 256 + 7]);
}

TEST_P(Texture2DFromFile, WithoutWorkersAPictureDecodedAheadIsDecodedWhenLoaded) {
    // The browser build has no threads: decoding ahead must then happen while
    // the scene is built, not in the first frame that shows the picture.
    ScratchDir dir("texture");
    const std::string file = dir.file("pic.png");
    const Image img = varied();
    ASSERT_TRUE(img.savePng(file));
    BackgroundWork::setEnabled(false);
    RefPtr<Texture2D> t(Texture2D::createWithFile(file));
    RefPtr<Texture2D> later(Texture2D::createWithFile(file));
    const bool decodedAtOnce = t && t->isDecoded();
    if (later) later->decodeSoon();
    const bool decodedWhenAsked = later && later->isDecoded();
    BackgroundWork::setEnabled(true);
    ASSERT_TRUE(t);
    EXPECT_EQ(decodedAtOnce, GetParam());
    EXPECT_TRUE(decodedWhenAsked);
    EXPECT_EQ(t->pixel(4, 2), img.pixel(4, 2));
}

INSTANTIATE_TEST_SUITE_P(DecodeAhead, Texture2DFromFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ahead" : "OnFirstUse"; });

TEST_F(Texture2DTest, MissingFileGivesNullptrAndOneLogLine) {
    LogCapture log;
    EXPECT_EQ(Texture2D::createWithFile("/no/such/dir/missing.png"), nullptr);
    EXPECT_EQ(Texture2D::createWithFile("/no/such/dir/missing.png"), nullptr);
    EXPECT_EQ(log.countContaining("missing.png"), 1u);
}

}  // namespace
}  // namespace engine
