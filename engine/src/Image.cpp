/*
 * Converts between PNG data and packed rows of premultiplied 32-bit ARGB pixels, using cairo for
 * the PNG work. Loading goes from a file or memory through one silent decoder, and the public
 * entry points decide how a failure is logged. Saving encodes the whole picture in memory first
 * and then passes the bytes to the file system. Failures come back as an empty image, nullopt or
 * false, so callers must test the result.
 */
#include "engine/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace engine {

// --- constants ----------------------------------------------------------------

namespace {
/// Largest side we accept from a PNG, in pixels: bigger is a corrupt or
/// hostile file, not a picture of ours.
constexpr int kMaxDecodeSide = 16384;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// --- internal functions ---------------------------------------------------------

struct ReadCursor {
    // A view, not a copy: the bytes must stay alive until cairo has finished reading.
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

cairo_status_t readFromMemory(void* closure, unsigned char* data, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    // `offset` never passes the size, so the subtraction cannot wrap. With 10 bytes, offset 8 and
    // length 4, only 2 remain and the read fails as a whole instead of delivering a part.
    if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeToMemory(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    // cairo hands over the PNG in several pieces, so each one is appended.
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

/// Decodes without logging; empty on any failure.
Image decodePng(std::span<const std::uint8_t> bytes) {
    // The length test must come first, because std::equal reads eight bytes from the input without
    // checking its end.
    if (bytes.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        return {};
    ReadCursor cursor{bytes, 0};
    // cairo returns a surface object even on failure, so the status tells the outcome and the
    // destroy below runs on both paths.
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromMemory, &cursor);
    Image result;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // cairo requires a flush before its pixel memory is read directly.
        cairo_surface_flush(surface);
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        const unsigned char* src = cairo_image_surface_get_data(surface);
        if (src && w > 0 && h > 0 && w <= kMaxDecodeSide && h <= kMaxDecodeSide) {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) {
                // The stride is in bytes and chosen by cairo, so the source row is found through
                // it, while destination rows are packed at exactly w pixels.
                const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
                std::uint32_t* dst = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                // cairo's ARGB32 is premultiplied and in native byte order, the same layout as our
                // pixels, so a row can be copied unchanged.
                if (format == CAIRO_FORMAT_ARGB32) {
                    std::memcpy(dst, row, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
                } else {
                    // RGB24 (no alpha in the file): the top byte is undefined, make it opaque.
                    for (int x = 0; x < w; ++x) dst[x] = row[x] | 0xff000000u;
                }
            }
            // Another format would not have this pixel layout, so the copied data is dropped and
            // the result stays empty.
            if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) result = Image(w, h, std::move(pixels));
        }
    }
    cairo_surface_destroy(surface);
    return result;
}
}  // namespace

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

Image Image::fromPng(std::span<const std::uint8_t> bytes, const std::string& what) {
    Image image = decodePng(bytes);
    if (image.empty()) log("Image: cannot decode %s as PNG (%zu bytes)", what.c_str(), bytes.size());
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
    // Uses the silent decoder rather than fromPng, so a bad file is reported under its name and
    // not twice.
    Image image = decodePng(*bytes);
    if (image.empty()) logOnce("Image:" + nameOrPath, "Image: picture \"" + nameOrPath + "\" is not a valid PNG");
    return image;
}

std::optional<std::vector<std::uint8_t>> Image::encodePng(const std::uint32_t* pixels, int width, int height,
                                                          int stridePixels) {
    if (!pixels || width <= 0 || height <= 0 || width > kMaxDecodeSide || height > kMaxDecodeSide) return std::nullopt;
    // Zero stands for tightly packed rows.
    if (stridePixels == 0) stridePixels = width;
    if (stridePixels < width) return std::nullopt;
    // A stride wider than the picture lets part of a larger buffer be encoded without a copy: 100
    // pixels wide in rows of 256 gives 1024 bytes, above the 400 that cairo needs.
    const int strideBytes = stridePixels * 4;
    if (strideBytes % 4 != 0 || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) > strideBytes)
        return std::nullopt;
    // cairo only reads the buffer while writing the PNG.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)),
                                            CAIRO_FORMAT_ARGB32, width, height, strideBytes);
    std::vector<std::uint8_t> out;
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, writeToMemory, &out);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS || out.empty()) return std::nullopt;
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
