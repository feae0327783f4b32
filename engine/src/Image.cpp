#include "engine/Image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/BackgroundWork.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace engine {

// --- constants ----------------------------------------------------------------

namespace {
/// Largest side we write, in pixels: render targets and frames are never
/// near it, so anything bigger is a caller's mistake.
constexpr int kMaxEncodeSide = 16384;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
/// Where the header chunk's width sits: signature, chunk length, chunk type.
constexpr std::size_t kIhdrWidthOffset = 16;
/// zlib level for written pictures: 3 packs our flat-coloured art nearly as
/// tight as the default 6 at under half the time, which the share feels.
constexpr int kWriteCompressionLevel = 3;
/// Row filter of written pictures: every row against the one above (PNG's
/// filter type 2; above the first row count zeros). Trying all five on each
/// row, as libpng chooses, took twice the time of the whole rest of the
/// encoding on the tour's frames, for files within 1% of this size.
constexpr std::uint8_t kWriteRowFilter = 2;
/// Rows per band of a written picture: a 768 x 1024 frame is four bands,
/// packed side by side by the workers and the thread that asked. The bands
/// follow from the height alone, so the bytes are the same on one thread as
/// on four.
constexpr int kWriteBandRows = 256;
/// deflate's window: each band is primed with this much of the data before it.
constexpr int kDeflateWindowBits = 15;
constexpr std::size_t kDeflateWindow = std::size_t(1) << kDeflateWindowBits;
/// The zlib stream's header for a 32 KB window at levels 2 to 5 (its check
/// bits make the pair a multiple of 31).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x5e};

// --- types ----------------------------------------------------------------------

struct ReadCursor {
    // A view, not a copy: the bytes must stay alive until cairo has finished reading.
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

// --- internal functions ---------------------------------------------------------

std::uint32_t readBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

/// alpha * colour / 255, rounded to nearest, the same rounding as the
/// decoder this one replaced, so every picture keeps its exact pixels.
inline std::uint32_t multiplyAlpha(std::uint32_t alpha, std::uint32_t colour) {
    const std::uint32_t t = alpha * colour + 0x80u;
    return (t + (t >> 8)) >> 8;
}

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->bytes.size() - cursor->offset < length) png_error(png, "read past the end of the data");
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
}

// libpng reports through these; we log nothing from inside the decoder (the
// caller logs one line naming the file) and leave by longjmp.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

/// Premultiplies one row in place, from the B, G, R, A bytes that
/// png_set_bgr and the filler leave to 0xAARRGGBB words (read byte by byte,
/// so it holds whatever the machine's byte order).
void premultiplyRow(std::uint32_t* row, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(row + i);
        const std::uint32_t a = b[3];
        if (a == 0) {
            row[i] = 0;
        } else if (a == 255) {
            row[i] = 0xff000000u | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[1]) << 8) | b[0];
        } else {
            row[i] = (a << 24) | (multiplyAlpha(a, b[2]) << 16) | (multiplyAlpha(a, b[1]) << 8) | multiplyAlpha(a, b[0]);
        }
    }
}

struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

/// The libpng part of decoding, kept apart from anything with a destructor
/// because errors leave it by longjmp. Fills `pixels` (already sized to
/// width * height) and returns true on success.
bool decodeInto(DecodeState& s, ReadCursor& cursor, std::uint32_t* pixels, int width, int height) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &cursor, readFromMemory);
    png_set_user_limits(s.png, Image::kMaxPictureSide, Image::kMaxPictureSide);
    png_read_info(s.png, s.info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    if (int(w) != width || int(h) != height) return false;

    // Everything becomes 8-bit B, G, R, A: palettes and low-depth grey
    // expanded, a transparent colour key made into alpha, 16 bits cut to 8,
    // grey spread to three channels, opaque pictures given an opaque filler.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (depth == 16) png_set_strip_16(s.png);
    if (depth < 8) png_set_packing(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    png_set_bgr(s.png);
    png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_bit_depth(s.png, s.info) != 8 || png_get_rowbytes(s.png, s.info) != std::size_t(width) * 4u) return false;

    auto* bytes = reinterpret_cast<png_bytep>(pixels);
    const std::size_t rowBytes = std::size_t(width) * 4u;
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (int y = 0; y < height; ++y) {
            png_read_row(s.png, bytes + std::size_t(y) * rowBytes, nullptr);
            // Premultiplied while the row is still in the cache, once its
            // last pass has filled it.
            if (last) premultiplyRow(pixels + std::size_t(y) * std::size_t(width), std::size_t(width));
        }
    }
    png_read_end(s.png, nullptr);
    return true;
}

enum class DecodeResult { Ok, NotPng, TooLarge };

/// Decodes without logging; `out` stays empty on any failure.
DecodeResult decodePng(std::span<const std::uint8_t> bytes, Image& out, Size* declared = nullptr) {
    const auto size = Image::pngSize(bytes);
    if (!size) return DecodeResult::NotPng;
    if (declared) *declared = Size{float(size->first), float(size->second)};
    if (size->first > Image::kMaxPictureSide || size->second > Image::kMaxPictureSide) return DecodeResult::TooLarge;

    const int w = size->first, h = size->second;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    DecodeState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    bool ok = false;
    if (s.png && s.info) {
        ReadCursor cursor{bytes, 0};
        ok = decodeInto(s, cursor, pixels.data(), w, h);
    }
    png_destroy_read_struct(s.png ? &s.png : nullptr, s.info ? &s.info : nullptr, nullptr);
    if (!ok) return DecodeResult::NotPng;
    out = Image(w, h, std::move(pixels));
    return DecodeResult::Ok;
}

/// One row of premultiplied ARGB32 words to the R, G, B, A bytes PNG keeps,
/// exactly as unpackPremultiplied gives them. Opaque pixels, most of any
/// frame we save, come out as they are, without the three divisions.
void unpackRow(const std::uint32_t* src, std::uint8_t* d, int width) {
    for (int x = 0; x < width; ++x, d += 4) {
        const std::uint32_t p = src[x];
        if (p >> 24 == 0xffu) {
            d[0] = std::uint8_t(p >> 16);
            d[1] = std::uint8_t(p >> 8);
            d[2] = std::uint8_t(p);
            d[3] = 0xffu;
        } else {
            const Color4B c = unpackPremultiplied(p);
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = c.a;
        }
    }
}

/// One band of a picture being written: rows [firstRow, endRow) filtered
/// and deflated on their own, primed with the 32 KB of filtered data before
/// them, so that bands can be packed side by side and still join into one
/// zlib stream (each but the last ends on a byte with a sync flush).
struct EncodeBand {
    int firstRow = 0;
    int endRow = 0;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    bool ok = false;
};

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

/// A chunk: length, type, data, and the checksum of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
    putBigEndian32(out, std::uint32_t(data.size()));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian32(out, std::uint32_t(crc32(crc32(0L, Z_NULL, 0), out.data() + at, uInt(4 + data.size()))));
}

/// Filters and deflates one band, a few rows at a time or all at once:
/// deflate is fed the rows as they are filtered, without a flush until the
/// band's last row, which gives the same bytes however the rows are cut.
class BandPacker {
public:
    BandPacker(const std::uint32_t* pixels, int width, int stridePixels, bool lastBand, EncodeBand& band)
        : m_pixels(pixels),
          m_width(width),
          m_stridePixels(stridePixels),
          m_lastBand(lastBand),
          m_band(band),
          m_rowBytes(std::size_t(width) * 4u),
          m_above(m_rowBytes, 0),
          m_current(m_rowBytes),
          m_row(band.firstRow) {
        band.adler = adler32(0L, Z_NULL, 0);
        band.filteredBytes = 0;
        band.ok = false;
        if (deflateInit2(&m_z, kWriteCompressionLevel, Z_DEFLATED, -kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            m_done = true;
            return;
        }
        m_open = true;
        // The band's dictionary: the rows before it that the window covers,
        // filtered again exactly as the band before filtered them.
        const std::size_t filteredRow = m_rowBytes + 1u;
        const int primeRows =
            band.firstRow == 0 ? 0 : std::min(band.firstRow, int((kDeflateWindow + filteredRow - 1) / filteredRow));
        const int from = band.firstRow - primeRows;
        if (from > 0) unpackRow(rowPixels(from - 1), m_above.data(), width);
        std::vector<std::uint8_t> prime(std::size_t(primeRows) * filteredRow);
        for (int y = from; y < band.firstRow; ++y) filterRow(y, prime.data() + std::size_t(y - from) * filteredRow);
        const std::size_t dictionary = std::min(prime.size(), kDeflateWindow);
        if (dictionary > 0 && deflateSetDictionary(&m_z, prime.data() + prime.size() - dictionary, uInt(dictionary)) !=
                                  Z_OK) {
            m_done = true;
            return;
        }
        const auto bandBytes = uLong(std::size_t(band.endRow - band.firstRow) * filteredRow);
        band.deflated.resize(deflateBound(&m_z, bandBytes) + 64u);
        m_z.next_out = band.deflated.data();
        m_z.avail_out = uInt(band.deflated.size());
    }
    ~BandPacker() {
        if (m_open) deflateEnd(&m_z);
    }
    BandPacker(const BandPacker&) = delete;
    BandPacker& operator=(const BandPacker&) = delete;

    /// Rows of the band not packed yet.
    [[nodiscard]] int rowsLeft() const { return m_done ? 0 : m_band.endRow - m_row; }

    /// Packs up to `rows` more rows (at least one); true once the band is
    /// done, packed (its `ok` set) or failed.
    bool step(int rows) {
        if (m_done) return true;
        const int left = m_band.endRow - m_row;
        const int count = std::clamp(rows, 1, left);
        const std::size_t filteredRow = m_rowBytes + 1u;
        m_chunk.resize(std::size_t(count) * filteredRow);
        for (int i = 0; i < count; ++i) filterRow(m_row + i, m_chunk.data() + std::size_t(i) * filteredRow);
        m_row += count;
        m_band.adler = adler32(m_band.adler, m_chunk.data(), uInt(m_chunk.size()));
        m_band.filteredBytes += m_chunk.size();

        const bool bandEnds = m_row == m_band.endRow;
        const int flush = !bandEnds ? Z_NO_FLUSH : m_lastBand ? Z_FINISH : Z_SYNC_FLUSH;
        m_z.next_in = m_chunk.data();
        m_z.avail_in = uInt(m_chunk.size());
        const int result = deflate(&m_z, flush);
        const bool ok = (flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK) && m_z.avail_in == 0;
        if (ok && !bandEnds) return false;
        // Cut to what deflate wrote. An erase, not resize(): resize's growing
        // branch is never taken here, yet GCC 12 at -O1 warns about its fill.
        const std::size_t produced = m_band.deflated.size() - std::min<std::size_t>(m_z.avail_out, m_band.deflated.size());
        m_band.deflated.erase(m_band.deflated.begin() + std::ptrdiff_t(produced), m_band.deflated.end());
        m_band.ok = ok;
        m_done = true;
        return true;
    }

private:
    const std::uint32_t* rowPixels(int y) const { return m_pixels + std::size_t(y) * std::size_t(m_stridePixels); }

    /// Filtered row `y` (its filter byte first) into `out`; m_above holds
    /// row y - 1 unpacked (zeros above the first row) and then row y.
    void filterRow(int y, std::uint8_t* out) {
        unpackRow(rowPixels(y), m_current.data(), m_width);
        out[0] = kWriteRowFilter;
        for (std::size_t i = 0; i < m_rowBytes; ++i) out[1 + i] = std::uint8_t(m_current[i] - m_above[i]);
        std::swap(m_above, m_current);
    }

    const std::uint32_t* m_pixels;
    const int m_width;
    const int m_stridePixels;
    const bool m_lastBand;
    EncodeBand& m_band;
    const std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_above, m_current, m_chunk;
    int m_row;
    z_stream m_z{};
    bool m_open = false;
    bool m_done = false;
};

}  // namespace

/// A picture being written, shared by the thread that asked and any thread
/// that helps: whoever is free takes the next band. The one who asked takes
/// every band nobody has started, so it never waits for a job still queued.
/// Without helpers, one thread may instead pack it a few rows at a time
/// (step()), the band it is on kept in `stepping`.
struct PngEncoding::Job {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stridePixels = 0;
    std::vector<EncodeBand> bands;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t finished = 0;
    std::unique_ptr<BandPacker> stepping;

    std::unique_ptr<BandPacker> packer(std::size_t i) {
        return std::make_unique<BandPacker>(pixels, width, stridePixels, i + 1 == bands.size(), bands[i]);
    }

    void bandFinished() {
        std::lock_guard lock(mutex);
        ++finished;
        if (finished == bands.size()) allDone.notify_all();
    }

    /// Packs bands until none is left to start.
    void work() {
        for (std::size_t i; (i = next.fetch_add(1)) < bands.size();) {
            packer(i)->step(std::numeric_limits<int>::max());
            bandFinished();
        }
    }

    /// Up to `rows` rows, from the band being stepped through on into the
    /// next ones; true once every band is packed.
    bool step(int rows) {
        // A step goes on into the next band: the caller counts rows, and a
        // band's end is no place for its count to fall short.
        for (int left = std::max(rows, 1); left > 0;) {
            if (!stepping) {
                const std::size_t i = next.fetch_add(1);
                if (i >= bands.size()) break;
                stepping = packer(i);
            }
            const int inBand = stepping->rowsLeft();
            if (!stepping->step(left)) break;
            stepping.reset();
            bandFinished();
            left -= inBand;
        }
        std::lock_guard lock(mutex);
        return finished == bands.size();
    }

    /// The rest of the band being stepped through, if any.
    void finishStepping() {
        if (!stepping) return;
        stepping->step(std::numeric_limits<int>::max());
        stepping.reset();
        bandFinished();
    }
};

// --- public functions -------------------------------------------------------------

std::uint32_t packPremultiplied(Color4B c) {
    // Adding 127 rounds to the nearest value instead of down: 200 at alpha 128 gives (25600 + 127)
    // / 255 = 100.
    const auto mul = [a = unsigned(c.a)](unsigned v) { return (v * a + 127u) / 255u; };
    return (unsigned(c.a) << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

Color4B unpackPremultiplied(std::uint32_t argb) {
    const unsigned a = argb >> 24;
    // At alpha 0 the colour was lost in premultiplying, and dividing by it is impossible.
    if (a == 0) return {0, 0, 0, 0};
    // Rounding makes the way back inexact: 100 at alpha 128 gives (25500 + 64) / 128 = 199, not
    // 200. The clamp covers a channel larger than its alpha: 200 at alpha 100 would be 510 and
    // wrap in the cast.
    const auto div = [a](unsigned v) { return static_cast<std::uint8_t>(std::min(255u, (v * 255u + a / 2) / a)); };
    return {div((argb >> 16) & 0xffu), div((argb >> 8) & 0xffu), div(argb & 0xffu), static_cast<std::uint8_t>(a)};
}

Image::Image(int width, int height, std::vector<std::uint32_t> pixels) {
    // Size and pixel count must agree, or the image stays empty. pixel() relies on this to index
    // without a further check.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
}

std::optional<std::pair<int, int>> Image::pngSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kIhdrWidthOffset + 8 ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        return std::nullopt;
    // The header chunk always comes first, 13 bytes long.
    if (readBigEndian32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const std::uint32_t w = readBigEndian32(bytes.data() + kIhdrWidthOffset);
    const std::uint32_t h = readBigEndian32(bytes.data() + kIhdrWidthOffset + 4);
    // The format caps both sides at 2^31 - 1; zero is not a picture.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
    return std::pair<int, int>{int(w), int(h)};
}

bool Image::pngLooksWhole(std::span<const std::uint8_t> bytes) {
    const auto size = pngSize(bytes);
    if (!size || size->first > kMaxPictureSide || size->second > kMaxPictureSide) return false;
    // Every chunk inside the data with its checksum right, image data
    // present, and the end chunk last: what a truncated or damaged file
    // fails without a byte of it being inflated.
    std::size_t at = sizeof(kPngSignature);
    bool sawData = false;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = readBigEndian32(bytes.data() + at);
        if (length > 0x7fffffffu || bytes.size() - at - 12 < length) return false;
        const std::uint8_t* type = bytes.data() + at + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, uInt(length + 4));
        if (crc != readBigEndian32(type + 4 + length)) return false;
        if (std::memcmp(type, "IDAT", 4) == 0) sawData = true;
        if (std::memcmp(type, "IEND", 4) == 0) return sawData;
        at += 12 + std::size_t(length);
    }
    return false;
}

std::optional<std::pair<int, int>> Image::pngEnds(std::span<const std::uint8_t> head,
                                                  std::span<const std::uint8_t> tail) {
    static constexpr std::uint8_t kEndChunk[kPngTailBytes] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (head.size() < kPngHeadBytes || tail.size() != kPngTailBytes) return std::nullopt;
    const auto size = pngSize(head);
    if (!size || size->first > kMaxPictureSide || size->second > kMaxPictureSide) return std::nullopt;
    // The header chunk's checksum covers its type and its 13 bytes of data.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), head.data() + 12, 17);
    if (crc != readBigEndian32(head.data() + 29)) return std::nullopt;
    if (!std::equal(std::begin(kEndChunk), std::end(kEndChunk), tail.begin())) return std::nullopt;
    return size;
}

Image Image::fromPng(std::span<const std::uint8_t> bytes, const std::string& what) {
    Image image;
    Size declared;
    switch (decodePng(bytes, image, &declared)) {
        case DecodeResult::Ok: break;
        case DecodeResult::TooLarge:
            log("Image: %s declares %.0f x %.0f pixels, beyond %d x %d; not decoded", what.c_str(), double(declared.width),
                double(declared.height), kMaxPictureSide, kMaxPictureSide);
            break;
        case DecodeResult::NotPng:
            log("Image: cannot decode %s as PNG (%zu bytes)", what.c_str(), bytes.size());
            break;
    }
    return image;
}

Image Image::fromPngQuietly(std::span<const std::uint8_t> bytes) {
    Image image;
    decodePng(bytes, image);
    return image;
}

Image Image::fromFile(const std::string& nameOrPath) {
    if (nameOrPath.empty()) {
        logOnce("Image:", "Image: empty picture file name");
        return {};
    }
    const auto bytes = FileSystem::readAsset(nameOrPath);
    if (!bytes) {
        logOnce("Image:" + nameOrPath, "Image: cannot read picture \"" + nameOrPath + "\"");
        return {};
    }
    Image image;
    Size declared;
    switch (decodePng(*bytes, image, &declared)) {
        case DecodeResult::Ok: break;
        case DecodeResult::TooLarge:
            logOnce("Image:" + nameOrPath, "Image: picture \"" + nameOrPath + "\" declares " +
                                               std::to_string(int(declared.width)) + " x " +
                                               std::to_string(int(declared.height)) + " pixels, beyond " +
                                               std::to_string(kMaxPictureSide) + " x " +
                                               std::to_string(kMaxPictureSide) + "; not decoded");
            break;
        case DecodeResult::NotPng:
            logOnce("Image:" + nameOrPath, "Image: picture \"" + nameOrPath + "\" is not a valid PNG");
            break;
    }
    return image;
}

std::optional<std::vector<std::uint8_t>> Image::encodePng(const std::uint32_t* pixels, int width, int height,
                                                          int stridePixels) {
    const auto encoding = PngEncoding::start(pixels, width, height, stridePixels, true);
    if (!encoding) return std::nullopt;
    return encoding->finish();
}

std::optional<PngEncoding> PngEncoding::start(const std::uint32_t* pixels, int width, int height, int stridePixels,
                                              bool shareWithWorkers) {
    if (!pixels || width <= 0 || height <= 0 || width > kMaxEncodeSide || height > kMaxEncodeSide) return std::nullopt;
    if (stridePixels == 0) stridePixels = width;
    if (stridePixels < width) return std::nullopt;

    auto job = std::make_shared<Job>();
    job->pixels = pixels;
    job->width = width;
    job->height = height;
    job->stridePixels = stridePixels;
    for (int y = 0; y < height; y += kWriteBandRows)
        job->bands.push_back(EncodeBand{y, std::min(height, y + kWriteBandRows), {}, 1, 0, false});
    // Helpers that come late find nothing left and never touch the pixels;
    // the job itself stays alive until the last of them has looked.
    if (shareWithWorkers)
        for (std::size_t i = 1; i < job->bands.size(); ++i)
            if (!BackgroundWork::post([job] { job->work(); })) break;
    return PngEncoding(std::move(job));
}

void PngEncoding::help() const { m_job->work(); }

bool PngEncoding::step(int rows) const { return m_job->step(rows); }

std::optional<std::vector<std::uint8_t>> PngEncoding::finish() const {
    Job& job = *m_job;
    job.finishStepping();
    job.work();
    {
        std::unique_lock lock(job.mutex);
        job.allDone.wait(lock, [&] { return job.finished == job.bands.size(); });
    }

    std::vector<std::uint8_t> stream(std::begin(kZlibHeader), std::end(kZlibHeader));
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const EncodeBand& band : job.bands) {
        if (!band.ok) return std::nullopt;
        stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
        adler = adler32_combine(adler, band.adler, z_off_t(band.filteredBytes));
    }
    putBigEndian32(stream, std::uint32_t(adler));

    // Always colour type 6: a saved picture keeps its alpha channel even
    // when every pixel happens to be opaque.
    std::vector<std::uint8_t> header;
    putBigEndian32(header, std::uint32_t(job.width));
    putBigEndian32(header, std::uint32_t(job.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth, RGBA, deflate, filters, no interlace
    std::vector<std::uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
    out.reserve(stream.size() + 64u);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", stream);
    putChunk(out, "IEND", {});
    return out;
}

bool Image::savePng(const std::string& path, const std::uint32_t* pixels, int width, int height, int stridePixels) {
    // Encoding ends before the file system is involved, so a picture that cannot be encoded leaves
    // an existing file untouched.
    const auto bytes = encodePng(pixels, width, height, stridePixels);
    if (!bytes) {
        log("Image: cannot encode a %dx%d picture for \"%s\"", width, height, path.c_str());
        return false;
    }
    if (!FileSystem::writeFileAtomic(path, *bytes)) {
        log("Image: cannot write \"%s\"", path.c_str());
        return false;
    }
    return true;
}

bool Image::savePng(const std::string& path) const {
    if (empty()) {
        log("Image: nothing to save to \"%s\" (empty image)", path.c_str());
        return false;
    }
    return savePng(path, m_pixels.data(), m_width, m_height, m_width);
}

std::vector<std::uint32_t> Image::releasePixels() {
    // The size is cleared along with the pixels, so the image is empty afterwards and pixel()
    // cannot index the vector that was moved out.
    m_width = m_height = 0;
    return std::exchange(m_pixels, {});
}

std::uint32_t Image::pixel(int x, int y) const {
    // Outside the picture the answer is 0, transparent black, which looks the same as a
    // transparent pixel inside it.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

}  // namespace engine
