#pragma once
// A picture in CPU memory that the compositor draws from, or into (render
// targets). Pixels are premultiplied ARGB32 (see Image.h), one point per
// pixel (content scale 1).
//
// Tint is not a compositing operation, so a tinted sprite draws from a
// tinted copy of its texture; the copies are cached here per colour and
// dropped whenever the pixels change.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Ref.h"

union pixman_image;

namespace engine {

/// Pixel formats a render texture can ask for. Storage is always ARGB32; the
/// formats without alpha keep every pixel opaque.
enum class PixelFormat { RGBA8888, RGBA4444, RGB888, RGB565 };

class Texture2D : public Ref {
public:
    /// Tinted copies kept per texture, whatever their size; the least
    /// recently used goes first.
    static constexpr std::size_t kMaxTintedCopies = 8;
    /// More copies, up to kMaxSmallTintedCopies, are kept while all of them
    /// together stay within kSmallTintedCopyBytes: a small picture drawn in
    /// many colours at once (a shelf of dye bottles) would otherwise tint
    /// every copy again on every frame.
    static constexpr std::size_t kMaxSmallTintedCopies = 32;
    static constexpr std::size_t kSmallTintedCopyBytes = std::size_t(4) << 20;

    /// Loads a picture (plain name from the asset root, or an absolute path)
    /// without the cache. nullptr when it cannot be loaded (logged once).
    ///
    /// The size comes from the file's header; the pixels are decoded when
    /// first asked for (drawing, pixel(), data()), by then usually already
    /// done on a worker thread (see setDecodeAhead). A picture that is only
    /// sized is never decoded when decoding ahead is off.
    ///
    /// With decoding ahead off only the file's header and end chunk are read
    /// here, and the whole file when the pixels are first wanted: damage in
    /// between, or a file that has gone or changed by then, leaves the
    /// texture transparent at its size with one log line.
    [[nodiscard]] static Texture2D* createWithFile(const std::string& nameOrPath);
    /// Whether pictures loaded from files start decoding on a worker thread
    /// at once (on by default where threads exist). The pixels are the same
    /// either way; only when the work is done changes.
    static void setDecodeAhead(bool on);
    [[nodiscard]] static bool decodeAhead();
    /// From a decoded image; `fileName` is remembered for reloadFromFile().
    /// nullptr for an empty image.
    [[nodiscard]] static Texture2D* createWithImage(const Image& image, const std::string& fileName = "");
    /// The same, taking the image's pixels without a copy.
    [[nodiscard]] static Texture2D* createWithImage(Image&& image, const std::string& fileName = "");
    /// Copies width x height premultiplied ARGB32 pixels (tightly packed, top
    /// row first). nullptr when the size is not positive or does not match.
    [[nodiscard]] static Texture2D* createWithPixels(std::span<const std::uint32_t> pixels, int width, int height);
    /// A transparent texture of the given pixel size (render targets).
    /// nullptr when a side is not positive or the size is absurd.
    [[nodiscard]] static Texture2D* createEmpty(int width, int height, PixelFormat format = PixelFormat::RGBA8888);

    ~Texture2D() override;

    /// Pixels across.
    [[nodiscard]] int pixelsWide() const { return m_width; }
    /// Pixels down.
    [[nodiscard]] int pixelsHigh() const { return m_height; }
    /// Size in points (equal to pixels).
    [[nodiscard]] Size getContentSize() const { return {float(m_width), float(m_height)}; }
    [[nodiscard]] PixelFormat getPixelFormat() const { return m_format; }
    [[nodiscard]] bool hasAlpha() const;
    /// Always true: pixels carry premultiplied colour.
    [[nodiscard]] bool hasPremultipliedAlpha() const { return true; }
    /// Bytes of pixel memory (tinted copies not included).
    [[nodiscard]] std::size_t memoryBytes() const {
        return std::size_t(m_width) * std::size_t(m_height) * sizeof(std::uint32_t);
    }
    /// The name it was loaded from ("" for textures made from pixels).
    [[nodiscard]] const std::string& getFileName() const { return m_fileName; }

    /// Read-only pixels, pixelsWide() * pixelsHigh(), top row first.
    [[nodiscard]] const std::uint32_t* data() const {
        ensurePixels();
        return m_pixels.data();
    }
    /// False while the picture's pixels are still to be decoded.
    [[nodiscard]] bool isDecoded() const { return !m_pending; }
    /// Starts decoding on a worker thread now if it is still to be done;
    /// where there are no workers it decodes at once instead.
    void decodeSoon() const;
    /// Premultiplied ARGB32 at (x, y) from the top-left; 0 outside.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const;
    /// Writable pixels; counts as a change (tinted copies are dropped).
    [[nodiscard]] std::uint32_t* mutableData();
    /// Tells the texture its pixels were changed behind its back.
    void pixelsChanged();
    /// The compositor is about to draw into the pixels in [x0, x1) x [y0, y1)
    /// (clamped to the texture) while this is its render target; it calls
    /// pixelsDrawn() once it is done with the texture.
    void noteDrawn(int x0, int y0, int x1, int y1);
    /// After drawing into this as a render target, every part of which was
    /// announced with noteDrawn(): counts as a change. `allOpaque`: the
    /// compositor knows every pixel is opaque now (a target filled black and
    /// drawn into only with blends that keep it so), which isOpaque() and
    /// knownOpaque() then answer without a look.
    void pixelsDrawn(bool allOpaque = false);
    /// Sets every pixel to `argb` (premultiplied ARGB32); counts as a change
    /// unless the pixels are that colour already. Only what was drawn since
    /// the texture was last all one colour is written when that colour is
    /// `argb` again, so clearing a large canvas after a small stroke costs
    /// the stroke's rows, not the canvas's.
    void fill(std::uint32_t argb);
    /// Rows per band of inkBands().
    static constexpr int kInkBandRows = 16;
    /// The columns of a band that may hold texels other than clear: [first, end).
    struct InkSpan {
        int first = 0;
        int end = 0;  // <= first: the band is all clear
    };
    /// Where the picture may be other than clear, band by band (kInkBandRows
    /// rows each, the last band shorter): drawing OVER or ADD, the rest
    /// leaves its target as it is. Known without a look for a canvas that
    /// was cleared and then drawn into (see fill()), and never looked for in
    /// another render target; otherwise worked out once for a version of
    /// the pixels, the second time it is asked for that version, so a
    /// picture changed every frame is not scanned. nullptr while it is not
    /// known. Valid until the next call or change.
    [[nodiscard]] const std::vector<InkSpan>* inkBands() const;
    /// Where the picture is opaque, band by band as inkBands(): columns
    /// [first, end) of a band whose every texel is opaque (an empty span
    /// where no such run is common to the band's rows). Found by the same
    /// scan as inkBands(), and known only once that scan was made for the
    /// pixels as they are now; asking does not count as asking inkBands().
    /// nullptr while not known. Valid until the next change.
    [[nodiscard]] const std::vector<InkSpan>* solidBands() const;
    /// Whether every pixel is opaque: drawn OVER at full opacity it replaces
    /// all under it. Worked out once for each version of the pixels.
    [[nodiscard]] bool isOpaque() const;
    /// True when the pixels as they are now are known to be opaque without
    /// a look: isOpaque() has found them so, or the compositor said so
    /// (pixelsDrawn()). Never scans, so the compositor may ask it of a
    /// target changed every frame.
    [[nodiscard]] bool knownOpaque() const { return m_opaque && m_opaqueVersion == m_version; }
    /// Changes on every change of the pixels, to a number no texture of the
    /// process has had before: a texture and its version name its pixels
    /// even after another texture takes a freed one's place in memory.
    [[nodiscard]] std::uint64_t version() const { return m_version; }

    /// Loads the pixels again from getFileName() (after the drawing surface
    /// was re-created). Textures without a file keep their pixels and report
    /// true; a file that has gone missing keeps the old pixels, logs, and
    /// reports false.
    [[nodiscard]] bool reloadFromFile();

    /// The pixman image over the pixels (the compositor's view; owned here).
    [[nodiscard]] pixman_image* pixmanImage() const {
        ensurePixels();
        return m_image;
    }
    /// The pixman image of a copy whose colour channels are multiplied by
    /// `tint` / 255, cached per colour; white gives pixmanImage(). Valid
    /// until the texture changes or the copy is evicted by a later call.
    [[nodiscard]] pixman_image* tintedImage(Color3B tint) const;
    /// Writes `count` premultiplied pixels of `from` to `to` tinted: each
    /// colour channel c becomes (c t + 127) / 255 for its channel t of
    /// `tint`, alpha as it is. `from` and `to` may be the same pixels.
    static void tintPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count, Color3B tint);
    /// Number of tinted copies held now (tests, cache dumps).
    [[nodiscard]] std::size_t tintedCopyCount() const { return m_tinted.size(); }
    /// How a framed region's frame is made.
    enum class Frame : std::uint8_t {
        Clear,  ///< transparent texels: a turned picture's soft rim
        Edges,  ///< the region's edge texels repeated outwards: reads clamped to the edge
    };
    /// Where a region's texels that are not fully clear (not all zero) lie,
    /// so that a draw can pass over what can only paint nothing.
    struct RegionInk {
        float clearShare = 0.f;  ///< the share of the region's texels that are fully clear (0..1)
        bool any = false;        ///< whether any texel is not clear; the rest is set only then
        /// Over those texels, region-relative: the least and the most column,
        /// row, column + row and column - row (an octagon around them).
        int colMin = 0, colMax = 0, rowMin = 0, rowMax = 0;
        int sumMin = 0, sumMax = 0, diffMin = 0, diffMax = 0;
    };
    /// A copy of the region (x, y, w, h) inside a frame of `border` texels
    /// on every side (see Frame), in rows of w + 2 border texels; the
    /// pointer names the region's own top-left texel. One region is kept for
    /// each kind of frame, the one last asked for, valid until the texture
    /// changes or another region or border is asked for with that frame;
    /// nullptr when the region is not inside the texture. `ink`, when given,
    /// receives where the region's texels are not clear (see RegionInk).
    [[nodiscard]] const std::uint32_t* framedRegion(int x, int y, int w, int h, int border, RegionInk* ink = nullptr,
                                                    Frame frame = Frame::Clear) const;
    /// Names a picture the compositor derives from the pixels (a scaled
    /// layer filtered once at the size it is drawn, or a picture filtered
    /// once at the fraction of a pixel it is held at): what it was derived
    /// from and how.
    using DerivedKey = std::array<std::int64_t, 12>;
    /// The derived picture of `count` pixels kept under `key`, for the key
    /// last asked for. The first ask for a key, or the first since the
    /// texture changed, only remembers it and gives nullptr: a layer drawn
    /// differently every frame never pays for a copy. The next ask gives the
    /// pixels with `fill` set, zeroed, for the caller to fill; later ones
    /// give them as filled. Valid until the texture changes or another key
    /// is asked for.
    [[nodiscard]] std::uint32_t* derivedCopy(const DerivedKey& key, std::size_t count, bool& fill) const;

private:
    struct TintedCopy {
        Color3B tint;
        std::uint64_t version = 0;
        std::vector<std::uint32_t> pixels;
        pixman_image* image = nullptr;
    };

    struct FramedRegion {
        int x = 0, y = 0, w = 0, h = 0, border = -1;
        std::uint64_t version = 0;
        std::vector<std::uint32_t> pixels;
        RegionInk ink;
    };

    struct DerivedCopy {
        DerivedKey key{};
        std::size_t count = 0;
        std::uint64_t version = 0;
        bool asked = false;
        bool made = false;
        std::vector<std::uint32_t> pixels;
    };

    struct PendingDecode;

    /// The pixel memory: a vector handed in, or memory that starts zeroed
    /// (calloc: large blocks come straight from the system, whose pages stay
    /// untouched until first written, so an empty render target that is only
    /// partly drawn into never costs the rest).
    class PixelMemory {
    public:
        PixelMemory() = default;
        explicit PixelMemory(std::vector<std::uint32_t> pixels);
        /// `count` zeroed pixels; nothing without the memory.
        [[nodiscard]] static std::optional<PixelMemory> zeroed(std::size_t count);
        PixelMemory(PixelMemory&& other) noexcept;
        PixelMemory& operator=(PixelMemory&& other) noexcept;
        PixelMemory(const PixelMemory&) = delete;
        PixelMemory& operator=(const PixelMemory&) = delete;
        ~PixelMemory();
        [[nodiscard]] std::uint32_t* data() const { return m_data; }
        [[nodiscard]] std::size_t size() const { return m_size; }

    private:
        std::vector<std::uint32_t> m_vector;
        std::uint32_t* m_data = nullptr;  // into m_vector, or from calloc when m_vector is empty
        std::size_t m_size = 0;
    };

    /// What is known of the pixels without looking at them: all `colour`
    /// outside [x0, x1) x [y0, y1), the part drawn into since (empty when
    /// x1 <= x0). Anything else that writes pixels forgets it.
    struct KnownFill {
        bool valid = false;
        std::uint32_t colour = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    Texture2D() = default;
    /// A picture of the file `name`, `width` x `height`, whose pixels come
    /// from `pending` when first wanted (autoreleased).
    static Texture2D* waitingForPixels(const std::string& name, int width, int height,
                                       std::shared_ptr<PendingDecode> pending);
    /// Installs the decoded pixels of a picture loaded from a file (a picture
    /// that failed to decode after all becomes transparent, logged once).
    void ensurePixels() const {
        if (m_pending) finishDecode();
    }
    void finishDecode() const;
    [[nodiscard]] bool initWithPixels(std::vector<std::uint32_t> pixels, int width, int height);
    [[nodiscard]] bool initWithMemory(PixelMemory pixels, int width, int height);
    void dropTintedCopies() const;

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8888;
    std::string m_fileName;
    PixelMemory m_pixels;
    KnownFill m_known;
    pixman_image* m_image = nullptr;
    std::uint64_t m_version = nextVersion();
    static std::uint64_t nextVersion();
    mutable std::list<TintedCopy> m_tinted;  // most recently used first
    mutable FramedRegion m_framed[2];        // by Frame
    mutable DerivedCopy m_derived;
    // inkBands()' answer, the version it is for, and whether that version
    // was asked for before (scanned from the second time).
    mutable std::vector<InkSpan> m_ink;
    mutable std::vector<InkSpan> m_solid;  // solidBands(), scanned with m_ink
    mutable std::uint64_t m_inkVersion = ~std::uint64_t(0);
    mutable bool m_inkKnown = false;
    // It has been a render target (noteDrawn(), pixelsDrawn()).
    bool m_drawnInto = false;
    // isOpaque()'s answer and the version it is for.
    mutable std::uint64_t m_opaqueVersion = ~std::uint64_t(0);
    mutable bool m_opaque = false;
    // The file's bytes and the decode's state until the pixels are in.
    mutable std::shared_ptr<PendingDecode> m_pending;
    mutable bool m_decodePosted = false;
};

}  // namespace engine
