/*
 * Checks pixel packing, PNG encoding and decoding, and image files on disk. Pixels are 32-bit
 * words with alpha in the top byte, then red, green and blue, already multiplied by alpha. The
 * round trips compare those words exactly, while going back to straight colour allows a tolerance
 * that grows as alpha falls. Bad input is expected to give an empty image or a false result, and
 * log captures count the messages that go with it.
 */
#include "engine/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PixelTestSupport.h"
#include "engine/FileSystem.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::ScratchDir;

// Every alpha level with a few colour mixes: straight -> premultiplied ->
// straight must give back what premultiplied alpha can hold.
TEST(ImagePixels, PremultiplyRoundTripsWithinOneStepOfAlpha) {
    for (int a = 0; a <= 255; ++a) {
        for (const Color4B base : {Color4B{255, 128, 0, 0}, Color4B{13, 200, 77, 0}, Color4B{255, 255, 255, 0}}) {
            // The base colours carry alpha 0 as a filler, replaced here by the level under test.
            const Color4B in{base.r, base.g, base.b, std::uint8_t(a)};
            const std::uint32_t p = packPremultiplied(in);
            ASSERT_EQ(p >> 24, unsigned(a));
            // Multiplying by alpha / 255 cannot lift a channel above alpha, so a larger value
            // would mean wrong scaling or rounding.
            for (int shift : {16, 8, 0}) ASSERT_LE((p >> shift) & 0xffu, unsigned(a)) << "colour above alpha";
            const Color4B out = unpackPremultiplied(p);
            // At alpha 0 all three colours pack to nothing, so the original cannot be recovered
            // and zero is expected instead.
            if (a == 0) {
                EXPECT_EQ(out, (Color4B{0, 0, 0, 0}));
                continue;
            }
            // One premultiplied step is worth 255/a straight steps.
            const int tol = 255 / a + 1;
            // At alpha 128 the tolerance is 255 / 128 + 1 = 2, at alpha 10 it is 26, and at alpha
            // 1 it is 256, which accepts any channel value.
            EXPECT_NEAR(out.r, in.r, tol) << "alpha " << a;
            EXPECT_NEAR(out.g, in.g, tol) << "alpha " << a;
            EXPECT_NEAR(out.b, in.b, tol) << "alpha " << a;
        }
    }
}

TEST(ImagePixels, PackKnownValues) {
    EXPECT_EQ(packPremultiplied({255, 0, 0, 255}), 0xffff0000u);
    // A full channel at alpha 128 becomes 255 * 128 / 255 = 128, or 0x80, the same as alpha
    // itself.
    EXPECT_EQ(packPremultiplied({255, 255, 255, 128}), 0x80808080u);
    EXPECT_EQ(packPremultiplied({200, 100, 50, 0}), 0u);
}

// A picture using every alpha level, with colour, survives PNG and back
// exactly: the premultiplied values are what a saved render texture must keep.
TEST(ImagePng, EncodeDecodeKeepsEveryPremultipliedPixel) {
    constexpr int kW = 256, kH = 3;
    std::vector<std::uint32_t> px(kW * kH);
    // The first row raises alpha from 0 to 255 under a fixed colour, the second varies red and
    // green at alpha 200, and the third lowers alpha over pure blue.
    for (int x = 0; x < kW; ++x) {
        px[x] = packPremultiplied({255, 128, 7, std::uint8_t(x)});
        px[kW + x] = packPremultiplied({std::uint8_t(x), std::uint8_t(255 - x), 90, 200});
        px[2 * kW + x] = packPremultiplied({0, 0, 255, std::uint8_t(255 - x)});
    }
    const auto png = Image::encodePng(px.data(), kW, kH);
    ASSERT_TRUE(png);
    const Image back = Image::fromPng(*png);
    ASSERT_EQ(back.width(), kW);
    ASSERT_EQ(back.height(), kH);
    // Compared without tolerance, so any rounding on the way through the file would fail here.
    EXPECT_EQ(back.pixels(), px);
}

TEST(ImagePng, EncodeHonoursStride) {
    // 2x2 picture inside rows of 5 pixels; the padding must not leak in.
    std::vector<std::uint32_t> px(5 * 2, 0xff00ff00u);
    // With a stride of 5 the second row starts at index 5, so the picture is made of indices 0, 1,
    // 5 and 6. None of its colours is the green of the padding.
    px[0] = 0xffff0000u;
    px[1] = 0xff0000ffu;
    px[5] = 0xffffffffu;
    px[6] = 0xff000000u;
    const auto png = Image::encodePng(px.data(), 2, 2, 5);
    ASSERT_TRUE(png);
    const Image back = Image::fromPng(*png);
    EXPECT_EQ(back.pixels(), (std::vector<std::uint32_t>{0xffff0000u, 0xff0000ffu, 0xffffffffu, 0xff000000u}));
}

TEST(ImagePng, BadInputGivesEmptyImageAndOneLogLine) {
    const std::uint32_t one = 0xffffffffu;
    const auto good = Image::encodePng(&one, 1, 1);
    ASSERT_TRUE(good);
    std::vector<std::uint8_t> truncated(good->begin(), good->begin() + static_cast<long>(good->size() / 2));
    std::vector<std::uint8_t> badCrc = *good;
    // After the 8-byte signature and 8 bytes of chunk length and type, the width takes bytes 16 to
    // 19 and the height starts at 20. Changing that byte leaves the chunk's checksum wrong.
    badCrc[20] ^= 0x5a;  // inside the header chunk
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"truncated", truncated},
        {"corrupt header", badCrc},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of one from including earlier cases.
        LogCapture log;
        // The case's label is passed as the picture's name, which is how its log line is found
        // below.
        const Image img = Image::fromPng(c.bytes, c.what);
        EXPECT_TRUE(img.empty()) << c.what;
        EXPECT_EQ(log.countContaining(c.what), 1u) << c.what;
    }
}

// Covers a missing buffer, a zero width, a negative height and a stride of 1 for rows of 2. Each
// is refused with an empty result.
TEST(ImagePng, EncodeRejectsInconsistentBuffers) {
    const std::uint32_t px[4] = {};
    EXPECT_FALSE(Image::encodePng(nullptr, 1, 1));
    EXPECT_FALSE(Image::encodePng(px, 0, 1));
    EXPECT_FALSE(Image::encodePng(px, 2, -1));
    EXPECT_FALSE(Image::encodePng(px, 2, 2, 1));  // stride shorter than a row
}

TEST(ImageFile, MissingOrCorruptFileIsLoggedOncePerName) {
    ScratchDir dir("image");
    {
        std::ofstream(dir.file("junk.png")) << "not a picture";
    }
    LogCapture log;
    // Each of the three loads must give an empty image, but the name is logged on the first one
    // only.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Image::fromFile(dir.file("nothing-here.png")).empty());
        EXPECT_TRUE(Image::fromFile(dir.file("junk.png")).empty());
    }
    EXPECT_EQ(log.countContaining("nothing-here.png"), 1u);
    EXPECT_EQ(log.countContaining("junk.png"), 1u);
}

TEST(ImageFile, SaveWritesAPngThatReadsBackAndLeavesNoTemporaries) {
    ScratchDir dir("image");
    // One partly transparent and one opaque pixel, so a save that dropped alpha or undid the
    // multiplication would show.
    const Image img(2, 1, {packPremultiplied({10, 20, 30, 40}), packPremultiplied({255, 255, 255, 255})});
    ASSERT_TRUE(img.savePng(dir.file("out.png")));
    const Image back = Image::fromFile(dir.file("out.png"));
    EXPECT_EQ(back.pixels(), img.pixels());
    std::size_t files = 0;
    // Counts whatever the directory holds. Anything above one means that saving left a working
    // file beside out.png.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ImageFile, SaveFailuresReportFalse) {
    ScratchDir dir("image");
    {
        std::ofstream(dir.file("plain-file")) << "x";
    }
    LogCapture log;
    const Image img(1, 1, {0xffffffffu});
    // The path treats a plain file as a directory, so nothing can be created below it.
    EXPECT_FALSE(img.savePng(dir.file("plain-file") + "/below-a-file.png"));
    // An empty image is refused as well, and the check below makes sure that no file appears under
    // its name.
    EXPECT_FALSE(Image().savePng(dir.file("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
    EXPECT_GE(log.lines().size(), 2u);
}

// A 2x2 image needs 4 pixels and gets 3, and a negative width is refused too. On a valid 2x1
// image, reading one step past the right edge or above the top gives 0.
TEST(ImageValue, MismatchedBufferMakesAnEmptyImage) {
    EXPECT_TRUE(Image(2, 2, std::vector<std::uint32_t>(3)).empty());
    EXPECT_TRUE(Image(-1, 2, {}).empty());
    const Image img(2, 1, {1u, 2u});
    EXPECT_EQ(img.pixel(1, 0), 2u);
    EXPECT_EQ(img.pixel(2, 0), 0u);
    EXPECT_EQ(img.pixel(0, -1), 0u);
}

}  // namespace
}  // namespace engine
