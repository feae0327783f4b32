#pragma once
// The CPU frame compositor: draws textured quads, textured triangles and
// solid shapes with pixman into a frame buffer or into render-target
// textures. Headless runs and the window use exactly this path; the window
// only presents frame().
//
// Blend functions: textures are premultiplied, so a source factor of One or
// SrcAlpha both mean "the source as it is". (One|SrcAlpha, OneMinusSrcAlpha)
// is OVER, (One|SrcAlpha, One) is ADD, (One, Zero) replaces, (Zero, One)
// leaves the target alone, (DstColor, OneMinusSrcAlpha) multiplies; anything
// else is drawn as OVER.
//
// Sampling: bilinear under any transform that is not a whole-pixel
// translation of the texture; whole-pixel placements copy pixels directly.
//
// The quads of a frame are drawn when the frame ends, or when anything
// other than a quad comes (another target, triangles, rectangles): with all
// of them known, a quad that later opaque pixels hide all of (a scene under
// a panel drawn over it) is not drawn at all, and a copy they hide half of
// or more is drawn around them. The frame comes out the same. Opaque
// pixels are those of an untinted quad drawn OVER at full opacity from the
// opaque bands of a whole-pixel copy, or from anywhere in an unturned draw
// of a picture known to be opaque (a transition's grab, see
// Texture2D::knownOpaque()).
//
// Where an OVER or ADD quad goes (drawQuadNow() in the source, in this
// order; other blends go to pixman as they are; the loops are in
// engine/src/raster):
//  - turned: the span loop (compositeTurned), tinting as it samples, eight
//    pixels a step with AVX2 where the processor has it, else four; it
//    passes over what only clear texels reach, and a quarter turn on whole
//    pixels reads its texels straight;
//  - small and tinted, other than the walk below: the span loop too,
//    rather than a tinted copy made for each draw;
//  - unturned at scale 1 or -1, mirrored or between pixels: the row walk
//    (compositeUnit), as is the frame's first draw over black; eight
//    pixels a step with AVX2; between pixels and drawn alike frame after
//    frame, from a copy filtered once at its place;
//  - unturned at another scale: filtered once into a copy at the size it is
//    drawn while it is drawn alike frame after frame, else pixman's
//    bilinear path (or the scaled walk in the browser's SIMD build);
//  - a whole-pixel copy: pixman's copy (the walk in the browser's SIMD
//    build, and natively at full opacity with AVX2, eight pixels a step),
//    around the picture's clear margins.
// Triangles: their coverage is pixman's, worked out a row at a time. A
// whole-pixel mapping (a wipe's fan over a grab) is composited through each
// row's coverage as it comes; any other goes to pixman through a mask.
// The walks and copies give pixman's pixels exactly, and their tests
// compare them with pixman's; the span loop filters with 8-bit weights and
// tints the filtered sample, within 3 levels of an exact model its tests
// compare it with.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Renderer.h"

union pixman_image;

namespace engine {

/// A read-only view of a finished frame: premultiplied ARGB32 (opaque for the
/// main frame), rows top first, stride = width. Valid until the next
/// beginFrame().
struct FramePixels {
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = nullptr;
    /// The pixel at (x, y) from the top-left; 0 outside.
    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return (pixels && x >= 0 && y >= 0 && x < width && y < height)
                   ? pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                   : 0u;
    }
};

class SoftwareRenderer : public Renderer {
public:
    /// Largest frame side in pixels; bigger requests are clamped.
    static constexpr int kMaxFrameSide = 8192;
    /// Source regions up to this many pixels are tinted on the fly instead of
    /// through the texture's cached copy (particles change colour every frame).
    static constexpr int kOnTheFlyTintMaxPixels = 64 * 64;

    SoftwareRenderer();
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    void beginFrame(int widthPx, int heightPx) override;
    void endFrame() override;

    void drawQuad(const QuadCommand& quad) override;
    void drawTriangles(const Texture2D& texture, std::span<const TexturedVertex> vertices, Color3B color,
                       std::uint8_t opacity, BlendFunc blend) override;
    void fillRect(Size size, const AffineTransform& toTarget, Color4B color) override;
    void strokeRect(const Rect& rect, const AffineTransform& toTarget, Color4B color) override;

    /// Drawing goes into `target` until the matching popTarget(); works
    /// outside beginFrame()/endFrame() too (render textures in touch handlers).
    /// The texture must outlive its time on the stack.
    void pushTarget(Texture2D& target) override;
    /// The black is put off as the frame's clear is: a first draw that
    /// writes every pixel of its box (a scene's backdrop) is composited over
    /// black where it lies, and only what it leaves is filled.
    ///
    /// A black target is drawn again as it was last time more often than
    /// not (a transition grabs a still scene each frame): its quads are kept,
    /// and when the same quads of the same pictures come again and nothing
    /// else wrote into it meanwhile, its pixels are left as they are. The
    /// first quad that differs (or any other kind of drawing) has the ones
    /// before it drawn after all, so the target always ends as drawn.
    void pushBlackTarget(Texture2D& target) override;
    void popTarget() override;
    [[nodiscard]] Size targetSize() const override;
    /// Asking draws the frame's quads put off so far (whether they draw
    /// anything is known once they are drawn).
    [[nodiscard]] bool untouchedBlack() const override;
    /// Depth of the render-target stack (0: drawing into the frame).
    [[nodiscard]] std::size_t targetDepth() const { return m_targets.size(); }

    void invalidate() override;
    void restoreDefaults() override;

    /// The frame (complete after endFrame()).
    [[nodiscard]] FramePixels frame() const;
    /// Writes the frame as PNG (atomically). False and a log line on failure.
    [[nodiscard]] bool saveFramePng(const std::string& path) const;

    /// Primitives composited since beginFrame() (quads, triangle batches,
    /// rects), for tests and benchmarks.
    [[nodiscard]] unsigned long drawCount() const { return m_drawCount; }
    /// Black targets left as they were because they were drawn the same
    /// (see pushBlackTarget()), over this renderer's life.
    [[nodiscard]] unsigned long targetsKept() const { return m_targetsKept; }
    /// Frame pixels left out because later quads' opaque texels replace
    /// them (see the class comment), over this renderer's life; they count
    /// as composited too.
    [[nodiscard]] unsigned long long hiddenPixels() const { return m_hiddenPixels; }
    /// Destination pixels composited over this renderer's life (every target),
    /// for benchmarks that report a cost per pixel; never reset.
    [[nodiscard]] unsigned long long compositedPixels() const { return m_compositedPixels; }

    /// The widest step, in pixels, that the compositor's own loops may take:
    /// 8 (the default: AVX2 where the processor has it, else SSE2's 4), 4
    /// (natively, whole-pixel copies then go to pixman), or 1 (turned quads'
    /// scalar form, as a build without SIMD, such as the browser's). All
    /// paint the same pixels; tests compare them. For the whole process.
    static void limitSpanWidth(int pixels);
    /// Whether quads that later opaque copies hide are left out (on by
    /// default; tests compare both). For the whole process.
    static void skipCovered(bool on);
    /// Whether turned quads take their exact short cuts (on by default;
    /// tests compare both): passing over the pixels that only their
    /// source's clear texels reach, and reading whole texels straight where
    /// a quarter turn on whole pixels lands every sample on one. For the
    /// whole process.
    static void turnedShortCuts(bool on);

private:
    struct Target {
        Texture2D* texture = nullptr;  // nullptr: the frame
        pixman_image* image = nullptr;
        int width = 0;
        int height = 0;
    };
    /// Which tiles of kClearTile x kClearTile pixels of a target still have
    /// to be made opaque black: the frame's clear and a black target's fill
    /// are put off tile by tile until something is drawn over the tile or
    /// the target is read, and a draw that writes every pixel of its box by
    /// itself (an opaque picture, or the first draw onto black) needs no
    /// black under that box at all.
    struct ClearTiles {
        std::vector<std::uint8_t> tile;  // 1: still to be cleared, rows of `wide`
        int wide = 0;
        int pending = 0;  // tiles set in `tile`
    };
    /// A quad as drawn into a black target, with the version of its
    /// picture then.
    struct KeptQuad {
        QuadCommand quad;
        std::uint64_t textureVersion = 0;
    };
    /// The quads last drawn into a black target, and the target's version
    /// once they were: while the target still has that version, the same
    /// quads again give the pixels it holds.
    struct Recipe {
        const Texture2D* target = nullptr;
        std::uint64_t version = 0;
        std::vector<KeptQuad> quads;
        /// Only quads were drawn, so the list says all that was drawn.
        bool complete = false;
        /// When it was last pushed (m_recipeClock): the slot used longest
        /// ago goes to a new target.
        std::uint64_t used = 0;
    };
    struct Pushed {
        Texture2D* texture = nullptr;
        /// Nothing drawn into it yet and its pixels are to be opaque black
        /// (pushBlackTarget()): its first draw may composite over black.
        bool blackPending = false;
        /// Its tiles still to be filled black (a black target's).
        ClearTiles clear;
        /// Filled black and drawn into only with blends that keep an opaque
        /// pixel opaque (OVER, ADD), so opaque all over once popped; a
        /// transition's grab, which the frame then draws as an opaque
        /// picture.
        bool keepsOpaque = false;
        /// Index into m_recipes of what is drawn into it (black targets
        /// only), or -1.
        int recipe = -1;
        /// The quads so far are those of the recipe, in order, and none has
        /// been drawn: `matched` of them, held (their pictures retained) to
        /// be drawn if a later one differs.
        bool reusing = false;
        std::size_t matched = 0;
        std::vector<QuadCommand> held;
    };
    /// Target pixels a later quad of the frame makes opaque by itself.
    struct CoverBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    /// Draws a quad now (drawQuad() puts the frame's off, see above).
    void drawQuadNow(const QuadCommand& q);
    /// Draws the frame's quads put off so far, but those that later ones
    /// hide with opaque texels.
    void drawDeferred();
    /// Appends the frame pixels that `q` makes opaque whatever lies under
    /// them, drawn untinted OVER at full opacity: an opaque part of a
    /// whole-pixel copy, band by band of its picture, or the whole box of an
    /// unturned draw of a picture known to be opaque (Texture2D::knownOpaque());
    /// nothing when that is not known.
    void appendCover(const QuadCommand& q, std::vector<CoverBox>& out) const;
    /// A quad drawn into the current target: kept in its recipe, or, while
    /// the target is being reused, matched against it. False when it is not
    /// to be drawn now (it matched).
    bool keepQuad(const QuadCommand& q);
    /// The current target is being reused but something other than the
    /// recipe's next quad comes: the held quads are drawn after all, and
    /// drawing goes on as usual. With `complete` false, what comes is not a
    /// quad, and the target's recipe no longer says all that is drawn.
    void stopReusing(bool complete);
    [[nodiscard]] Target current() const;
    /// current(), with its pending black (the frame's clear or a black
    /// target's fill) done first.
    [[nodiscard]] Target drawTarget();
    /// Whether nothing has been drawn yet into `t`, the current target, and
    /// it is to be opaque black: a first draw may composite over black.
    [[nodiscard]] bool blackPending(const Target& t) const;
    /// A draw into the current target `t` within the pixel box [x0, x1) x
    /// [y0, y1) is about to write: what is still to be black there is made
    /// so, except the box itself when the draw writes every pixel of it by
    /// itself (`writesBox`); the rest of the target waits for later draws.
    void settleBlackUnder(const Target& t, int x0, int y0, int x1, int y1, bool writesBox);
    /// Makes all that is still to be black of the current target `t` so
    /// (before it is read, or drawn into without a box).
    void settleBlack(const Target& t);
    /// The frame's part of settleBlackUnder().
    void clearFrameUnder(int x0, int y0, int x1, int y1, bool writesBox) const;
    /// Whether anything of the current target `t` is still to be made black.
    [[nodiscard]] bool blackOwed(const Target& t) const;
    /// Every draw calls this before it writes, with a pixel box [x0, x1) x
    /// [y0, y1) of its target that holds all it may write: a render texture
    /// (`target`) learns what a later fill must write again, the frame (null)
    /// which tiles its next clear must clear.
    void noteWritten(Texture2D* target, int x0, int y0, int x1, int y1);
    void ensureFrame(int widthPx, int heightPx);

    // The clear at beginFrame() is put off, tile by tile, until the frame is
    // drawn into there or read; frame() may do it, hence mutable.
    mutable std::vector<std::uint32_t> m_framePixels;
    // Nothing drawn into the frame yet (its first draw may go over black).
    mutable bool m_clearPending = false;
    // The clear fills only the tiles that may hold something other than
    // black: those drawn into by earlier frames since the last clear
    // (m_frameClear), which the clear empties, and those of this frame
    // (m_tilesNow), which beginFrame() hands on to the next clear. Every
    // other pixel of the frame is opaque black.
    static constexpr int kClearTile = 16;
    mutable ClearTiles m_frameClear;
    std::vector<std::uint8_t> m_tilesNow;
    pixman_image* m_frameImage = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::vector<Pushed> m_targets;
    /// Recipes of the black targets drawn lately, a slot each (see Recipe::used).
    std::vector<Recipe> m_recipes;
    static constexpr std::size_t kMaxRecipes = 4;
    std::uint64_t m_recipeClock = 0;
    unsigned long m_targetsKept = 0;
    std::vector<std::uint32_t> m_scratch;  // on-the-fly tint
    /// Triangles' coverage: a mask of their box, or one row of it.
    std::vector<std::uint8_t> m_maskScratch;
    unsigned long m_drawCount = 0;
    unsigned long long m_compositedPixels = 0;
    /// Between beginFrame() and endFrame(): the frame's quads are put off.
    bool m_deferring = false;
    /// The frame's quads not drawn yet, their pictures retained.
    std::vector<QuadCommand> m_deferred;
    /// Their pictures' versions then.
    std::vector<std::uint64_t> m_deferredVersions;
    /// The covers of the quads put off (drawDeferred()), last quad's first;
    /// while one is drawn, those of the quads after it are the first
    /// m_coveredCount.
    std::vector<CoverBox> m_covers;
    std::size_t m_coveredCount = 0;
    // The quads drawDeferred() draws, and where the covers after each begin.
    std::vector<QuadCommand> m_drawing;
    std::vector<std::uint64_t> m_drawingVersions;
    std::vector<std::size_t> m_coveredBefore;
    unsigned long long m_hiddenPixels = 0;
    // The covers that meet the quad being drawn (drawQuadNow()).
    std::vector<CoverBox> m_quadCovers;
};

}  // namespace engine
