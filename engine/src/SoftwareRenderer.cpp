#include "engine/SoftwareRenderer.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Texture2D.h"
#include "raster/Coverage.h"
#include "raster/PixelMath.h"
#include "raster/RowWalks.h"
#include "raster/TurnedSpans.h"

namespace engine {

// The compositor's loops (engine/src/raster) serve this renderer alone.
using namespace raster;

// --- constants ------------------------------------------------------------------------

namespace {
/// Below this |determinant| a transform has collapsed the quad to a line.
constexpr double kMinDeterminant = 1e-9;
/// How close (in texture pixels) a mapping must be to a whole-pixel copy to
/// take the direct-copy path.
constexpr double kPixelSnapTolerance = 1e-3;
/// How close two triangles' texture mappings must be to share one mask.
constexpr double kSameMappingTolerance = 1e-4;
constexpr std::uint32_t kOpaqueBlack = 0xff000000u;
/// Turned sources up to this many texels are read from a framed copy (see
/// Texture2D::framedRegion), with this many transparent texels around: a
/// rim sample a step of up to 2.5 texels beyond the edge still loads directly.
constexpr int kFramedMaxPixels = 256 * 256;
constexpr int kFrameBorder = 4;
/// From this share of clear texels on, a turned source's span loop skips
/// groups of clear samples (measured: a sparkle gains, an opaque tool loses).
constexpr float kMostlyClear = 0.25f;
/// Whether whole-pixel OVER and ADD copies take our row walk rather than
/// pixman. Natively pixman runs them through its own SSE2 loops. The browser
/// build's pixman has none of its SIMD paths (WebAssembly has none of them):
/// its plain C loop is a third of some scenes' frames there, and a browser
/// build with WebAssembly SIMD (our SSE2 loops mapped onto it) walks them
/// four pixels a step instead. Without SIMD the walk's scalar loop is no
/// faster than pixman's, so pixman keeps them. Both give pixman's pixels.
#if defined(__EMSCRIPTEN__) && defined(__SSE2__)
constexpr bool kWalkWholePixelCopies = true;
#else
constexpr bool kWalkWholePixelCopies = false;
#endif
/// Whether axis-aligned rectangles of one colour drawn OVER take our own
/// loop rather than pixman's: where pixman runs its plain C loop (the
/// browser, whose SIMD build maps our SSE2 loop onto WebAssembly SIMD), a
/// page turn's wash and shadow over a third of the screen were most of its
/// frame. The same pixels as pixman's.
#if defined(__EMSCRIPTEN__) && defined(__SSE2__)
constexpr bool kFillOwnLoop = true;
#else
constexpr bool kFillOwnLoop = false;
#endif
/// Whether unturned quads at scales other than 1 drawn alike frame after
/// frame are filtered once into a copy (see ScaledWalk): natively and in the
/// browser's SIMD build. The plain browser build keeps pixman's paths.
/// The largest such copy, in pixels (a quarter of a 1024 x 768 frame).
constexpr unsigned long long kMaxScaledCopyPixels = 1024ull * 768 / 4;
/// What a texture's derived copy holds, the last part of its key: a scaled
/// quad filtered at the size it is drawn, or a picture filtered at the
/// fraction of a pixel it is held at (the same limit on its size).
constexpr std::int64_t kScaledCopy = 0;
constexpr std::int64_t kLerpedCopy = 1;
#ifdef __SSE2__
constexpr bool kWalkScaledQuads = true;
#else
constexpr bool kWalkScaledQuads = false;
#endif
/// Whether such a quad drawn at a new scale each frame (a pop-up panel
/// growing), for which no copy is made, is walked too rather than left to
/// pixman: in the browser's SIMD build, where pixman's bilinear path is its
/// plain C loop (the colour panel's opening cost up to 22 ms a frame there,
/// five times the native frame). Natively pixman's SSE2 bilinear loop is the
/// faster of the two (BM_GrowingPanel's frame 1.16 ms against 1.32).
#if defined(__EMSCRIPTEN__) && defined(__SSE2__)
constexpr bool kWalkScaledEveryFrame = true;
#else
constexpr bool kWalkScaledEveryFrame = false;
#endif

/// Releases a pixman image at the end of a scope.
struct ImageRef {
    pixman_image_t* image = nullptr;
    // Takes over the caller's reference and may hold null. Copying is disabled because two owners
    // would release the same reference twice.
    explicit ImageRef(pixman_image_t* i) : image(i) {}
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
    ~ImageRef() {
        if (image) pixman_image_unref(image);
    }
    explicit operator bool() const { return image != nullptr; }
};

// --- internal functions ---------------------------------------------------------------------

/// Sets the pixels of `region` (rows of `stridePx`) to `colour`, all but
/// those inside `kept`: a target's put-off clear, around a box that a draw
/// writes all by itself.
void fillOutside(std::uint32_t* px, int stridePx, const Box& region, const Box& kept, std::uint32_t colour) {
    const auto fill = [&](const Box& b) {
        for (int y = b.y0; y < b.y1; ++y)
            std::fill(px + std::size_t(y) * std::size_t(stridePx) + std::size_t(b.x0),
                      px + std::size_t(y) * std::size_t(stridePx) + std::size_t(b.x1), colour);
    };
    const Box in = region.intersect(kept);
    if (in.empty()) {
        fill(region);
        return;
    }
    fill({region.x0, region.y0, region.x1, in.y0});
    fill({region.x0, in.y0, in.x0, in.y1});
    fill({in.x1, in.y0, region.x1, in.y1});
    fill({region.x0, in.y1, region.x1, region.y1});
}

/// Calls `fill` with each run of neighbouring tiles of `tiles` (a row at a
/// time, clipped to the w x h target) that is still to be cleared and meets
/// the pixel box `box`, and marks them done.
template <class Fill>
void takeTilesUnder(std::vector<std::uint8_t>& tiles, int tilesWide, int& pending, int tile, int w, int h,
                    const Box& box, Fill&& fill) {
    if (pending == 0) return;
    const Box area = box.intersect({0, 0, w, h});
    if (area.empty()) return;
    const int lastX = (area.x1 - 1) / tile;
    for (int ty = area.y0 / tile; ty <= (area.y1 - 1) / tile; ++ty) {
        std::uint8_t* row = tiles.data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesWide);
        for (int tx = area.x0 / tile; tx <= lastX;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int from = tx;
            while (tx <= lastX && row[tx]) row[tx++] = 0;
            pending -= tx - from;
            fill(Box{from * tile, ty * tile, std::min(tx * tile, w), std::min((ty + 1) * tile, h)});
        }
    }
}

int clampInt(double v, int lo, int hi) {
    // Both range tests come before the cast, because converting a double that doesn't fit into an
    // int is undefined. The negated form sends NaN to lo, as every comparison with NaN is false.
    if (!(v > lo)) return lo;  // also NaN
    if (v > hi) return hi;
    return static_cast<int>(v);
}

/// Pixels whose centres lie in [minX, maxX) x [minY, maxY): crisp edges for
/// axis-aligned shapes.
Box centreBox(double minX, double minY, double maxX, double maxY, int limitW, int limitH) {
    // Example: 1.2 to 3.1 becomes floor(1.7) = 1 to floor(3.6) = 3, so pixels 1 and 2. Two shapes
    // that share an edge round it to the same column, so they neither overlap nor leave a gap.
    return {clampInt(std::floor(minX + 0.5), 0, limitW), clampInt(std::floor(minY + 0.5), 0, limitH),
            clampInt(std::floor(maxX + 0.5), 0, limitW), clampInt(std::floor(maxY + 0.5), 0, limitH)};
}

/// Every pixel the shape touches.
Box coverBox(double minX, double minY, double maxX, double maxY, int limitW, int limitH) {
    // Rounds outwards: 1.2 to 3.1 becomes 1 to 4, so pixel 3 is included although the shape covers
    // only a tenth of it.
    return {clampInt(std::floor(minX), 0, limitW), clampInt(std::floor(minY), 0, limitH),
            clampInt(std::ceil(maxX), 0, limitW), clampInt(std::ceil(maxY), 0, limitH)};
}

struct Bounds {
    double minX, minY, maxX, maxY;
};

Bounds transformedBounds(const Affine& t, double x0, double y0, double x1, double y1) {
    // A turn or a mirror can make any corner the extreme one, so all four are mapped. The result
    // has min <= max even when the transform flips an axis.
    const std::array<std::array<double, 2>, 4> p = {t.apply(x0, y0), t.apply(x1, y0), t.apply(x0, y1), t.apply(x1, y1)};
    Bounds b{p[0][0], p[0][1], p[0][0], p[0][1]};
    for (const auto& q : p) {
        b.minX = std::min(b.minX, q[0]);
        b.maxX = std::max(b.maxX, q[0]);
        b.minY = std::min(b.minY, q[1]);
        b.maxY = std::max(b.maxY, q[1]);
    }
    return b;
}

/// Compositing operator for a blend function on premultiplied sources;
/// PIXMAN_OP_DST means "draw nothing".
pixman_op_t operatorFor(BlendFunc blend) {
    using F = BlendFactor;
    // The pixels are already multiplied by their alpha, so SrcAlpha means the same as One here.
    // Multiplying by alpha again would darken translucent edges.
    const bool srcAsIs = blend.src == F::One || blend.src == F::SrcAlpha;
    if (srcAsIs && blend.dst == F::OneMinusSrcAlpha) return PIXMAN_OP_OVER;
    if (srcAsIs && blend.dst == F::One) return PIXMAN_OP_ADD;
    if (srcAsIs && blend.dst == F::Zero) return PIXMAN_OP_SRC;
    if (blend.src == F::Zero && blend.dst == F::One) return PIXMAN_OP_DST;
    // With DstColor as source factor the destination factor is ignored.
    if (blend.src == F::DstColor || (blend.src == F::Zero && blend.dst == F::SrcColor)) return PIXMAN_OP_MULTIPLY;
    if (blend.src == F::Zero && blend.dst == F::OneMinusSrcAlpha) return PIXMAN_OP_OUT_REVERSE;
    // Pairs that match none of the cases above are drawn as ordinary blending.
    return PIXMAN_OP_OVER;
}

/// Whether `op` leaves an opaque target pixel opaque, whatever it draws:
/// OVER (alpha a + 255 (255 - a) / 255 is 255 exactly), ADD (saturating),
/// and DST, which draws nothing.
bool keepsOpaque(pixman_op_t op) { return op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD || op == PIXMAN_OP_DST; }

/// Sets the sampling transform of a source; false (and nothing set) when a
/// coefficient is beyond 16.16 fixed point: a transform that collapses or
/// flings the quad that far draws nothing.
bool setTransform(pixman_image_t* image, const Affine& s) {
    pixman_transform_t t;
    if (!toFixed(s.a, t.matrix[0][0]) || !toFixed(s.c, t.matrix[0][1]) || !toFixed(s.tx, t.matrix[0][2]) ||
        !toFixed(s.b, t.matrix[1][0]) || !toFixed(s.d, t.matrix[1][1]) || !toFixed(s.ty, t.matrix[1][2]))
        return false;
    t.matrix[2][0] = 0;
    t.matrix[2][1] = 0;
    t.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(image, &t);
    return true;
}

/// Sets `s` (target pixels to source pixels) on `image` for a composite into
/// `box`, and names the source origin to hand to pixman. Far from the target's
/// origin a translation can outgrow 16.16 although the box itself is near the
/// source; the transform is then measured from the box's corner instead.
/// False when neither fits: the mapping is degenerate and draws nothing.
bool placeSource(pixman_image_t* image, const Affine& s, const Box& box, int& srcX, int& srcY) {
    srcX = box.x0;
    srcY = box.y0;
    if (setTransform(image, s)) return true;
    srcX = 0;
    srcY = 0;
    return setTransform(image, s.after(Affine{1, 0, 0, 1, double(box.x0), double(box.y0)}));
}

pixman_color_t pixmanColor(std::uint32_t premultipliedArgb) {
    const auto ch = [&](int shift) {
        // Pixman colours have 16 bits a channel. Multiplying by 257 repeats the byte, so 0xff
        // becomes 0xffff and 0x80 becomes 0x8080; a shift by 8 would leave full white slightly
        // short of 0xffff.
        return static_cast<std::uint16_t>(((premultipliedArgb >> shift) & 0xffu) * 257u);
    };
    return {ch(16), ch(8), ch(0), ch(24)};
}

// The caller owns the returned image and has to unref it, which the callers here do by wrapping it
// in an ImageRef.
pixman_image_t* solid(std::uint32_t premultipliedArgb) {
    const pixman_color_t c = pixmanColor(premultipliedArgb);
    return pixman_image_create_solid_fill(&c);
}

/// A solid mask for an opacity below 255; nullptr for full opacity.
pixman_image_t* opacityMask(std::uint8_t opacity) {
    // Only the alpha of a mask counts here, so opacity 128 becomes 0x80000000. Pixman takes a null
    // mask as no mask, which saves a multiplication per pixel.
    return opacity == 255 ? nullptr : solid(std::uint32_t(opacity) << 24);
}

/// A triangle in 16.16 fixed point; false when a corner lies beyond what
/// fixed point holds (tens of thousands of pixels off the target).
bool fixedTriangle(const std::array<double, 2>& p1, const std::array<double, 2>& p2, const std::array<double, 2>& p3,
                   pixman_triangle_t& out) {
    return toFixed(p1[0], out.p1.x) && toFixed(p1[1], out.p1.y) && toFixed(p2[0], out.p2.x) &&
           toFixed(p2[1], out.p2.y) && toFixed(p3[0], out.p3.x) && toFixed(p3[1], out.p3.y);
}

/// The affine map taking a triangle's target positions to its texture
/// coordinates; nothing when the triangle is degenerate on screen.
bool triangleMapping(const TexturedVertex* v, Affine& out) {
    const double px1 = double(v[1].position.x) - v[0].position.x, py1 = double(v[1].position.y) - v[0].position.y;
    const double px2 = double(v[2].position.x) - v[0].position.x, py2 = double(v[2].position.y) - v[0].position.y;
    // Twice the signed area of the triangle. The isfinite test is needed as well, because a NaN
    // determinant would pass the comparison with kMinDeterminant.
    const double det = px1 * py2 - px2 * py1;
    if (std::abs(det) < kMinDeterminant || !std::isfinite(det)) return false;
    const Affine p{px1, py1, px2, py2, v[0].position.x, v[0].position.y};  // unit triangle -> screen
    const double ux1 = double(v[1].uv.x) - v[0].uv.x, uy1 = double(v[1].uv.y) - v[0].uv.y;
    const double ux2 = double(v[2].uv.x) - v[0].uv.x, uy2 = double(v[2].uv.y) - v[0].uv.y;
    const Affine u{ux1, uy1, ux2, uy2, v[0].uv.x, v[0].uv.y};  // unit triangle -> texture
    // Goes from the screen back to the unit triangle and on to the texture. Example: corners
    // (0,0), (10,0), (0,10) with uv (0,0), (20,0), (0,20) give a scale of 2, so screen x = 5 reads
    // u = 10.
    out = u.after(p.inverted());
    return true;
}

/// Where a quad lands in its target.
struct QuadPlace {
    /// The part of the texture it may read: the source region clipped to the texture.
    int sx0 = 0, sy0 = 0, subW = 0, subH = 0;
    /// Target pixels to that region's texels.
    Affine targetToSub;
    bool aligned = false;
    /// A whole-pixel copy of the region (within kPixelSnapTolerance).
    bool snapped = false;
    /// The target pixels it fills.
    Box box;
};

/// Where `q` lands in a target of `targetW` x `targetH` pixels; false when it
/// fills no pixel there.
bool placeQuad(const QuadCommand& q, int targetW, int targetH, QuadPlace& place) {
    const double w = q.size.width, h = q.size.height;
    const double sw = q.source.size.width, sh = q.source.size.height;
    if (!(w > 0) || !(h > 0) || !(sw > 0) || !(sh > 0)) return false;

    const Texture2D& tex = *q.texture;
    const int sx0 = clampInt(std::floor(q.source.minX()), 0, tex.pixelsWide());
    const int sy0 = clampInt(std::floor(q.source.minY()), 0, tex.pixelsHigh());
    const int sx1 = clampInt(std::ceil(q.source.maxX()), 0, tex.pixelsWide());
    const int sy1 = clampInt(std::ceil(q.source.maxY()), 0, tex.pixelsHigh());
    if (sx1 <= sx0 || sy1 <= sy0) return false;
    const int subW = sx1 - sx0, subH = sy1 - sy0;

    // Node space (y up, content rectangle) to texture pixels (y down).
    const double su = (q.flipX ? -sw : sw) / w;
    const double sv = (q.flipY ? sh : -sh) / h;
    const double u0 = q.source.minX() + (q.flipX ? sw : 0.0);
    const double v0 = q.source.minY() + (q.flipY ? 0.0 : sh);
    const Affine nodeToTex{su, 0, 0, sv, u0 - sx0, v0 - sy0};
    const Affine toTarget = Affine::from(q.toTarget);
    if (std::abs(toTarget.det()) < kMinDeterminant || !std::isfinite(toTarget.det())) return false;
    const Affine targetToSub = nodeToTex.after(toTarget.inverted());
    const Affine subToTarget = targetToSub.inverted();

    // Target pixels to fill. Axis-aligned quads get crisp edges (pixels whose
    // centres are inside) and read clamped to the region's edge, like a GPU;
    // turned quads cover every touched pixel and fade out at the edges.
    const bool aligned = toTarget.axisAligned();
    const Bounds quadBounds = transformedBounds(toTarget, 0, 0, w, h);
    Box box;
    if (aligned) {
        const Bounds subBounds = transformedBounds(subToTarget, 0, 0, subW, subH);
        box = centreBox(std::max(quadBounds.minX, subBounds.minX), std::max(quadBounds.minY, subBounds.minY),
                        std::min(quadBounds.maxX, subBounds.maxX), std::min(quadBounds.maxY, subBounds.maxY), targetW,
                        targetH);
    } else {
        box = coverBox(quadBounds.minX, quadBounds.minY, quadBounds.maxX, quadBounds.maxY, targetW, targetH);
    }
    if (box.empty()) return false;
    place.sx0 = sx0;
    place.sy0 = sy0;
    place.subW = subW;
    place.subH = subH;
    place.targetToSub = targetToSub;
    place.aligned = aligned;
    place.snapped = std::abs(targetToSub.a - 1) < 1e-9 && std::abs(targetToSub.d - 1) < 1e-9 &&
                    targetToSub.axisAligned() &&
                    std::abs(targetToSub.tx - std::round(targetToSub.tx)) < kPixelSnapTolerance &&
                    std::abs(targetToSub.ty - std::round(targetToSub.ty)) < kPixelSnapTolerance;
    place.box = box;
    return true;
}

/// Calls `part` with boxes that together make up what of `box` none of
/// `hits` (boxes inside it) covers. The rows are cut into slabs between the
/// hits' top and bottom edges: in each slab a hit spans all of its rows or
/// none, and what the spanning hits leave of the row is one part each.
/// Sorts `hits`.
template <class Hit, class Part>
void uncoveredParts(const Box& box, std::vector<Hit>& hits, Part&& part) {
    std::vector<int> edges{box.y0, box.y1};
    edges.reserve(2 * hits.size() + 2);
    for (const Hit& h : hits) {
        edges.push_back(h.y0);
        edges.push_back(h.y1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(hits.begin(), hits.end(), [](const Hit& l, const Hit& r) { return l.x0 < r.x0; });
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int ya = edges[e], yb = edges[e + 1];
        int x = box.x0;
        for (const Hit& h : hits) {
            if (h.y0 > ya || h.y1 < yb) continue;
            if (h.x0 > x) part(Box{x, ya, h.x0, yb});
            x = std::max(x, h.x1);
        }
        if (x < box.x1) part(Box{x, ya, box.x1, yb});
    }
}

/// Lets go of the pictures of quads held back from a reused target (they
/// were retained when held).
void releasePictures(const std::vector<QuadCommand>& held) {
    for (const QuadCommand& h : held)
        if (h.texture) const_cast<Texture2D*>(h.texture)->release();
}

/// Whether two quads draw the very same thing: their numbers compared bit
/// for bit (0 and -0 are not the same input to the compositor's sums).
bool sameQuad(const QuadCommand& x, const QuadCommand& y) {
    // memcpy, not std::bit_cast: the browser build's library has none.
    const auto same = [](float a, float b) {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    };
    const AffineTransform &m = x.toTarget, &n = y.toTarget;
    return x.texture == y.texture && same(x.source.origin.x, y.source.origin.x) &&
           same(x.source.origin.y, y.source.origin.y) && same(x.source.size.width, y.source.size.width) &&
           same(x.source.size.height, y.source.size.height) && same(x.size.width, y.size.width) &&
           same(x.size.height, y.size.height) && same(m.a, n.a) && same(m.b, n.b) && same(m.c, n.c) && same(m.d, n.d) &&
           same(m.tx, n.tx) && same(m.ty, n.ty) && x.flipX == y.flipX && x.flipY == y.flipY && x.color == y.color &&
           x.opacity == y.opacity && x.blend == y.blend;
}

/// A quad is drawn around the covers of later ones over it (see drawDeferred())
/// when they hide at least this share of its box.
constexpr double kCutCoveredShare = 0.5;
/// Whether draws leave out what later opaque copies cover (tests turn it off).
std::atomic<bool> g_skipCovered{true};
/// Whether turned quads take their exact short cuts (tests turn them off).
std::atomic<bool> g_turnedShortCuts{true};
}  // namespace

// --- public functions ------------------------------------------------------------------------

void SoftwareRenderer::skipCovered(bool on) { g_skipCovered.store(on, std::memory_order_relaxed); }

void SoftwareRenderer::turnedShortCuts(bool on) { g_turnedShortCuts.store(on, std::memory_order_relaxed); }

void SoftwareRenderer::limitSpanWidth(int pixels) {
    g_spanWidth.store(pixels >= 8 ? 8 : pixels >= 4 ? 4 : 1, std::memory_order_relaxed);
}

SoftwareRenderer::SoftwareRenderer() = default;

SoftwareRenderer::~SoftwareRenderer() {
    // Pictures held by a target still being reused are let go.
    for (const Pushed& p : m_targets) releasePictures(p.held);
    releasePictures(m_deferred);
    if (m_frameImage) pixman_image_unref(m_frameImage);
}

void SoftwareRenderer::ensureFrame(int widthPx, int heightPx) {
    const int w = std::clamp(widthPx, 1, kMaxFrameSide);
    const int h = std::clamp(heightPx, 1, kMaxFrameSide);
    if (w != widthPx || h != heightPx)
        logOnce("SoftwareRenderer:frame", "SoftwareRenderer: frame size " + std::to_string(widthPx) + "x" +
                                              std::to_string(heightPx) + " clamped");
    if (m_frameImage && w == m_frameWidth && h == m_frameHeight) return;
    if (m_frameImage) pixman_image_unref(m_frameImage);
    m_framePixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kOpaqueBlack);
    m_frameImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, m_framePixels.data(), w * 4);
    m_frameWidth = w;
    m_frameHeight = h;
    // A new frame is black all over: nothing to clear.
    m_frameClear.wide = (w + kClearTile - 1) / kClearTile;
    m_frameClear.tile.assign(
        static_cast<std::size_t>(m_frameClear.wide) * static_cast<std::size_t>((h + kClearTile - 1) / kClearTile), 0);
    m_frameClear.pending = 0;
    m_tilesNow = m_frameClear.tile;
}

void SoftwareRenderer::noteWritten(Texture2D* target, int x0, int y0, int x1, int y1) {
    if (target) {
        target->noteDrawn(x0, y0, x1, y1);
        return;
    }
    const Box b = Box{x0, y0, x1, y1}.intersect({0, 0, m_frameWidth, m_frameHeight});
    if (b.empty()) return;
    for (int ty = b.y0 / kClearTile; ty <= (b.y1 - 1) / kClearTile; ++ty) {
        std::uint8_t* row = m_tilesNow.data() + static_cast<std::size_t>(ty) * m_frameClear.wide;
        std::fill(row + b.x0 / kClearTile, row + (b.x1 - 1) / kClearTile + 1, std::uint8_t(1));
    }
}

void SoftwareRenderer::beginFrame(int widthPx, int heightPx) {
    // A frame begun again before it ended: its quads would have been
    // drawn into a frame that this one clears.
    releasePictures(m_deferred);
    m_deferred.clear();
    m_deferredVersions.clear();
    ensureFrame(widthPx, heightPx);
    // What the last frame drew is cleared by this one, unless it draws over it.
    int pending = 0;
    for (std::size_t i = 0; i < m_tilesNow.size(); ++i) {
        m_frameClear.tile[i] |= m_tilesNow[i];
        pending += m_frameClear.tile[i];
    }
    m_frameClear.pending = pending;
    std::fill(m_tilesNow.begin(), m_tilesNow.end(), std::uint8_t(0));
    // The clear waits, tile by tile, for the draws into the frame: a
    // backdrop drawn first is written over black in one pass, an opaque
    // picture needs no black under it, and only what is left is cleared.
    m_clearPending = true;
    m_drawCount = 0;
    m_deferring = true;
}

void SoftwareRenderer::clearFrameUnder(int x0, int y0, int x1, int y1, bool writesBox) const {
    m_clearPending = false;
    const Box box{x0, y0, x1, y1};
    takeTilesUnder(m_frameClear.tile, m_frameClear.wide, m_frameClear.pending, kClearTile, m_frameWidth, m_frameHeight,
                   box, [&](const Box& run) {
                       fillOutside(m_framePixels.data(), m_frameWidth, run, writesBox ? box : Box{}, kOpaqueBlack);
                   });
}

void SoftwareRenderer::endFrame() {
    drawDeferred();
    m_deferring = false;
    if (!m_targets.empty()) {
        logOnce("SoftwareRenderer:unbalanced", "SoftwareRenderer: frame ended with render targets still pushed");
        while (!m_targets.empty()) popTarget();
    }
    clearFrameUnder(0, 0, m_frameWidth, m_frameHeight, false);
}

SoftwareRenderer::Target SoftwareRenderer::drawTarget() {
    const Target t = current();
    settleBlack(t);
    return t;
}

bool SoftwareRenderer::blackPending(const Target& t) const {
    return t.texture ? !m_targets.empty() && m_targets.back().blackPending : m_clearPending;
}

bool SoftwareRenderer::blackOwed(const Target& t) const {
    return t.texture ? !m_targets.empty() && m_targets.back().clear.pending > 0 : m_frameClear.pending > 0;
}

void SoftwareRenderer::settleBlackUnder(const Target& t, int x0, int y0, int x1, int y1, bool writesBox) {
    if (!t.texture) {
        clearFrameUnder(x0, y0, x1, y1, writesBox);
        return;
    }
    Pushed& top = m_targets.back();
    top.blackPending = false;
    const Box box{x0, y0, x1, y1};
    std::uint32_t* px = nullptr;
    takeTilesUnder(top.clear.tile, top.clear.wide, top.clear.pending, kClearTile, t.width, t.height, box,
                   [&](const Box& run) {
                       // mutableData(): the pixels it held are gone, and its tinted copies with them.
                       if (!px) px = t.texture->mutableData();
                       fillOutside(px, t.width, run, writesBox ? box : Box{}, kOpaqueBlack);
                   });
}

void SoftwareRenderer::settleBlack(const Target& t) { settleBlackUnder(t, 0, 0, t.width, t.height, false); }

SoftwareRenderer::Target SoftwareRenderer::current() const {
    if (!m_targets.empty()) {
        Texture2D* t = m_targets.back().texture;
        return {t, t->pixmanImage(), t->pixelsWide(), t->pixelsHigh()};
    }
    return {nullptr, m_frameImage, m_frameWidth, m_frameHeight};
}

void SoftwareRenderer::drawQuad(const QuadCommand& q) {
    if (m_deferring && m_targets.empty()) {
        // Retained until drawn (drawDeferred()).
        if (q.texture) const_cast<Texture2D*>(q.texture)->retain();
        m_deferred.push_back(q);
        // Its picture decoded now (if it is still to be), as a quad drawn at
        // once would have it: in the order the frame draws them.
        m_deferredVersions.push_back(q.texture && q.texture->pixmanImage() ? q.texture->version() : 0);
        return;
    }
    drawQuadNow(q);
}

void SoftwareRenderer::appendCover(const QuadCommand& q, std::vector<CoverBox>& out) const {
    // Only opaque samples replace what is under them whatever it is, and
    // only untinted: a tint keeps their alpha but its copy may fail to be
    // made. A fraction of a pixel or a scale filters a texel with its
    // neighbours, so in a picture with clear or translucent parts only a
    // whole-pixel copy's opaque bands count.
    if (!q.texture || !q.texture->pixmanImage() || q.texture == current().texture) return;
    if (operatorFor(q.blend) != PIXMAN_OP_OVER || q.opacity != 255 || !(q.color == Color3B::white())) return;
    if (q.texture->knownOpaque()) {
        // Unturned, every sample reads texels of its region alone (clamped
        // at its edges), and a filtered sum of opaque texels is opaque: a
        // mirrored, scaled or fractional draw of an opaque picture (a
        // transition's grab) replaces its whole box too.
        QuadPlace place;
        if (placeQuad(q, m_frameWidth, m_frameHeight, place) && place.aligned)
            out.push_back({place.box.x0, place.box.y0, place.box.x1, place.box.y1});
        return;
    }
    const std::vector<Texture2D::InkSpan>* solid = q.texture->solidBands();
    if (!solid) return;
    QuadPlace place;
    if (!placeQuad(q, m_frameWidth, m_frameHeight, place) || !place.aligned || !place.snapped) return;
    // Texel (c, r) of the texture lands on frame pixel (c - dx, r - dy).
    const auto dx = static_cast<int>(place.sx0 + std::llround(place.targetToSub.tx));
    const auto dy = static_cast<int>(place.sy0 + std::llround(place.targetToSub.ty));
    constexpr int kBand = Texture2D::kInkBandRows;
    const int sx1 = place.sx0 + place.subW, sy1 = place.sy0 + place.subH;
    const std::size_t first = out.size();
    for (int b = place.sy0 / kBand; b <= (sy1 - 1) / kBand && b < int(solid->size()); ++b) {
        const Texture2D::InkSpan& span = (*solid)[static_cast<std::size_t>(b)];
        const int c0 = std::max(span.first, place.sx0), c1 = std::min(span.end, sx1);
        const int r0 = std::max(b * kBand, place.sy0), r1 = std::min((b + 1) * kBand, sy1);
        const Box cover = Box{c0 - dx, r0 - dy, c1 - dx, r1 - dy}.intersect(place.box);
        if (cover.empty()) continue;
        // Bands across the same columns (an opaque backdrop's) as one box.
        if (out.size() > first && out.back().x0 == cover.x0 && out.back().x1 == cover.x1 && out.back().y1 == cover.y0)
            out.back().y1 = cover.y1;
        else
            out.push_back({cover.x0, cover.y0, cover.x1, cover.y1});
    }
}

void SoftwareRenderer::drawDeferred() {
    if (m_deferred.empty()) return;
    // Both lists keep their room from frame to frame.
    std::vector<QuadCommand>& quads = m_drawing;
    std::vector<std::uint64_t>& versions = m_drawingVersions;
    quads.swap(m_deferred);
    versions.swap(m_deferredVersions);
    // From the last quad to the first: the covers of the quads after each
    // one are then the first ones of the list.
    m_covers.clear();
    std::vector<std::size_t>& coveredBefore = m_coveredBefore;
    coveredBefore.assign(quads.size(), 0);
    const bool skip = g_skipCovered.load(std::memory_order_relaxed);
    for (std::size_t i = quads.size(); i-- > 0;) {
        coveredBefore[i] = m_covers.size();
        if (skip) appendCover(quads[i], m_covers);
    }
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const QuadCommand& q = quads[i];
        // Pictures change between frames (a touch's strokes) or as targets,
        // which are pushed only once the quads before are drawn. Were one
        // changed otherwise meanwhile, its quad shows it as it is now.
        if (q.texture && versions[i] != 0 && q.texture->version() != versions[i])
            logOnce("SoftwareRenderer:changed",
                    "SoftwareRenderer: a picture changed between its draw and the end of its frame");
        m_coveredCount = coveredBefore[i];
        drawQuadNow(q);
    }
    m_coveredCount = 0;
    releasePictures(quads);
    quads.clear();
    versions.clear();
}

void SoftwareRenderer::drawQuadNow(const QuadCommand& q) {
    if (!keepQuad(q)) return;
    const Target dst = current();
    if (!dst.image || !q.texture || !q.texture->pixmanImage()) return;
    const pixman_op_t op = operatorFor(q.blend);
    if (!keepsOpaque(op) && !m_targets.empty()) m_targets.back().keepsOpaque = false;
    if (op == PIXMAN_OP_DST) return;
    if (q.opacity == 0 && op != PIXMAN_OP_SRC) return;
    if (q.texture == dst.texture) {
        logOnce("SoftwareRenderer:self", "SoftwareRenderer: a render texture cannot draw itself into itself");
        return;
    }
    QuadPlace place;
    if (!placeQuad(q, dst.width, dst.height, place)) return;
    const Texture2D& tex = *q.texture;
    const int sx0 = place.sx0, sy0 = place.sy0, subW = place.subW, subH = place.subH;
    const int sx1 = sx0 + subW, sy1 = sy0 + subH;
    const Affine& targetToSub = place.targetToSub;
    const bool aligned = place.aligned, snapped = place.snapped;
    const Box box = place.box;
    // The covers of later quads over this one (see drawDeferred()). When
    // they hide all of it, it is not drawn: counted as drawn, as a clear
    // picture is. When they hide half of it or more, its copy or walk is
    // drawn around them (`uncovered` below). Smaller covers are not worth
    // the parts they would cut it into: the pixels they save cost about as
    // much again where the cover then meets frame rows it has not been
    // drawn into lately.
    m_quadCovers.clear();
    if (!dst.texture && m_coveredCount > 0) {
        unsigned long long hidden = 0;
        for (std::size_t i = 0; i < m_coveredCount; ++i) {
            const CoverBox& c = m_covers[i];
            const Box hit = Box{c.x0, c.y0, c.x1, c.y1}.intersect(box);
            if (hit.empty()) continue;
            m_quadCovers.push_back({hit.x0, hit.y0, hit.x1, hit.y1});
            hidden += hit.area();
        }
        // Covers may overlap, but never add up to less than what they hide.
        if (hidden >= box.area()) {
            bool left = false;
            uncoveredParts(box, m_quadCovers, [&](const Box&) { left = true; });
            if (!left) {
                m_quadCovers.clear();
                ++m_drawCount;
                m_compositedPixels += box.area();
                m_hiddenPixels += box.area();
                return;
            }
        }
        if (double(hidden) < double(box.area()) * kCutCoveredShare) m_quadCovers.clear();
    }
    const bool overOrAdd = op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD;
    // Where the texels are clear, OVER and ADD leave the target as it is,
    // under any transform (a sample of clear texels is clear): a canvas not
    // drawn into yet draws nothing, and whole-pixel copies skip the bands'
    // clear margins (see inkParts below). Its box counts as composited all
    // the same, as the pixels a draw skips because they are clear always have.
    const std::vector<Texture2D::InkSpan>* ink = overOrAdd ? tex.inkBands() : nullptr;
    if (ink) {
        bool clear = true;
        for (int b = sy0 / Texture2D::kInkBandRows; clear && b <= (sy1 - 1) / Texture2D::kInkBandRows; ++b) {
            const Texture2D::InkSpan& span = (*ink)[static_cast<std::size_t>(b)];
            clear = std::max(span.first, sx0) >= std::min(span.end, sx1);
        }
        if (clear) {
            ++m_drawCount;
            m_compositedPixels += box.area();
            return;
        }
    }
    noteWritten(dst.texture, box.x0, box.y0, box.x1, box.y1);

    // The span loop over the box, reading the texture as it is. A small
    // source reads from a framed copy, so its rim loads four texels at once
    // too: framed in transparent texels (its surroundings) or, padded, in
    // its own edge texels repeated (what a clamped read gives).
    const auto paintSpans = [&](const SpanPaint& paint) {
        settleBlackUnder(dst, box.x0, box.y0, box.x1, box.y1, false);
        const std::uint32_t* src = tex.data() + static_cast<std::size_t>(sy0) * tex.pixelsWide() + sx0;
        int stride = tex.pixelsWide(), border = 0;
        SpanPaint spans = paint;
        const bool shortCuts = g_turnedShortCuts.load(std::memory_order_relaxed);
        spans.wholeTexels = shortCuts;
        if (subW * subH <= kFramedMaxPixels) {
            Texture2D::RegionInk ink;
            const auto frame = paint.pad ? Texture2D::Frame::Edges : Texture2D::Frame::Clear;
            if (const std::uint32_t* framed = tex.framedRegion(sx0, sy0, subW, subH, kFrameBorder, &ink, frame)) {
                src = framed;
                stride = subW + 2 * kFrameBorder;
                border = kFrameBorder;
                spans.mostlyClear = ink.clearShare >= kMostlyClear;
                // Where a sparkle's or a dot's clear corners are, its samples
                // paint nothing: the loop passes over them.
                if (ink.any && !paint.pad && shortCuts)
                    spans.reach = InkReach::around(ink.colMin, ink.colMax, ink.rowMin, ink.rowMax, ink.sumMin,
                                                   ink.sumMax, ink.diffMin, ink.diffMax);
            }
        }
        m_compositedPixels +=
            compositeTurned(src, subW, subH, stride, border, pixman_image_get_data(dst.image),
                            pixman_image_get_stride(dst.image) / 4, box, targetToSub, spans);
        ++m_drawCount;
    };

    if (!aligned && (op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD)) {
        // Turned quads read the texture as it is: the tint is a step of the
        // span loop, not a tinted copy made for each draw.
        const SpanPaint paint{q.color.r, q.color.g, q.color.b, q.opacity, op == PIXMAN_OP_ADD};
        paintSpans(paint);
        return;
    }

    // Unturned quads at whole-pixel scale: a row walk, see UnitWalk.
    UnitWalk walk;
    bool walks = false;
    if (overOrAdd && snapped) {
        walk.col0 = box.x0 + std::llround(targetToSub.tx);
        walk.row0 = box.y0 + std::llround(targetToSub.ty);
        // The copy reads only inside the region (pixman's copy reads nothing beyond it).
        walks = walk.col0 >= 0 && walk.row0 >= 0 && walk.col0 + box.width() <= subW && walk.row0 + box.height() <= subH;
    } else if (overOrAdd) {
        walks = unitWalk(targetToSub, box, walk);
    }
    const bool onBlack = blackPending(dst) && op == PIXMAN_OP_OVER;
    // An opaque picture drawn OVER at full opacity, unturned (every sample
    // reads only its texels), replaces every pixel of its box: whatever was
    // still to be cleared there need not be. Asked only while something is
    // owed and the draw does not go over black anyway, since the answer
    // costs a pass over a changed texture (a transition's grab).
    const bool replacesBox =
        op == PIXMAN_OP_OVER && q.opacity == 255 && aligned && !onBlack && blackOwed(dst) && tex.isOpaque();
    const auto settle = [&] { settleBlackUnder(dst, box.x0, box.y0, box.x1, box.y1, replacesBox); };
    const bool tinted = !(q.color == Color3B::white());
    // Small tinted quads that do not walk (particles, scaled) are tinted in
    // the span loop rather than through a tinted copy made for each draw;
    // it samples with 8-bit weights where pixman has 7, a level or two apart.
    if (overOrAdd && tinted && !walks && subW * subH <= kOnTheFlyTintMaxPixels) {
        SpanPaint paint{q.color.r, q.color.g, q.color.b, q.opacity, op == PIXMAN_OP_ADD};
        paint.pad = true;
        paintSpans(paint);
        return;
    }

    // Source pixels, tinted when the node's colour is not white.
    const std::uint32_t* bits = nullptr;
    int strideBytes = 0;
    if (q.color == Color3B::white()) {
        bits = tex.data() + static_cast<std::size_t>(sy0) * tex.pixelsWide() + sx0;
        strideBytes = tex.pixelsWide() * 4;
    } else if (subW * subH <= kOnTheFlyTintMaxPixels) {
        m_scratch.resize(static_cast<std::size_t>(subW) * subH);
        for (int y = 0; y < subH; ++y)
            Texture2D::tintPixels(tex.data() + static_cast<std::size_t>(sy0 + y) * tex.pixelsWide() + sx0,
                                  m_scratch.data() + static_cast<std::size_t>(y) * subW, std::size_t(subW), q.color);
        bits = m_scratch.data();
        strideBytes = subW * 4;
    } else {
        pixman_image_t* tinted = tex.tintedImage(q.color);
        if (!tinted) return;
        bits = pixman_image_get_data(tinted) + static_cast<std::size_t>(sy0) * tex.pixelsWide() + sx0;
        strideBytes = pixman_image_get_stride(tinted);
    }
    // Pixman copies whole-pixel placements fast itself (natively, see
    // kWalkWholePixelCopies); the walk takes the mirrored and fractional
    // ones, and the frame's first draw over black.
    // A walk writes every pixel of its box: onto a target still to be made
    // black, it paints over black there and the rest is filled.
    const auto walkMode = [&] {
        if (onBlack) {
            settleBlackUnder(dst, box.x0, box.y0, box.x1, box.y1, true);
            return UnitMode::OverOnBlack;
        }
        settle();
        return op == PIXMAN_OP_ADD ? UnitMode::Add : UnitMode::Over;
    };
    // `draw` gets the parts of `part` (walked `at`) that no cover hides:
    // those pixels are replaced whatever is drawn there now. Over black
    // too, as the copy that covers them writes them.
    const auto uncovered = [&](const Box& part, const UnitWalk& at, auto&& draw) {
        if (m_quadCovers.empty()) {
            draw(part, at);
            return;
        }
        m_hiddenPixels += part.area();
        uncoveredParts(part, m_quadCovers, [&](const Box& sub) {
            m_hiddenPixels -= sub.area();
            UnitWalk moved = at;
            moved.col0 = at.col0 + at.sx * std::int64_t(sub.x0 - part.x0);
            moved.row0 = at.row0 + at.sy * std::int64_t(sub.y0 - part.y0);
            draw(sub, moved);
        });
    };
    // A copy or a walk, OVER or ADD, is drawn in parts of its box, row by
    // row across the columns whose texels may hold something, as the bands
    // of the picture tell (a canvas drawn into in one place, a figure's clear
    // margins). A pixel reads its texel column and row, and between columns
    // or rows the next one too, clamped to the region. Where all of those lie
    // outside their bands' spans, its sample is clear and paints nothing, so
    // it is left out. Rows across the same columns go as one part. `draw`
    // gets each part with the walk from the part's first pixel: a walk's
    // pixel depends on its texels alone, so a part paints what the whole box
    // paints there. Over black, a walk must write its whole box.
    const auto inkParts = [&](const UnitWalk& from, auto&& draw) {
        if (!ink || onBlack) {
            uncovered(box, from, draw);
            return;
        }
        constexpr int kBand = Texture2D::kInkBandRows;
        constexpr std::int64_t kFar = std::int64_t(1) << 40;
        const int kx = from.wx ? 1 : 0, ky = from.wy ? 1 : 0;
        const auto bandOf = [&](std::int64_t row) {
            const std::int64_t r = std::clamp<std::int64_t>(row, 0, subH - 1) + sy0;
            return (*ink)[static_cast<std::size_t>(std::clamp<std::int64_t>(r / kBand, 0, int(ink->size()) - 1))];
        };
        // The union of the two bands' spans, in region columns, as target columns.
        const auto columnsInked = [&](const Texture2D::InkSpan& a, const Texture2D::InkSpan& b) {
            std::int64_t f = subW, e = 0;
            for (const Texture2D::InkSpan* span : {&a, &b}) {
                if (span->end <= span->first) continue;
                f = std::min<std::int64_t>(f, span->first - sx0);
                e = std::max<std::int64_t>(e, span->end - sx0);
            }
            f = std::max<std::int64_t>(f, 0);
            e = std::min<std::int64_t>(e, subW);
            if (f >= e) return std::pair<int, int>{box.x0, box.x0};
            // Column c (and c + kx) read ink when c is in [lowC, highC); the
            // region's edge columns stand for every column beyond them.
            const std::int64_t lowC = f == 0 ? -kFar : f - kx;
            const std::int64_t highC = e == subW ? kFar : e;
            std::int64_t x0, x1;
            if (from.sx > 0) {
                x0 = box.x0 + lowC - from.col0;
                x1 = box.x0 + highC - from.col0;
            } else {
                x0 = box.x0 + from.col0 - highC + 1;
                x1 = box.x0 + from.col0 - lowC + 1;
            }
            x0 = std::clamp<std::int64_t>(x0, box.x0, box.x1);
            x1 = std::clamp<std::int64_t>(x1, x0, box.x1);
            return std::pair<int, int>{int(x0), int(x1)};
        };
        // The target columns of row y whose texels may hold ink, [x0, x1).
        // They follow from the row's two bands alone, which change once in
        // kBand rows: worked out again only then (a brush stamp's rows spent
        // a seventh of their time here).
        const auto same = [](const Texture2D::InkSpan& x, const Texture2D::InkSpan& y) {
            return x.first == y.first && x.end == y.end;
        };
        bool known = false;
        Texture2D::InkSpan lastA{}, lastB{};
        std::pair<int, int> lastColumns;
        const auto inkedColumns = [&](int y) {
            const std::int64_t row = from.row0 + from.sy * std::int64_t(y - box.y0);
            const Texture2D::InkSpan a = bandOf(row);
            const Texture2D::InkSpan b = bandOf(row + ky);
            if (known && same(a, lastA) && same(b, lastB)) return lastColumns;
            known = true;
            lastA = a;
            lastB = b;
            lastColumns = columnsInked(a, b);
            return lastColumns;
        };
        const auto drawPart = [&](const Box& part) {
            UnitWalk at = from;
            at.col0 = from.col0 + from.sx * std::int64_t(part.x0 - box.x0);
            at.row0 = from.row0 + from.sy * std::int64_t(part.y0 - box.y0);
            uncovered(part, at, draw);
        };
        // Neighbouring rows across the same columns go as one part.
        Box part{};
        for (int y = box.y0; y < box.y1; ++y) {
            const auto [x0, x1] = inkedColumns(y);
            if (!part.empty() && (x0 != part.x0 || x1 != part.x1)) {
                drawPart(part);
                part = {};
            }
            if (x0 < x1) part = part.empty() ? Box{x0, y, x1, y + 1} : Box{part.x0, part.y0, part.x1, y + 1};
        }
        if (!part.empty()) drawPart(part);
    };
    // Natively with AVX2, whole-pixel OVER at full opacity takes the walk's
    // eight-wide copy too (see overCopyWide), but an opaque picture keeps
    // pixman's plain copy below.
#ifdef TAVOLIN_WIDE_SPANS
    const bool wideOver = op == PIXMAN_OP_OVER && q.opacity == 255 && wideLoops();
#else
    constexpr bool wideOver = false;
#endif
    const bool wideCopy = wideOver && !(tex.knownOpaque() && !tinted);
    const std::uint32_t tintKey = (std::uint32_t(q.color.r) << 16) | (std::uint32_t(q.color.g) << 8) | q.color.b;
    if (walks &&
        (kWalkWholePixelCopies || wideCopy || onBlack || walk.sx < 0 || walk.sy < 0 || walk.wx != 0 || walk.wy != 0)) {
        const UnitMode mode = walkMode();
        // A picture held still at a fraction of a pixel (the spa's figure,
        // half a pixel down, frame after frame) is filtered once into a copy
        // at its place, and the copy then goes as a whole-pixel copy: each
        // pixel is the filtered sample the walk would paint, painted the same
        // way, at the cost of a plain copy. A picture moving every frame only
        // has its walk remembered, never copied (see Texture2D::derivedCopy).
        if ((walk.wx != 0 || walk.wy != 0) && box.area() <= kMaxScaledCopyPixels) {
            const std::int64_t steps = (std::int64_t(walk.sx + 1)) | (std::int64_t(walk.sy + 1) << 2) |
                                       (std::int64_t(walk.wx) << 4) | (std::int64_t(walk.wy) << 12);
            const Texture2D::DerivedKey key{sx0,       sy0,   subW,        subH,         tintKey, walk.col0,
                                            walk.row0, steps, box.width(), box.height(), 0,       kLerpedCopy};
            bool fill = false;
            if (std::uint32_t* copy = tex.derivedCopy(key, static_cast<std::size_t>(box.area()), fill)) {
                const int w = box.width(), h = box.height();
                // Added onto clear pixels: the filtered texels as they are.
                if (fill)
                    compositeUnit(bits, subW, subH, strideBytes / 4, copy, w, Box{0, 0, w, h}, walk, 255u,
                                  UnitMode::Add);
                m_compositedPixels +=
                    compositeUnit(copy, w, h, w, pixman_image_get_data(dst.image),
                                  pixman_image_get_stride(dst.image) / 4, box, UnitWalk{}, q.opacity, mode);
                ++m_drawCount;
                return;
            }
        }
        inkParts(walk, [&](const Box& part, const UnitWalk& at) {
            compositeUnit(bits, subW, subH, strideBytes / 4, pixman_image_get_data(dst.image),
                          pixman_image_get_stride(dst.image) / 4, part, at, q.opacity, mode);
        });
        m_compositedPixels += box.area();
        ++m_drawCount;
        return;
    }
    // Unturned quads at other scales drawn the same way frame after frame
    // (the style menu's thumbnails at half size) are filtered once into a
    // copy at the size they are drawn, with pixman's bilinear sums (see
    // ScaledWalk), and then composited as a whole-pixel copy: the pixels
    // pixman's bilinear path gives, at the cost of a plain copy. A layer
    // drawn differently each frame is walked straight into the target where
    // that beats pixman (kWalkScaledEveryFrame), else left to pixman.
    ScaledWalk scaled;
    const bool scaledWalks =
        kWalkScaledQuads && overOrAdd && aligned && !snapped && !walks && scaledWalk(targetToSub, box, scaled);
    if (scaledWalks && box.area() <= kMaxScaledCopyPixels) {
        const Texture2D::DerivedKey key{sx0,       sy0,       subW,      subH,        tintKey,      scaled.u0,
                                        scaled.v0, scaled.du, scaled.dv, box.width(), box.height(), kScaledCopy};
        bool fill = false;
        if (std::uint32_t* copy = tex.derivedCopy(key, static_cast<std::size_t>(box.area()), fill)) {
            const int w = box.width(), h = box.height();
            // Added onto clear pixels: the filtered texels as they are.
            if (fill)
                compositeScaled(bits, subW, subH, strideBytes / 4, copy, w, Box{0, 0, w, h}, scaled, 255u,
                                UnitMode::Add);
            if (kWalkWholePixelCopies || wideOver || onBlack) {
                const UnitMode mode = walkMode();
                m_compositedPixels += compositeUnit(copy, w, h, w, pixman_image_get_data(dst.image),
                                                    pixman_image_get_stride(dst.image) / 4, box, UnitWalk{}, q.opacity,
                                                    mode);
                ++m_drawCount;
                return;
            }
            settle();
            ImageRef src(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, copy, w * 4));
            if (!src) return;
            ImageRef mask(opacityMask(q.opacity));
            pixman_image_composite32(op, src.image, mask.image, dst.image, 0, 0, 0, 0, box.x0, box.y0, w, h);
            ++m_drawCount;
            m_compositedPixels += box.area();
            return;
        }
    }
    if (kWalkScaledEveryFrame && scaledWalks) {
        const UnitMode mode = walkMode();
        m_compositedPixels += compositeScaled(bits, subW, subH, strideBytes / 4, pixman_image_get_data(dst.image),
                                              pixman_image_get_stride(dst.image) / 4, box, scaled, q.opacity, mode);
        ++m_drawCount;
        return;
    }
    settle();
    ImageRef src(pixman_image_create_bits(PIXMAN_a8r8g8b8, subW, subH, const_cast<std::uint32_t*>(bits), strideBytes));
    if (!src) return;
    ImageRef mask(opacityMask(q.opacity));

    if (snapped) {
        // A whole-pixel copy: no transform, pixman's fastest path. An opaque
        // picture OVER at full opacity gives its texels as they are: a plain
        // copy of the rows, without OVER's look at every group's alpha.
        const pixman_op_t copyOp =
            op == PIXMAN_OP_OVER && q.opacity == 255 && !tinted && tex.knownOpaque() ? PIXMAN_OP_SRC : op;
        UnitWalk copy;
        copy.col0 = box.x0 + std::llround(targetToSub.tx);
        copy.row0 = box.y0 + std::llround(targetToSub.ty);
        inkParts(copy, [&](const Box& part, const UnitWalk& at) {
            pixman_image_composite32(copyOp, src.image, mask.image, dst.image, static_cast<int>(at.col0),
                                     static_cast<int>(at.row0), 0, 0, part.x0, part.y0, part.width(), part.height());
        });
        ++m_drawCount;
        m_compositedPixels += box.area();
        return;
    }
    int srcX = box.x0, srcY = box.y0;
    {
        if (!placeSource(src.image, targetToSub, box, srcX, srcY)) return;
        pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src.image, aligned ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    }
    pixman_image_composite32(op, src.image, mask.image, dst.image, srcX, srcY, 0, 0, box.x0, box.y0, box.width(),
                             box.height());
    ++m_drawCount;
    m_compositedPixels += box.area();
}

void SoftwareRenderer::drawTriangles(const Texture2D& texture, std::span<const TexturedVertex> vertices, Color3B color,
                                     std::uint8_t opacity, BlendFunc blend) {
    drawDeferred();
    stopReusing(false);
    const Target dst = drawTarget();
    if (!dst.image || !texture.pixmanImage() || vertices.size() < 3) return;
    const pixman_op_t op = operatorFor(blend);
    if (!keepsOpaque(op) && !m_targets.empty()) m_targets.back().keepsOpaque = false;
    if (op == PIXMAN_OP_DST || (opacity == 0 && op != PIXMAN_OP_SRC)) return;
    if (&texture == dst.texture) {
        logOnce("SoftwareRenderer:self", "SoftwareRenderer: a render texture cannot draw itself into itself");
        return;
    }
    pixman_image_t* texImage = texture.tintedImage(color);
    if (!texImage) return;
    const std::size_t count = vertices.size() / 3;

    std::vector<pixman_triangle_t> batch;
    std::size_t i = 0;
    while (i < count) {
        Affine mapping;
        if (!triangleMapping(&vertices[i * 3], mapping)) {
            ++i;
            continue;
        }
        // Neighbours with the same texture mapping share one coverage mask, so
        // their common edges add up to full coverage instead of leaving seams.
        batch.clear();
        double minX = vertices[i * 3].position.x, maxX = minX;
        double minY = vertices[i * 3].position.y, maxY = minY;
        std::size_t j = i;
        for (; j < count; ++j) {
            const TexturedVertex* v = &vertices[j * 3];
            Affine m;
            if (!triangleMapping(v, m)) break;
            if (j > i && !m.near(mapping, kSameMappingTolerance)) break;
            pixman_triangle_t tri;
            if (fixedTriangle({v[0].position.x, v[0].position.y}, {v[1].position.x, v[1].position.y},
                              {v[2].position.x, v[2].position.y}, tri))
                batch.push_back(tri);
            for (int k = 0; k < 3; ++k) {
                minX = std::min(minX, double(v[k].position.x));
                maxX = std::max(maxX, double(v[k].position.x));
                minY = std::min(minY, double(v[k].position.y));
                maxY = std::max(maxY, double(v[k].position.y));
            }
        }
        i = j;
        const Box box = coverBox(minX, minY, maxX, maxY, dst.width, dst.height);
        if (box.empty() || batch.empty()) continue;
        noteWritten(dst.texture, box.x0, box.y0, box.x1, box.y1);

        // A whole-pixel mapping (a grabbed scene cut by a wipe's fan) reads one
        // texel per pixel: each row is composited here through its coverage
        // as soon as the coverage is known, the same pixels as pixman's
        // through a mask, with no mask of the whole box to clear, fill and
        // read back.
        const bool wholePixels = op == PIXMAN_OP_OVER && mapping.axisAligned() && std::abs(mapping.a - 1) < 1e-9 &&
                                 std::abs(mapping.d - 1) < 1e-9 &&
                                 std::abs(mapping.tx - std::round(mapping.tx)) < kPixelSnapTolerance &&
                                 std::abs(mapping.ty - std::round(mapping.ty)) < kPixelSnapTolerance;
        if (wholePixels) {
            const double col0 = box.x0 + std::round(mapping.tx), row0 = box.y0 + std::round(mapping.ty);
            if (col0 >= 0 && row0 >= 0 && col0 + box.width() <= texture.pixelsWide() &&
                row0 + box.height() <= texture.pixelsHigh()) {
                const int stridePx = pixman_image_get_stride(texImage) / 4;
                const std::uint32_t* corner = pixman_image_get_data(texImage) +
                                              static_cast<std::ptrdiff_t>(row0) * stridePx +
                                              static_cast<std::ptrdiff_t>(col0);
                std::uint32_t* frame = pixman_image_get_data(dst.image);
                const int frameStridePx = pixman_image_get_stride(dst.image) / 4;
                m_maskScratch.resize(static_cast<std::size_t>(box.width()));
                struct CoveredRows {
                    const std::uint32_t* corner;
                    int stridePx;
                    std::uint32_t* frame;
                    int frameStridePx;
                    const Box& box;
                    std::uint8_t* coverage;
                    std::uint8_t opacity;
                    bool opaque;
                    std::uint8_t* row(int) const { return coverage; }
                    void done(int y) const {
                        const int n = box.width();
                        // The opacity, as pixman's IN of it into the mask.
                        if (opacity != 255)
                            for (int i = 0; i < n; ++i) coverage[i] = std::uint8_t(scaleChannel(coverage[i], opacity));
                        const std::uint32_t* in = corner + static_cast<std::ptrdiff_t>(y) * stridePx;
                        // The texels kPrefetchRows rows on (see compositeUnit).
                        const std::uint32_t* ahead =
                            y + kPrefetchRows < box.height() ? in + std::ptrdiff_t(kPrefetchRows) * stridePx : in;
                        compositeCoveredRow(in,
                                            frame + static_cast<std::ptrdiff_t>(box.y0 + y) * frameStridePx + box.x0, n,
                                            coverage, ahead, opaque);
                    }
                };
                coverTriangles(box.width(), box.height(), -box.x0, -box.y0, batch,
                               CoveredRows{corner, stridePx, frame, frameStridePx, box, m_maskScratch.data(), opacity,
                                           texture.knownOpaque()});
                m_compositedPixels += box.area();
                ++m_drawCount;
                continue;
            }
        }
        const int maskStride = (box.width() + 3) & ~3;
        m_maskScratch.assign(static_cast<std::size_t>(maskStride) * box.height(), 0);
        ImageRef mask(pixman_image_create_bits(PIXMAN_a8, box.width(), box.height(),
                                               reinterpret_cast<std::uint32_t*>(m_maskScratch.data()), maskStride));
        if (!mask) continue;
        struct MaskRows {
            std::uint8_t* mask;
            int stride;
            std::uint8_t* row(int y) const { return mask + static_cast<std::ptrdiff_t>(y) * stride; }
            void done(int) const {}
        };
        coverTriangles(box.width(), box.height(), -box.x0, -box.y0, batch, MaskRows{m_maskScratch.data(), maskStride});
        if (ImageRef fade(opacityMask(opacity)); fade)
            pixman_image_composite32(PIXMAN_OP_IN, fade.image, nullptr, mask.image, 0, 0, 0, 0, 0, 0, box.width(),
                                     box.height());
        ImageRef src(pixman_image_create_bits(PIXMAN_a8r8g8b8, texture.pixelsWide(), texture.pixelsHigh(),
                                              pixman_image_get_data(texImage), pixman_image_get_stride(texImage)));
        if (!src) continue;
        int srcX = 0, srcY = 0;
        if (!placeSource(src.image, mapping, box, srcX, srcY)) continue;
        pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(op, src.image, mask.image, dst.image, srcX, srcY, 0, 0, box.x0, box.y0, box.width(),
                                 box.height());
        ++m_drawCount;
        m_compositedPixels += box.area();
    }
}

void SoftwareRenderer::fillRect(Size size, const AffineTransform& toTarget, Color4B color) {
    drawDeferred();
    stopReusing(false);
    const Target dst = drawTarget();
    if (!dst.image || color.a == 0 || !(size.width > 0) || !(size.height > 0)) return;
    const Affine t = Affine::from(toTarget);
    if (std::abs(t.det()) < kMinDeterminant || !std::isfinite(t.det())) return;
    const Bounds b = transformedBounds(t, 0, 0, size.width, size.height);
    if (kFillOwnLoop && t.axisAligned()) {
        const Box box = centreBox(b.minX, b.minY, b.maxX, b.maxY, dst.width, dst.height);
        if (box.empty()) return;
        noteWritten(dst.texture, box.x0, box.y0, box.x1, box.y1);
        fillOver(pixman_image_get_data(dst.image), pixman_image_get_stride(dst.image) / 4, box,
                 packPremultiplied(color));
        m_compositedPixels += box.area();
        ++m_drawCount;
        return;
    }
    ImageRef src(solid(packPremultiplied(color)));
    if (!src) return;
    if (t.axisAligned()) {
        const Box box = centreBox(b.minX, b.minY, b.maxX, b.maxY, dst.width, dst.height);
        if (box.empty()) return;
        noteWritten(dst.texture, box.x0, box.y0, box.x1, box.y1);
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, box.x0, box.y0, box.width(),
                                 box.height());
        m_compositedPixels += box.area();
    } else {
        const auto p00 = t.apply(0, 0), p10 = t.apply(size.width, 0);
        const auto p01 = t.apply(0, size.height), p11 = t.apply(size.width, size.height);
        pixman_triangle_t tris[2];
        if (!fixedTriangle(p00, p10, p11, tris[0]) || !fixedTriangle(p00, p11, p01, tris[1])) return;
        // Anti-aliased edges reach into the pixels around the bounds.
        const Box edges = coverBox(b.minX - 1, b.minY - 1, b.maxX + 1, b.maxY + 1, dst.width, dst.height);
        noteWritten(dst.texture, edges.x0, edges.y0, edges.x1, edges.y1);
        pixman_composite_triangles(PIXMAN_OP_OVER, src.image, dst.image, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
    }
    ++m_drawCount;
}

void SoftwareRenderer::strokeRect(const Rect& rect, const AffineTransform& toTarget, Color4B color) {
    drawDeferred();
    stopReusing(false);
    const Target dst = drawTarget();
    if (!dst.image || color.a == 0) return;
    const Affine t = Affine::from(toTarget);
    if (!std::isfinite(t.det())) return;
    ImageRef src(solid(packPremultiplied(color)));
    if (!src) return;
    const Bounds outline = transformedBounds(t, rect.minX(), rect.minY(), rect.maxX(), rect.maxY());
    if (t.axisAligned()) {
        // Four one-pixel bands just inside the rectangle's pixels.
        Box box{clampInt(std::floor(outline.minX + 0.5), -1, dst.width + 1),
                clampInt(std::floor(outline.minY + 0.5), -1, dst.height + 1),
                clampInt(std::floor(outline.maxX + 0.5), -1, dst.width + 1),
                clampInt(std::floor(outline.maxY + 0.5), -1, dst.height + 1)};
        box.x1 = std::max(box.x1, box.x0 + 1);
        box.y1 = std::max(box.y1, box.y0 + 1);
        const Box frame{0, 0, dst.width, dst.height};
        const Box bands[4] = {{box.x0, box.y0, box.x1, box.y0 + 1},
                              {box.x0, box.y1 - 1, box.x1, box.y1},
                              {box.x0, box.y0, box.x0 + 1, box.y1},
                              {box.x1 - 1, box.y0, box.x1, box.y1}};
        for (const Box& band : bands) {
            const Box c = band.intersect(frame);
            if (c.empty()) continue;
            noteWritten(dst.texture, c.x0, c.y0, c.x1, c.y1);
            pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, c.x0, c.y0, c.width(),
                                     c.height());
        }
    } else {
        // A turned outline: each side as a thin quad one pixel wide.
        const std::array<std::array<double, 2>, 4> p = {
            t.apply(rect.minX(), rect.minY()), t.apply(rect.maxX(), rect.minY()), t.apply(rect.maxX(), rect.maxY()),
            t.apply(rect.minX(), rect.maxY())};
        std::vector<pixman_triangle_t> tris;
        for (int k = 0; k < 4; ++k) {
            const auto& a = p[k];
            const auto& b = p[(k + 1) % 4];
            const double dx = b[0] - a[0], dy = b[1] - a[1];
            const double len = std::hypot(dx, dy);
            if (len < 1e-9) continue;
            const double nx = -dy / len * 0.5, ny = dx / len * 0.5;
            const std::array<double, 2> q0{a[0] + nx, a[1] + ny}, q1{b[0] + nx, b[1] + ny};
            const std::array<double, 2> q2{b[0] - nx, b[1] - ny}, q3{a[0] - nx, a[1] - ny};
            pixman_triangle_t side[2];
            if (!fixedTriangle(q0, q1, q2, side[0]) || !fixedTriangle(q0, q2, q3, side[1])) continue;
            tris.insert(tris.end(), side, side + 2);
        }
        if (!tris.empty()) {
            // The sides reach half a pixel beyond the corners.
            const Box edges =
                coverBox(outline.minX - 1, outline.minY - 1, outline.maxX + 1, outline.maxY + 1, dst.width, dst.height);
            noteWritten(dst.texture, edges.x0, edges.y0, edges.x1, edges.y1);
            pixman_composite_triangles(PIXMAN_OP_OVER, src.image, dst.image, PIXMAN_a8, 0, 0, 0, 0,
                                       static_cast<int>(tris.size()), tris.data());
        }
    }
    ++m_drawCount;
}

void SoftwareRenderer::pushTarget(Texture2D& target) {
    drawDeferred();
    Pushed p;
    p.texture = &target;
    m_targets.push_back(std::move(p));
}

void SoftwareRenderer::pushBlackTarget(Texture2D& target) {
    drawDeferred();
    // Filled (and so marked changed) tile by tile by its draws, the rest at its pop.
    Pushed p;
    p.texture = &target;
    p.blackPending = true;
    p.keepsOpaque = true;
    p.clear.wide = (target.pixelsWide() + kClearTile - 1) / kClearTile;
    p.clear.pending = p.clear.wide * ((target.pixelsHigh() + kClearTile - 1) / kClearTile);
    p.clear.tile.assign(static_cast<std::size_t>(p.clear.pending), 1);
    // Its recipe: reused when the target still holds what it made, else
    // made again from the quads that come. A target pushed while it is
    // pushed already (drawn into itself) has none.
    const bool inUse =
        std::any_of(m_targets.begin(), m_targets.end(), [&](const Pushed& other) { return other.texture == &target; });
    if (!inUse) {
        auto it =
            std::find_if(m_recipes.begin(), m_recipes.end(), [&](const Recipe& r) { return r.target == &target; });
        if (it != m_recipes.end() && it->complete && it->version == target.version()) {
            p.reusing = true;
        } else {
            if (it == m_recipes.end()) {
                // A new slot, or the one used longest ago that no pushed
                // target draws into (their slots must stay where they are).
                if (m_recipes.size() < kMaxRecipes) {
                    m_recipes.push_back({});
                    it = m_recipes.end() - 1;
                } else {
                    for (auto r = m_recipes.begin(); r != m_recipes.end(); ++r) {
                        const bool pushed = std::any_of(m_targets.begin(), m_targets.end(), [&](const Pushed& other) {
                            return other.recipe == static_cast<int>(r - m_recipes.begin());
                        });
                        if (!pushed && (it == m_recipes.end() || r->used < it->used)) it = r;
                    }
                }
            }
            if (it != m_recipes.end()) {
                it->target = &target;
                it->version = 0;  // known again at the pop
                it->quads.clear();
                it->complete = true;
            }
        }
        if (it != m_recipes.end()) {
            it->used = ++m_recipeClock;
            p.recipe = static_cast<int>(it - m_recipes.begin());
        }
    }
    m_targets.push_back(std::move(p));
}

bool SoftwareRenderer::keepQuad(const QuadCommand& q) {
    if (m_targets.empty() || m_targets.back().recipe < 0) return true;
    Pushed& top = m_targets.back();
    Recipe& recipe = m_recipes[static_cast<std::size_t>(top.recipe)];
    const std::uint64_t version = q.texture ? q.texture->version() : 0;
    if (top.reusing) {
        if (top.matched < recipe.quads.size() && recipe.quads[top.matched].textureVersion == version &&
            sameQuad(recipe.quads[top.matched].quad, q)) {
            // Held with its picture, which must still be there to draw it
            // (retaining changes no pixel of it).
            if (q.texture) const_cast<Texture2D*>(q.texture)->retain();
            top.held.push_back(q);
            ++top.matched;
            return false;
        }
        stopReusing(true);
    }
    if (recipe.complete) recipe.quads.push_back({q, version});
    return true;
}

void SoftwareRenderer::stopReusing(bool complete) {
    if (m_targets.empty() || m_targets.back().recipe < 0) return;
    if (m_targets.back().reusing) {
        Pushed& top = m_targets.back();
        top.reusing = false;
        // Drawn now, and so kept in the recipe again, as if never held.
        m_recipes[static_cast<std::size_t>(top.recipe)].quads.clear();
        const std::vector<QuadCommand> held = std::move(top.held);
        top.held.clear();
        top.matched = 0;
        for (const QuadCommand& h : held) drawQuad(h);
        releasePictures(held);
    }
    if (!complete) m_recipes[static_cast<std::size_t>(m_targets.back().recipe)].complete = false;
}

void SoftwareRenderer::popTarget() {
    if (m_targets.empty()) {
        logOnce("SoftwareRenderer:pop", "SoftwareRenderer: popTarget without pushTarget; ignored");
        return;
    }
    if (Pushed& top = m_targets.back(); top.reusing) {
        const Recipe& recipe = m_recipes[static_cast<std::size_t>(top.recipe)];
        if (top.matched == recipe.quads.size()) {
            // Drawn as last time: it holds those very pixels already.
            releasePictures(top.held);
            m_targets.pop_back();
            ++m_targetsKept;
            return;
        }
        stopReusing(true);  // fewer quads than last time
    }
    // What no draw covered is black.
    settleBlack(current());
    Texture2D* t = m_targets.back().texture;
    const int recipe = m_targets.back().recipe;
    const bool opaque = m_targets.back().keepsOpaque;
    m_targets.pop_back();
    t->pixelsDrawn(opaque);  // tinted copies of it are stale now
    if (recipe >= 0) m_recipes[static_cast<std::size_t>(recipe)].version = t->version();
}

bool SoftwareRenderer::untouchedBlack() const {
    // The frame's quads put off are drawn first, as the next draw of
    // anything else would: what the frame will hold does not change.
    if (!m_deferred.empty()) const_cast<SoftwareRenderer*>(this)->drawDeferred();
    return blackPending(current());
}

// Follows the pushed target, so the size changes with pushTarget and popTarget.
Size SoftwareRenderer::targetSize() const {
    const Target t = current();
    return {float(t.width), float(t.height)};
}

void SoftwareRenderer::invalidate() {
    drawDeferred();
    // Nothing lives on a GPU; only scratch memory can go.
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    m_maskScratch.clear();
    m_maskScratch.shrink_to_fit();
}

void SoftwareRenderer::restoreDefaults() {}

FramePixels SoftwareRenderer::frame() const {
    // Whatever no draw has covered yet is black.
    clearFrameUnder(0, 0, m_frameWidth, m_frameHeight, false);
    return {m_frameWidth, m_frameHeight, m_frameImage ? m_framePixels.data() : nullptr};
}

bool SoftwareRenderer::saveFramePng(const std::string& path) const {
    if (!m_frameImage) {
        log("SoftwareRenderer: no frame to save to \"%s\"", path.c_str());
        return false;
    }
    clearFrameUnder(0, 0, m_frameWidth, m_frameHeight, false);
    return Image::savePng(path, m_framePixels.data(), m_frameWidth, m_frameHeight, m_frameWidth);
}

}  // namespace engine
