/*
 * Covers a texture from its creation out of pixels, a format or a file, through tinting and pixel
 * edits, to reloading. Tinted copies are cached per colour and depend on the current pixels, so
 * several tests check both what a tint returns and how many copies remain.
 */
#include "engine/Texture2D.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <filesystem>

#include "PixelTestSupport.h"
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
    // Formats without an alpha channel start as opaque black, 0xff000000, since they cannot
    // express transparency.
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

TEST_F(Texture2DTest, TintCacheKeepsTheMostRecentlyUsedCopies) {
    Texture2D* t = solidTexture(1, 1, testing::kWhite);
    const Color3B first{1, 2, 3};
    pixman_image* kept = t->tintedImage(first);
    for (std::uint8_t i = 0; i < Texture2D::kMaxTintedCopies + 4; ++i) {
        (void)t->tintedImage({i, 100, 100});
        // Reusing first after each new tint keeps it more recent than the older colours, so
        // least-recent eviction passes it by while kMaxTintedCopies + 4 others go through.
        EXPECT_EQ(t->tintedImage(first), kept) << "a copy in steady use must not be evicted";
    }
    EXPECT_EQ(t->tintedCopyCount(), Texture2D::kMaxTintedCopies);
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

TEST_F(Texture2DTest, MissingFileGivesNullptrAndOneLogLine) {
    LogCapture log;
    EXPECT_EQ(Texture2D::createWithFile("/no/such/dir/missing.png"), nullptr);
    EXPECT_EQ(Texture2D::createWithFile("/no/such/dir/missing.png"), nullptr);
    EXPECT_EQ(log.countContaining("missing.png"), 1u);
}

}  // namespace
}  // namespace engine
