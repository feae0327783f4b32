#pragma once
// Decoded pictures: PNG bytes in, premultiplied ARGB32 pixels out, and back
// to PNG (with the alpha channel) for screenshots and saved render textures.
//
// Pixel layout everywhere in the compositor: one std::uint32_t per pixel,
// 0xAARRGGBB in native byte order (pixman a8r8g8b8), colour premultiplied by
// alpha, rows top first, tightly packed (stride = width).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

/// Straight-alpha colour to a premultiplied ARGB32 pixel (rounded to nearest).
[[nodiscard]] std::uint32_t packPremultiplied(Color4B straight);
/// Premultiplied ARGB32 pixel back to straight alpha (a fully transparent
/// pixel gives (0, 0, 0, 0)).
[[nodiscard]] Color4B unpackPremultiplied(std::uint32_t argb);

class Image {
public:
    /// Largest side, in pixels, of a picture we decode: the largest texture
    /// the game's devices take. A file declaring more is refused from its
    /// header, before anything is decoded.
    static constexpr int kMaxPictureSide = 4096;

    /// An empty image (0 x 0, no pixels).
    Image() = default;
    /// Takes premultiplied ARGB32 pixels of width x height (tightly packed).
    /// A size that does not match the buffer gives an empty image.
    Image(int width, int height, std::vector<std::uint32_t> pixels);

    /// Decodes PNG bytes. Corrupt or non-PNG data, or a picture larger than
    /// kMaxPictureSide, logs one line naming `what` (for example the file or
    /// "embedded texture") and gives an empty image.
    [[nodiscard]] static Image fromPng(std::span<const std::uint8_t> bytes, const std::string& what = "PNG data");
    /// The same without a log line (worker threads: the engine thread logs).
    [[nodiscard]] static Image fromPngQuietly(std::span<const std::uint8_t> bytes);
    /// Width and height that PNG bytes declare in their header, without
    /// decoding; nothing when the bytes do not start as a PNG.
    [[nodiscard]] static std::optional<std::pair<int, int>> pngSize(std::span<const std::uint8_t> bytes);
    /// True when PNG bytes are whole: a size within kMaxPictureSide, every
    /// chunk complete with a right checksum, image data, and the end chunk.
    /// Cheap next to decoding (nothing is inflated); a file that passes can
    /// still fail to decode only if its compressed data is itself wrong.
    [[nodiscard]] static bool pngLooksWhole(std::span<const std::uint8_t> bytes);
    /// Bytes of a PNG file's start that pngEnds() looks at: the signature and
    /// the header chunk with its checksum.
    static constexpr std::size_t kPngHeadBytes = 33;
    /// Bytes of a PNG file's end that pngEnds() looks at: the end chunk.
    static constexpr std::size_t kPngTailBytes = 12;
    /// The size declared by a PNG file from only its first kPngHeadBytes and
    /// last kPngTailBytes: nothing unless the header chunk is whole with a
    /// right checksum, the size within kMaxPictureSide, and the file ends
    /// with the end chunk. A file that passes may still fail to decode (what
    /// lies between was not looked at); one that fails may still be a
    /// picture (bytes after the end chunk), so it is worth reading whole.
    [[nodiscard]] static std::optional<std::pair<int, int>> pngEnds(std::span<const std::uint8_t> head,
                                                                   std::span<const std::uint8_t> tail);
    /// Reads and decodes a picture: absolute paths as they are, plain names
    /// from the asset root. A missing, unreadable or corrupt file is logged
    /// once per name and gives an empty image.
    [[nodiscard]] static Image fromFile(const std::string& nameOrPath);

    /// PNG bytes (8-bit RGBA, colour type 6 even when opaque, straight alpha) of premultiplied ARGB32 pixels;
    /// `stridePixels` is the row pitch in pixels (0: same as width).
    /// Nothing for an empty or inconsistent buffer.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> encodePng(const std::uint32_t* pixels, int width,
                                                                            int height, int stridePixels = 0);
    /// Encodes and writes atomically (temporary file and rename). False and a
    /// log line on failure; the old file, if any, is left untouched.
    [[nodiscard]] static bool savePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
                                      int stridePixels = 0);

    /// Writes this image as PNG to `path` (see savePng).
    [[nodiscard]] bool savePng(const std::string& path) const;

    [[nodiscard]] bool empty() const { return m_width <= 0 || m_height <= 0; }
    /// Pixels.
    [[nodiscard]] int width() const { return m_width; }
    /// Pixels.
    [[nodiscard]] int height() const { return m_height; }
    /// Premultiplied ARGB32, width * height of them, top row first.
    [[nodiscard]] const std::vector<std::uint32_t>& pixels() const { return m_pixels; }
    /// Takes the pixel buffer out (the image becomes empty).
    [[nodiscard]] std::vector<std::uint32_t> releasePixels();
    /// Premultiplied ARGB32 at (x, y) from the top-left; 0 outside the image.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

/// A PNG being written (Image::encodePng), in bands of rows that any thread
/// may pack: the one that started it, a worker it handed spare bands to, or
/// a thread that has to wait for the bytes anyway (help()). The bytes are
/// the same whoever packs which band. The pixels must stay as they are
/// until finish() has returned.
class PngEncoding {
public:
    struct Job;

    /// Nothing for an empty or inconsistent buffer (see encodePng). Spare
    /// bands are offered to the workers only when `shareWithWorkers`.
    [[nodiscard]] static std::optional<PngEncoding> start(const std::uint32_t* pixels, int width, int height,
                                                          int stridePixels, bool shareWithWorkers);
    /// Packs bands nobody has started yet; returns when none is left.
    void help() const;
    /// Packs up to `rows` more rows (at least one) on the calling thread;
    /// true once the whole picture is packed. For an encoding without
    /// workers, stepped from one thread (the engine thread, between frames),
    /// the thread that calls finish(), which packs whatever is left. The
    /// bytes are the same however the rows are cut.
    bool step(int rows) const;
    /// Helps, waits for bands others are packing, and gives the file's bytes
    /// (nothing if zlib failed).
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> finish() const;

    explicit PngEncoding(std::shared_ptr<Job> job) : m_job(std::move(job)) {}

private:
    std::shared_ptr<Job> m_job;
};

}  // namespace engine
