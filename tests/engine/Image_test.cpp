/*
 * Builds PNG files byte by byte, decodes them through Image and compares the pixels with values
 * worked out from the same formulas. makePng turns a PngSpec into a file by way of rowBytes and
 * putChunk; the parameterised suite decodes one file per kind of picture, and the size tests use
 * the same builder to declare false dimensions. Other tests go from pixels through encodePng or
 * PngEncoding and back through fromPng, or check premultiplying, stride, saving and the refusal of
 * bad input. A LogCapture is set up before the calls under test wherever a test counts log lines.
 */
#include "engine/Image.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PixelTestSupport.h"
#include "engine/BackgroundWork.h"
#include "engine/FileSystem.h"

namespace engine {
namespace {

using testing::LogCapture;
using testing::ScratchDir;

// --- PNG files made by hand ---------------------------------------------------------
// Pictures of every kind a studio's tool may write, built here byte by byte so
// the decoder is checked against what the format says, not against itself.

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // PNG stores its numbers with the most significant byte first: 256 becomes 0, 0, 1, 0.
    for (int shift : {24, 16, 8, 0}) out.push_back(std::uint8_t(v >> shift));
}

// Appends one chunk as length, type, data and CRC. The length counts the data alone, but the CRC
// covers type and data together, which is why the two are joined in body first. Exactly four
// characters are copied from type, so it must have at least that many.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBigEndian32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// Describes a picture by a function of its coordinates instead of a buffer, so that pixels can be
// asked for in whatever order an interlace pass visits them. samples has no default and must be
// set, since an empty std::function throws when called. It must return as many values as
// colourType has channels, each fitting in depth bits.
struct PngSpec {
    int width = 1, height = 1, depth = 8, colourType = 6;
    bool interlaced = false;
    /// Samples of pixel (x, y), one per channel of the colour type, at `depth` bits.
    std::function<std::vector<int>(int, int)> samples;
    /// Chunks between the header and the data (palette, transparency, gamma).
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> extra;
};

// Packs row y into one scanline, taking only the columns listed in xs. The list lets the same code
// serve a full row and the sparse rows of an interlace pass.
std::vector<std::uint8_t> rowBytes(const PngSpec& s, int y, const std::vector<int>& xs) {
    std::vector<std::uint8_t> row{0};  // filter: none
    unsigned acc = 0;
    int bits = 0;
    for (int x : xs)
        for (int v : s.samples(x, y)) {
            if (s.depth == 16) {
                row.push_back(std::uint8_t(v >> 8));
                row.push_back(std::uint8_t(v));
            } else if (s.depth == 8) {
                row.push_back(std::uint8_t(v));
            } else {
                // Samples of 1, 2 or 4 bits fill a byte from the top down. At depth 4 the samples
                // 3 and 6 give acc = 3, then 3 << 4 | 6 = 0x36, which is written once 8 bits are
                // in. These depths divide 8, so no sample straddles two bytes; a value wider than
                // depth would spill into its neighbour.
                acc = (acc << s.depth) | unsigned(v);
                bits += s.depth;
                if (bits == 8) {
                    row.push_back(std::uint8_t(acc));
                    acc = 0;
                    bits = 0;
                }
            }
        }
    // A row ends on a whole byte, so leftover bits move to the top and zeros fill the rest. Nine
    // 1-bit pixels leave one bit over, which is shifted up by 7 into a second byte.
    if (bits > 0) row.push_back(std::uint8_t(acc << (8 - bits)));
    return row;
}

// Builds a complete file. A nonzero declaredWidth or declaredHeight replaces the real size in the
// header only, while the rows still follow the spec, so a tiny file can claim a huge picture. Zero
// means the true size.
std::vector<std::uint8_t> makePng(const PngSpec& s, int declaredWidth = 0, int declaredHeight = 0) {
    std::vector<std::uint8_t> raw;
    const auto addRows = [&](int x0, int y0, int dx, int dy) {
        std::vector<int> xs;
        for (int x = x0; x < s.width; x += dx) xs.push_back(x);
        // A pass without columns must not leave even its filter bytes behind. A picture 4 pixels
        // wide has nothing in the pass that starts at x = 4.
        if (xs.empty()) return;
        for (int y = y0; y < s.height; y += dy) {
            const auto row = rowBytes(s, y, xs);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    };
    if (s.interlaced) {
        // The seven Adam7 passes as {x0, y0, dx, dy}. Each is stored like a smaller picture of its
        // own, and the decoder expects them in exactly this order.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) addRows(p[0], p[1], p[2], p[3]);
    } else {
        addRows(0, 0, 1, 1);
    }
    // compressBound gives the worst case, so compress has room whatever the rows hold. It writes
    // the real length into packedSize, and the buffer is then cut to that.
    std::vector<std::uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian32(header, std::uint32_t(declaredWidth ? declaredWidth : s.width));
    putBigEndian32(header, std::uint32_t(declaredHeight ? declaredHeight : s.height));
    // The two zeros are the compression and filter methods, for which PNG defines no other value;
    // the last byte is 1 for Adam7.
    header.insert(header.end(), {std::uint8_t(s.depth), std::uint8_t(s.colourType), 0, 0, std::uint8_t(s.interlaced)});
    putChunk(out, "IHDR", header);
    // A decoder needs the palette and transparency before the image data, and PLTE before tRNS, so
    // extra goes in ahead of IDAT and in its given order.
    for (const auto& [type, data] : s.extra) putChunk(out, type, data);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

// Scatters neighbouring seeds over the byte range by taking the top 8 bits of the wrapped product:
// seeds 0, 1 and 2 give 0, 158 and 60. A swapped pixel or channel is thus unlikely to match by
// chance.
std::uint8_t sampleByte(unsigned seed) { return std::uint8_t((seed * 2654435761u) >> 24); }

struct DecodeCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    PngSpec spec;
    /// The straight colour pixel (x, y) must decode to.
    std::function<Color4B(int, int)> expected;
};

// In each case expected repeats the formula of samples and carries it to 8-bit straight colour, so
// the two must be changed together.
std::vector<DecodeCase> decodeCases() {
    const auto grey = [](int v) { return Color4B{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255}; };
    const std::vector<std::uint8_t> palette = {10, 20, 30, 200, 100, 50, 0, 255, 0, 255, 255, 255};
    return {
        {"Grey1", {9, 5, 1, 0, false, [](int x, int y) { return std::vector<int>{(x + y) % 2}; }, {}},
         [&](int x, int y) { return grey((x + y) % 2 ? 255 : 0); }},
        {"Grey4WithTransparentKey",
         {7, 3, 4, 0, false, [](int x, int y) { return std::vector<int>{(x * 3 + y) % 16}; }, {{"tRNS", {0, 5}}}},
         [=](int x, int y) {
             // A 4-bit grey widens by 17, so 15 becomes 255. The tRNS chunk names grey 5 as
             // transparent: pixel (1, 2) has v = 1 * 3 + 2 = 5 and must come out as all zeros.
             const int v = (x * 3 + y) % 16;
             return v == 5 ? Color4B{0, 0, 0, 0} : grey(v * 17);
         }},
        {"GreyAlpha16KeepsTheHighByte",
         {4, 4, 16, 4, false, [](int x, int y) { return std::vector<int>{x * 0x4000 + 0xff, y * 0x3000 + 0x80ff}; }, {}},
         [](int x, int y) {
             // The low byte 0xff in the samples tells cutting from rounding: at x = 1 the grey is
             // 0x40ff and must give 0x40, where scaling with rounding would give 0x41. At y = 3
             // the alpha is 0x110ff; rowBytes keeps its low 16 bits and the cast here drops the
             // same carry, so both sides have 0x10.
             const auto v = std::uint8_t(x * 0x40);
             return Color4B{v, v, v, std::uint8_t(y * 0x30 + 0x80)};
         }},
        {"Palette2WithShortTransparency",
         {6, 2, 2, 3, false, [](int x, int y) { return std::vector<int>{(x + y) % 4}; },
          {{"PLTE", palette}, {"tRNS", {0, 128}}}},
         [=](int x, int y) {
             // Pixel (1, 0) has index 1, so it takes the second palette triple with the second
             // alpha: {200, 100, 50, 128}.
             const int i = (x + y) % 4;
             const std::uint8_t alpha[4] = {0, 128, 255, 255};  // entries past the table are opaque
             return Color4B{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], alpha[i]};
         }},
        {"Rgb16",
         {3, 3, 16, 2, false, [](int x, int y) { return std::vector<int>{x << 14, y << 14, 0xffff}; }, {}},
         [](int x, int y) { return Color4B{std::uint8_t(x << 6), std::uint8_t(y << 6), 255, 255}; }},
        {"RgbaEveryAlphaInterlaced",
         {17, 15, 8, 6, true,
          [](int x, int y) {
              // i runs row by row from 0 to 254, so no two pixels share an alpha and one that an
              // interlace pass puts in the wrong place shows up. The offsets 1000 and 2000 give
              // each colour channel its own sequence.
              const unsigned i = unsigned(y * 17 + x);
              return std::vector<int>{sampleByte(i), sampleByte(i + 1000), sampleByte(i + 2000), int(i % 256)};
          },
          {{"gAMA", {0, 1, 0x86, 0xa0}}}},  // a gamma note changes no pixel
         [](int x, int y) {
             const unsigned i = unsigned(y * 17 + x);
             return Color4B{sampleByte(i), sampleByte(i + 1000), sampleByte(i + 2000), std::uint8_t(i % 256)};
         }},
    };
}

class ImageDecodeKinds : public ::testing::TestWithParam<DecodeCase> {};

// The expected colours are straight while Image holds premultiplied ones, so each is packed before
// the comparison. The size is asserted first because pixel() gives 0 outside the picture, which
// would look like a wrong colour.
TEST_P(ImageDecodeKinds, GivesThePremultipliedPixelsTheFileDescribes) {
    const DecodeCase& c = GetParam();
    const auto bytes = makePng(c.spec);
    LogCapture log;
    const Image img = Image::fromPng(bytes, c.name);
    ASSERT_EQ(img.width(), c.spec.width);
    ASSERT_EQ(img.height(), c.spec.height);
    EXPECT_TRUE(log.lines().empty());
    for (int y = 0; y < c.spec.height; ++y)
        for (int x = 0; x < c.spec.width; ++x)
            ASSERT_EQ(img.pixel(x, y), packPremultiplied(c.expected(x, y))) << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageDecodeKinds, ::testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A small file that declares a huge picture must be refused from its header:
// one log line naming the file, no decoding, and quickly.
TEST(ImageFile, PictureBeyondTheLargestSideIsRefusedBeforeDecoding) {
    ScratchDir dir("image");
    const PngSpec tiny{4, 4, 8, 6, false, [](int, int) { return std::vector<int>{1, 2, 3, 255}; }, {}};
    // The limit applies to each side by itself: 4097 by 4 fails on the width and 4 by 4097 on the
    // height, though both hold few pixels. 4096 by 4 shows that the limit itself is still
    // accepted.
    const struct {
        int w, h;
        bool refused;
    } cases[] = {{16384, 16384, true}, {20000, 20000, true}, {4097, 4, true}, {4, 4097, true}, {4096, 4, false}};
    for (const auto& c : cases) {
        const std::string name = "bomb" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        // Rows for the declared width only where the picture is to be decoded.
        PngSpec spec = tiny;
        if (!c.refused) spec.width = c.w;
        const auto bytes = makePng(spec, c.w, c.h);
        // Even the accepted picture has only 4 * (1 + 4096 * 4) = 65540 bytes before compression,
        // so every file here is small for the size it may declare.
        ASSERT_LT(bytes.size(), 100'000u);
        {
            // The inner block ends the stream's life, so its buffer is on disk before fromFile
            // opens the file.
            std::ofstream out(dir.file(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // pngSize reports what the header declares without applying the limit; the refusal belongs
        // to fromFile and fromPng.
        ASSERT_EQ(Image::pngSize(bytes), (std::pair<int, int>{c.w, c.h}));
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        const Image img = Image::fromFile(dir.file(name));
        const auto took = std::chrono::steady_clock::now() - start;
        if (c.refused) {
            EXPECT_TRUE(img.empty()) << name;
            ASSERT_EQ(log.lines().size(), 1u) << name;
            EXPECT_NE(log.lines()[0].find(name), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find("4096"), std::string::npos) << log.lines()[0];
            // The image is empty whether it was refused before or after decoding, so the time
            // taken is what tells the two apart.
            EXPECT_LT(took, std::chrono::milliseconds(200)) << name << ": refused only after decoding?";
            // The same bytes from memory (an embedded texture) are refused alike.
            LogCapture memoryLog;
            EXPECT_TRUE(Image::fromPng(bytes, "embedded " + name).empty());
            EXPECT_EQ(memoryLog.countContaining("embedded " + name), 1u);
        } else {
            EXPECT_EQ(img.width(), c.w) << name;
            EXPECT_TRUE(log.lines().empty()) << name;
        }
    }
}

TEST(ImagePng, HeaderSizeNeedsASignatureAndAHeaderChunk) {
    const PngSpec spec{3, 2, 8, 6, false, [](int, int) { return std::vector<int>{0, 0, 0, 0}; }, {}};
    auto bytes = makePng(spec);
    EXPECT_EQ(Image::pngSize(bytes), (std::pair<int, int>{3, 2}));
    // The signature takes 8 bytes, the header chunk's length and type 8 more, then come width and
    // height. Twenty bytes stop right after the width, so there is no height to read.
    EXPECT_FALSE(Image::pngSize(std::span(bytes).first(20)));
    auto renamed = bytes;
    renamed[12] = 'X';  // not a header chunk
    EXPECT_FALSE(Image::pngSize(renamed));
    // makePng takes a declared width of 0 as "use the true one" and writes 3, so the four width
    // bytes from 16 on are cleared by hand.
    auto zeroWide = makePng(spec, 0, 2);
    zeroWide[16] = zeroWide[17] = zeroWide[18] = zeroWide[19] = 0;
    EXPECT_FALSE(Image::pngSize(zeroWide));
    EXPECT_TRUE(Image::fromPng(zeroWide).empty());
}

// An opaque picture is still written with its alpha channel (colour type 6),
// so that a saved render texture says what it is, whatever it shows.
TEST(ImagePng, WritesEightBitRgbaEvenWhenOpaque) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"opaque", {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}},
        {"translucent", {packPremultiplied({255, 0, 0, 128}), 0u, 0xff000000u, 0xffffffffu}},
    };
    for (const auto& c : cases) {
        const auto png = Image::encodePng(c.pixels.data(), 2, 2);
        ASSERT_TRUE(png) << c.name;
        // Guards the two fixed offsets below: 16 bytes of signature, chunk length and type, then 8
        // bytes of size, put the bit depth at 24 and the colour type at 25.
        ASSERT_GT(png->size(), 26u);
        EXPECT_EQ((*png)[24], 8) << c.name << ": bit depth";
        EXPECT_EQ((*png)[25], 6) << c.name << ": colour type";
        EXPECT_EQ(Image::fromPng(*png).pixels(), c.pixels) << c.name;
    }
}

// Every alpha level with a few colour mixes: straight -> premultiplied ->
// straight must give back what premultiplied alpha can hold.
TEST(ImagePixels, PremultiplyRoundTripsWithinOneStepOfAlpha) {
    for (int a = 0; a <= 255; ++a) {
        for (const Color4B base : {Color4B{255, 128, 0, 0}, Color4B{13, 200, 77, 0}, Color4B{255, 255, 255, 0}}) {
            const Color4B in{base.r, base.g, base.b, std::uint8_t(a)};
            const std::uint32_t p = packPremultiplied(in);
            ASSERT_EQ(p >> 24, unsigned(a));
            // Alpha sits in the top byte, with red, green and blue at shifts 16, 8 and 0. A
            // premultiplied colour can reach its alpha but not pass it.
            for (int shift : {16, 8, 0}) ASSERT_LE((p >> shift) & 0xffu, unsigned(a)) << "colour above alpha";
            const Color4B out = unpackPremultiplied(p);
            if (a == 0) {
                // With alpha 0 the colour is lost and cannot be compared with the input, so
                // unpacking must give plain zeros.
                EXPECT_EQ(out, (Color4B{0, 0, 0, 0}));
                continue;
            }
            // One premultiplied step is worth 255/a straight steps.
            const int tol = 255 / a + 1;
            // The tolerance shrinks as alpha grows: 256 at alpha 1, where any colour passes, 6 at
            // alpha 51, and 2 from alpha 128 up.
            EXPECT_NEAR(out.r, in.r, tol) << "alpha " << a;
            EXPECT_NEAR(out.g, in.g, tol) << "alpha " << a;
            EXPECT_NEAR(out.b, in.b, tol) << "alpha " << a;
        }
    }
}

TEST(ImagePixels, PackKnownValues) {
    EXPECT_EQ(packPremultiplied({255, 0, 0, 255}), 0xffff0000u);
    // White at half alpha has 255 * 128 / 255 = 128 = 0x80 in each colour, the same as its alpha
    // byte.
    EXPECT_EQ(packPremultiplied({255, 255, 255, 128}), 0x80808080u);
    EXPECT_EQ(packPremultiplied({200, 100, 50, 0}), 0u);
}

// A picture using every alpha level, with colour, survives PNG and back
// exactly: the premultiplied values are what a saved render texture must keep.
// The opaque rows (every value of each channel) take the encoder's shortcut
// past the division.
TEST(ImagePng, EncodeDecodeKeepsEveryPremultipliedPixel) {
    constexpr int kW = 256, kH = 5;
    std::vector<std::uint32_t> px(kW * kH);
    for (int x = 0; x < kW; ++x) {
        px[x] = packPremultiplied({255, 128, 7, std::uint8_t(x)});
        px[kW + x] = packPremultiplied({std::uint8_t(x), std::uint8_t(255 - x), 90, 200});
        px[2 * kW + x] = packPremultiplied({0, 0, 255, std::uint8_t(255 - x)});
        px[3 * kW + x] = packPremultiplied({std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x * 7), 255});
        // Alpha alternates between 254 and 255, so translucent and opaque pixels stand side by
        // side and the encoder has to change its path at each one.
        px[4 * kW + x] = packPremultiplied({std::uint8_t(x * 3), std::uint8_t(x), 0, std::uint8_t(x % 2 ? 255 : 254)});
    }
    const auto png = Image::encodePng(px.data(), kW, kH);
    ASSERT_TRUE(png);
    const Image back = Image::fromPng(*png);
    ASSERT_EQ(back.width(), kW);
    ASSERT_EQ(back.height(), kH);
    // No tolerance here: straight colours in the file may be rounded, but premultiplying them
    // again must give the very same words.
    EXPECT_EQ(back.pixels(), px);
}

// The encoder packs a picture in bands of rows, side by side on the workers,
// or a few rows at a time between frames where there are none: across band
// edges every pixel reads back exactly, and the file's bytes do not depend
// on whether workers helped or how the rows were cut.
TEST(ImagePng, PicturesOfSeveralBandsReadBackExactlyHoweverTheyArePacked) {
    constexpr int kW = 37;
    for (const int h : {1, 255, 256, 257, 700}) {
        std::vector<std::uint32_t> px(std::size_t(kW) * std::size_t(h));
        std::uint32_t state = 12345u;
        for (std::size_t i = 0; i < px.size(); ++i) {
            // The seed is fixed and unsigned arithmetic wraps, so each run builds the same picture
            // and a failure can be repeated.
            state = state * 1664525u + 1013904223u;
            // Long flat runs, as in our art, broken by noise and every alpha.
            const bool noise = (i / 97) % 3 == 0;
            // The first 97 of every 291 pixels get a varying alpha and the other 194 are opaque.
            // Neither length is a multiple of the width 37, so the stretches begin at shifting
            // columns.
            const std::uint8_t a = noise ? std::uint8_t(state >> 24) : 255;
            px[i] = packPremultiplied(
                {std::uint8_t(noise ? state >> 8 : i / 500), std::uint8_t(state >> 16), std::uint8_t(i % 7), a});
        }
        const auto withWorkers = Image::encodePng(px.data(), kW, h);
        BackgroundWork::setEnabled(false);
        const auto alone = Image::encodePng(px.data(), kW, h);
        // Workers are switched back on before the assertion, because a failing ASSERT leaves the
        // test at once and would keep them off for the tests that follow.
        BackgroundWork::setEnabled(true);
        ASSERT_TRUE(withWorkers && alone) << h;
        EXPECT_EQ(*withWorkers, *alone) << h << " rows";
        for (const int rows : {1, 16, 300}) {
            // Drives the encoder by hand: step is repeated until it returns true, and then finish
            // is asked for the file. With 300 rows a step, the pictures of up to 257 rows are
            // offered more than they have.
            const auto encoding = PngEncoding::start(px.data(), kW, h, 0, false);
            ASSERT_TRUE(encoding);
            while (!encoding->step(rows)) {
            }
            EXPECT_EQ(encoding->finish(), withWorkers) << h << " rows packed " << rows << " at a time";
        }
        const Image back = Image::fromPng(*withWorkers);
        ASSERT_EQ(back.height(), h);
        EXPECT_EQ(back.pixels(), px) << h << " rows";
    }
}

TEST(ImagePng, EncodeHonoursStride) {
    // 2x2 picture inside rows of 5 pixels; the padding must not leak in.
    std::vector<std::uint32_t> px(5 * 2, 0xff00ff00u);
    // With a stride of 5 the rows start at index 0 and 5, so the picture is at 0, 1, 5 and 6; the
    // other six pixels stay green and must not turn up in the result.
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
    // Byte 20 is the top byte of the height, so this turns a height of 1 into 0x5a000001 and
    // leaves the chunk's CRC no longer matching.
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
        LogCapture log;
        // The label is passed as the picture's name, so the log line can be found by it; a fresh
        // capture per case keeps the counts apart.
        const Image img = Image::fromPng(c.bytes, c.what);
        EXPECT_TRUE(img.empty()) << c.what;
        EXPECT_EQ(log.countContaining(c.what), 1u) << c.what;
    }
}

TEST(ImagePng, EncodeRejectsInconsistentBuffers) {
    // Four pixels are enough for 2 by 2, so the last call can be refused only for its stride.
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
    // Six failed reads, but one line per path: a picture asked for again and again must not fill
    // the log.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Image::fromFile(dir.file("nothing-here.png")).empty());
        EXPECT_TRUE(Image::fromFile(dir.file("junk.png")).empty());
    }
    EXPECT_EQ(log.countContaining("nothing-here.png"), 1u);
    EXPECT_EQ(log.countContaining("junk.png"), 1u);
}

TEST(ImageFile, SaveWritesAPngThatReadsBackAndLeavesNoTemporaries) {
    ScratchDir dir("image");
    const Image img(2, 1, {packPremultiplied({10, 20, 30, 40}), packPremultiplied({255, 255, 255, 255})});
    ASSERT_TRUE(img.savePng(dir.file("out.png")));
    const Image back = Image::fromFile(dir.file("out.png"));
    EXPECT_EQ(back.pixels(), img.pixels());
    std::size_t files = 0;
    // Counting every entry in the folder finds a leftover temporary file whatever its name.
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
    // A plain file cannot have anything below it, so this save fails whatever rights the user
    // running the tests has.
    EXPECT_FALSE(img.savePng(dir.file("plain-file") + "/below-a-file.png"));
    EXPECT_FALSE(Image().savePng(dir.file("empty.png")));
    // An empty image must be refused without leaving an empty file at the target.
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
    EXPECT_GE(log.lines().size(), 2u);
}

TEST(ImageValue, MismatchedBufferMakesAnEmptyImage) {
    // 2 by 2 needs four pixels and gets three.
    EXPECT_TRUE(Image(2, 2, std::vector<std::uint32_t>(3)).empty());
    EXPECT_TRUE(Image(-1, 2, {}).empty());
    const Image img(2, 1, {1u, 2u});
    EXPECT_EQ(img.pixel(1, 0), 2u);
    // Without a range check (2, 0) would read index 2 and (0, -1) index -2, both outside the
    // two-pixel buffer.
    EXPECT_EQ(img.pixel(2, 0), 0u);
    EXPECT_EQ(img.pixel(0, -1), 0u);
}

}  // namespace
}  // namespace engine
