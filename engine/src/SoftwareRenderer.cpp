#include "engine/SoftwareRenderer.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// Turned quads' runs go eight pixels a step with AVX2 where the processor
// has it (asked at run time: the package is built for every x86-64). Not
// in the browser, whose SIMD is 128 bits wide.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(__EMSCRIPTEN__) && (defined(__GNUC__) || defined(__clang__))
#define TAVOLIN_WIDE_SPANS 1
#include <immintrin.h>
#define TAVOLIN_AVX2 __attribute__((target("avx2")))
#endif

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Texture2D.h"

namespace engine {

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
/// A turned source is read in memory order before its span loop (see
/// warmRegion) when a step along a row moves at least this many texel rows,
/// and its region, frame included, is within these sizes in bytes: smaller
/// ones (particles) are mostly still cached from the last draw, larger ones
/// would not stay in a core's cache anyway.
constexpr double kSteepRowStep = 0.25;
constexpr std::size_t kWarmMinBytes = 16 * 1024;
constexpr std::size_t kWarmMaxBytes = 512 * 1024;
#ifdef __SSE2__
/// From this size of a turned quad's source on, its four-pixel span loop asks
/// for the texels of the samples this many groups of four ahead (see
/// compositeTurned). Smaller sources (particles) stay cached from draw to draw.
constexpr std::size_t kPrefetchMinBytes = 64 * 1024;
constexpr int kPrefetchGroups = 8;
#endif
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

// --- types --------------------------------------------------------------------------------

/// Double-precision affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine from(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
    [[nodiscard]] double det() const { return a * d - b * c; }
    [[nodiscard]] Affine inverted() const {
        const double k = 1.0 / det();
        return {d * k, -b * k, -c * k, a * k, (c * ty - d * tx) * k, (b * tx - a * ty) * k};
    }
    /// this after f: (this ∘ f)(p) = this(f(p)).
    [[nodiscard]] Affine after(const Affine& f) const {
        return {a * f.a + c * f.b, b * f.a + d * f.b,        a * f.c + c * f.d,
                b * f.c + d * f.d, a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
    }
    [[nodiscard]] std::array<double, 2> apply(double x, double y) const {
        return {a * x + c * y + tx, b * x + d * y + ty};
    }
    [[nodiscard]] bool axisAligned() const { return std::abs(b) < 1e-9 && std::abs(c) < 1e-9; }
    [[nodiscard]] bool near(const Affine& o, double tol) const {
        const double scale = std::max({1.0, std::abs(tx), std::abs(ty)});
        return std::abs(a - o.a) < tol && std::abs(b - o.b) < tol && std::abs(c - o.c) < tol &&
               std::abs(d - o.d) < tol && std::abs(tx - o.tx) < tol * scale && std::abs(ty - o.ty) < tol * scale;
    }
};

/// A pixel box [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] int width() const { return x1 - x0; }
    [[nodiscard]] int height() const { return y1 - y0; }
    [[nodiscard]] unsigned long long area() const {
        return empty() ? 0ull : static_cast<unsigned long long>(width()) * static_cast<unsigned long long>(height());
    }
    [[nodiscard]] Box intersect(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

/// Releases a pixman image at the end of a scope.
struct ImageRef {
    pixman_image_t* image = nullptr;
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
    if (!(v > lo)) return lo;  // also NaN
    if (v > hi) return hi;
    return static_cast<int>(v);
}

/// Pixels whose centres lie in [minX, maxX) x [minY, maxY): crisp edges for
/// axis-aligned shapes.
Box centreBox(double minX, double minY, double maxX, double maxY, int limitW, int limitH) {
    return {clampInt(std::floor(minX + 0.5), 0, limitW), clampInt(std::floor(minY + 0.5), 0, limitH),
            clampInt(std::floor(maxX + 0.5), 0, limitW), clampInt(std::floor(maxY + 0.5), 0, limitH)};
}

/// Every pixel the shape touches.
Box coverBox(double minX, double minY, double maxX, double maxY, int limitW, int limitH) {
    return {clampInt(std::floor(minX), 0, limitW), clampInt(std::floor(minY), 0, limitH),
            clampInt(std::ceil(maxX), 0, limitW), clampInt(std::ceil(maxY), 0, limitH)};
}

struct Bounds {
    double minX, minY, maxX, maxY;
};

Bounds transformedBounds(const Affine& t, double x0, double y0, double x1, double y1) {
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
    const bool srcAsIs = blend.src == F::One || blend.src == F::SrcAlpha;
    if (srcAsIs && blend.dst == F::OneMinusSrcAlpha) return PIXMAN_OP_OVER;
    if (srcAsIs && blend.dst == F::One) return PIXMAN_OP_ADD;
    if (srcAsIs && blend.dst == F::Zero) return PIXMAN_OP_SRC;
    if (blend.src == F::Zero && blend.dst == F::One) return PIXMAN_OP_DST;
    if (blend.src == F::DstColor || (blend.src == F::Zero && blend.dst == F::SrcColor)) return PIXMAN_OP_MULTIPLY;
    if (blend.src == F::Zero && blend.dst == F::OneMinusSrcAlpha) return PIXMAN_OP_OUT_REVERSE;
    return PIXMAN_OP_OVER;
}

/// Whether `op` leaves an opaque target pixel opaque, whatever it draws:
/// OVER (alpha a + 255 (255 - a) / 255 is 255 exactly), ADD (saturating),
/// and DST, which draws nothing.
bool keepsOpaque(pixman_op_t op) { return op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD || op == PIXMAN_OP_DST; }

/// 16.16 fixed point of `v`, or false when it does not fit (pixman's own
/// conversion macro overflows silently there). NaN does not fit either.
bool toFixed(double v, pixman_fixed_t& out) {
    constexpr double kLimit = 2147483647.0 / 65536.0;  // largest 16.16 value
    if (!(v > -kLimit && v < kLimit)) return false;
    out = static_cast<pixman_fixed_t>(v * 65536.0);  // truncation, as pixman_double_to_fixed
    return true;
}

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
        return static_cast<std::uint16_t>(((premultipliedArgb >> shift) & 0xffu) * 257u);
    };
    return {ch(16), ch(8), ch(0), ch(24)};
}

pixman_image_t* solid(std::uint32_t premultipliedArgb) {
    const pixman_color_t c = pixmanColor(premultipliedArgb);
    return pixman_image_create_solid_fill(&c);
}

/// A solid mask for an opacity below 255; nullptr for full opacity.
pixman_image_t* opacityMask(std::uint8_t opacity) {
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
    const double det = px1 * py2 - px2 * py1;
    if (std::abs(det) < kMinDeterminant || !std::isfinite(det)) return false;
    const Affine p{px1, py1, px2, py2, v[0].position.x, v[0].position.y};  // unit triangle -> screen
    const double ux1 = double(v[1].uv.x) - v[0].uv.x, uy1 = double(v[1].uv.y) - v[0].uv.y;
    const double ux2 = double(v[2].uv.x) - v[0].uv.x, uy2 = double(v[2].uv.y) - v[0].uv.y;
    const Affine u{ux1, uy1, ux2, uy2, v[0].uv.x, v[0].uv.y};  // unit triangle -> texture
    out = u.after(p.inverted());
    return true;
}

// Two colour channels at once in one 32-bit word (0x00AA00GG style lanes).
constexpr std::uint32_t kLaneMask = 0x00ff00ffu;

/// a + (b - a) * f / 256 on both lanes; f in 0..256.
inline std::uint32_t lerpLanes(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    return ((a * (256u - f) + b * f) >> 8) & kLaneMask;
}

/// Bilinear blend of four premultiplied pixels; fx, fy in 0..256.
inline std::uint32_t bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                              std::uint32_t fx, std::uint32_t fy) {
    const std::uint32_t rb =
        lerpLanes(lerpLanes(p00 & kLaneMask, p10 & kLaneMask, fx), lerpLanes(p01 & kLaneMask, p11 & kLaneMask, fx), fy);
    const std::uint32_t ag = lerpLanes(lerpLanes((p00 >> 8) & kLaneMask, (p10 >> 8) & kLaneMask, fx),
                                       lerpLanes((p01 >> 8) & kLaneMask, (p11 >> 8) & kLaneMask, fx), fy);
    return rb | (ag << 8);
}

/// Both lanes times m / 255 (m in 0..255), rounded.
inline std::uint32_t scaleLanes(std::uint32_t lanes, std::uint32_t m) {
    std::uint32_t t = lanes * m + 0x00800080u;
    return ((t + ((t >> 8) & kLaneMask)) >> 8) & kLaneMask;
}

inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t m) {
    return scaleLanes(p & kLaneMask, m) | (scaleLanes((p >> 8) & kLaneMask, m) << 8);
}

/// One channel times m / 255, rounded.
inline std::uint32_t scaleChannel(std::uint32_t c, std::uint32_t m) {
    const std::uint32_t t = c * m + 0x80u;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t addSaturate(std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = ((s >> shift) & 0xffu) + ((d >> shift) & 0xffu);
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

/// How a turned quad's samples are painted: tint (per channel, 255 = none),
/// then opacity, then OVER or ADD.
struct SpanPaint {
    std::uint32_t r = 255, g = 255, b = 255;
    std::uint32_t opacity = 255;
    bool additive = false;
    /// Texels beyond the source repeat its edge (unturned quads, as pixman's
    /// PAD) instead of being transparent (turned quads' soft rims).
    bool pad = false;
    /// The source is mostly clear texels (a sparkle, a soft dot): groups of
    /// four samples whose texels are all clear are worth looking for. On a
    /// mostly opaque source the test costs more than it saves.
    bool mostlyClear = false;
    [[nodiscard]] bool tinted() const { return r != 255 || g != 255 || b != 255; }
};

/// The scalar form of one destination pixel; the vector loop below does the
/// very same integer steps four pixels at a time.
inline void paintPixel(std::uint32_t p, std::uint32_t& d, const SpanPaint& k) {
    if (k.tinted())
        p = (p & 0xff000000u) | (scaleChannel((p >> 16) & 0xffu, k.r) << 16) |
            (scaleChannel((p >> 8) & 0xffu, k.g) << 8) | scaleChannel(p & 0xffu, k.b);
    if (k.opacity != 255u) p = scalePixel(p, k.opacity);
    if (p == 0) return;
    // Premultiplied sums never pass 255; saturating keeps a bad texture from
    // carrying into the next channel.
    d = k.additive ? addSaturate(p, d) : addSaturate(p, scalePixel(d, 255u - (p >> 24)));
}

#ifdef __SSE2__
/// Four pixels of 16-bit lanes times m / 255 (m per lane, 0..255), rounded.
inline __m128i scale16(__m128i x, __m128i m) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(0x80));
#ifdef __EMSCRIPTEN__
    // WebAssembly has no high-half multiply: two widening ones and a shuffle.
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
#else
    // (t + (t >> 8)) >> 8, as scaleChannel, in one multiply: t 257 / 65536
    // has the same floor for every 16-bit t.
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
#endif
}
/// (a * (256 - w) + b * w) / 256 on 16-bit lanes; iw = 256 - w.
inline __m128i lerp16(__m128i a, __m128i b, __m128i w, __m128i iw) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)), 8);
}
/// The 8-bit weight of each 16.16 coordinate, in both 16-bit halves of its lane.
inline __m128i weights(__m128i coord) {
    const __m128i f = _mm_srli_epi32(_mm_slli_epi32(coord, 16), 24);
    return _mm_or_si128(f, _mm_slli_epi32(f, 16));
}

#endif

#ifdef __SSE2__
/// A run of samples along one destination row whose four texels all load
/// directly.
struct TurnedRun {
    /// Texel (0, 0) of the coordinates below; every texel a sample of the run
    /// reads (its own, the right, lower and lower-right ones) is readable.
    const std::uint32_t* src = nullptr;
    /// The run's first destination pixel.
    std::uint32_t* out = nullptr;
    int count = 0;
    /// The low 32 bits of the first sample's 16.16 coordinates; in a run the
    /// whole parts fit in 16 signed bits.
    std::uint32_t u = 0, v = 0;
};

/// What every run of one turned quad shares, worked out once for the quad
/// rather than for each row: a particle's rows are a few groups long.
struct RunSteps {
    /// Texels per source row (below 32768).
    std::ptrdiff_t stride = 0;
    /// The four lanes' offsets from the first sample's coordinates (the low
    /// 32 bits of 0, 1, 2 and 3 steps), and the step of four pixels: in 32-bit
    /// lanes, and in both 16-bit halves of each lane (see paintRunFour).
    __m128i laneU, laneV, du4, dv4, duw, dvw;
    /// The multipliers of a lane's whole v and whole u that give its index.
    __m128i indexWeights;
    /// Texels from a group's first sample to the one kPrefetchGroups groups
    /// on, whose texels are asked for early (see paintRunFour); 0: none are.
    std::ptrdiff_t ahead = 0;

    /// The coordinates' low 16 bits in both halves of each lane.
    static __m128i both(__m128i c) {
        return _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0xffff)), _mm_slli_epi32(c, 16));
    }

    RunSteps(int texelsPerRow, std::uint32_t du, std::uint32_t dv)
        : stride(texelsPerRow),
          laneU(_mm_setr_epi32(0, static_cast<int>(du), static_cast<int>(2 * du), static_cast<int>(3 * du))),
          laneV(_mm_setr_epi32(0, static_cast<int>(dv), static_cast<int>(2 * dv), static_cast<int>(3 * dv))),
          du4(_mm_set1_epi32(static_cast<int>(4 * du))),
          dv4(_mm_set1_epi32(static_cast<int>(4 * dv))),
          duw(both(du4)),
          dvw(both(dv4)),
          indexWeights(_mm_set1_epi32(static_cast<int>((std::uint32_t(texelsPerRow) << 16) | 1u))) {}
};

/// The SSE2 constants of one turned quad's painting.
struct FourPaint {
    __m128i laneMask, tintRB, tintAG, opacity, w256, w255;
    bool scaled, additive, skipClear;

    explicit FourPaint(const SpanPaint& p)
        : laneMask(_mm_set1_epi32(static_cast<int>(kLaneMask))),
          tintRB(_mm_set1_epi32(static_cast<int>(p.b | (p.r << 16)))),
          tintAG(_mm_set1_epi32(static_cast<int>(p.g | (255u << 16)))),
          opacity(_mm_set1_epi16(static_cast<short>(p.opacity))),
          w256(_mm_set1_epi16(256)),
          w255(_mm_set1_epi16(255)),
          scaled(p.tinted() || p.opacity != 255u),
          additive(p.additive),
          skipClear(p.mostlyClear) {}
};

/// Four samples filtered from their texels (top-left, top-right, bottom-left,
/// bottom-right of each, a lane each) at their weights fx, fy (see weights()),
/// then tinted, faded and painted onto out[0..3]: paintPixel four at a time.
inline void paintFour(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i fx, __m128i fy, std::uint32_t* out,
                      const FourPaint& k) {
    // Nothing to paint where all sixteen texels are clear (most of a
    // sparkle's box): the sum would be clear too.
    if (k.skipClear) {
        const __m128i any = _mm_or_si128(_mm_or_si128(tl, tr), _mm_or_si128(bl, br));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff) return;
    }
    const __m128i ifx = _mm_sub_epi16(k.w256, fx), ify = _mm_sub_epi16(k.w256, fy);
    __m128i rb = lerp16(lerp16(_mm_and_si128(tl, k.laneMask), _mm_and_si128(tr, k.laneMask), fx, ifx),
                        lerp16(_mm_and_si128(bl, k.laneMask), _mm_and_si128(br, k.laneMask), fx, ifx), fy, ify);
    __m128i ag = lerp16(lerp16(_mm_srli_epi16(tl, 8), _mm_srli_epi16(tr, 8), fx, ifx),
                        lerp16(_mm_srli_epi16(bl, 8), _mm_srli_epi16(br, 8), fx, ifx), fy, ify);
    if (k.scaled) {
        // A factor of 255 leaves its lane as it is, so tint and opacity go
        // together whenever either differs.
        rb = scale16(scale16(rb, k.tintRB), k.opacity);
        ag = scale16(scale16(ag, k.tintAG), k.opacity);
    }
    // A clear sample would leave its pixel as it is on every path below.
    const __m128i p = _mm_or_si128(rb, _mm_slli_epi16(ag, 8));
    // No short cut for opaque groups: on real sprites its branch is missed
    // at every edge of their opaque parts, which costs more than the blend.
    auto* at4 = reinterpret_cast<__m128i*>(out);
    const __m128i d = _mm_loadu_si128(at4);
    if (k.additive) {
        _mm_storeu_si128(at4, _mm_adds_epu8(p, d));
        return;
    }
    // 255 - alpha in both halves of each lane, alpha being ag's upper half.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ag, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i inv = _mm_sub_epi16(k.w255, alpha);
    const __m128i kept = _mm_or_si128(scale16(_mm_and_si128(d, k.laneMask), inv),
                                      _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), inv), 8));
    _mm_storeu_si128(at4, _mm_adds_epu8(p, kept));
}

/// Paints a run four pixels a step. The texel indices come from the
/// coordinates' lanes with one multiply-add (whole u and v are 16-bit there),
/// not from the 64-bit coordinates, which the rim alone needs. The last one
/// to three pixels go as a group too: its spare lanes read the last real
/// sample's texels and paint a scratch copy, so nothing beyond the run is
/// read or written.
template <bool kNearUnit>
void paintRunFour(const TurnedRun& run, const RunSteps& steps, const FourPaint& k) {
    const __m128i highHalves = _mm_set1_epi32(static_cast<int>(0xffff0000u));
    const __m128i indexWeights = steps.indexWeights;
    __m128i u = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(run.u)), steps.laneU);
    __m128i v = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(run.v)), steps.laneV);
    const __m128i du4 = steps.du4, dv4 = steps.dv4;
    // The coordinates' low 16 bits in both halves of each lane, stepped in
    // 16-bit lanes (which wrap as the low bits do): the weights are then one
    // shift away.
    __m128i uw = RunSteps::both(u), vw = RunSteps::both(v);
    const __m128i duw = steps.duw, dvw = steps.dvw;
    const std::uint32_t* src = run.src;
    const std::ptrdiff_t below = steps.stride;
    // The four samples' top-left texels, and whether they are neighbours
    // (p1 = p0 + 1, and so on): a picture drawn about its own size and
    // barely turned (the spa's swaying hair) steps one texel a pixel along
    // most of a row, and its texels then come in four plain loads.
    const std::uint32_t *p0 = src, *p1 = src, *p2 = src, *p3 = src;
    bool neighbours = false;
    const __m128i neighbourSteps = _mm_setr_epi32(0, 1, 2, 3);
    const auto group = [&](std::uint32_t* out) {
        if (kNearUnit && neighbours) {
            const auto at = [](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            paintFour(at(p0), at(p0 + 1), at(p0 + below), at(p0 + below + 1), _mm_srli_epi16(uw, 8),
                      _mm_srli_epi16(vw, 8), out, k);
            return;
        }
        const auto pair = [](const std::uint32_t* l, const std::uint32_t* h) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(h)));
        };
        const auto evens = [](__m128i a, __m128i b) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
        };
        const auto odds = [](__m128i a, __m128i b) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
        };
        const __m128i top01 = pair(p0, p1), top23 = pair(p2, p3);
        const __m128i bot01 = pair(p0 + below, p1 + below), bot23 = pair(p2 + below, p3 + below);
        paintFour(evens(top01, top23), odds(top01, top23), evens(bot01, bot23), odds(bot01, bot23),
                  _mm_srli_epi16(uw, 8), _mm_srli_epi16(vw, 8), out, k);
    };
    const auto indices = [&] {
        const __m128i wholes = _mm_or_si128(_mm_and_si128(v, highHalves), _mm_srli_epi32(u, 16));
        const __m128i index = _mm_madd_epi16(wholes, indexWeights);
        if (kNearUnit)
            neighbours = _mm_movemask_epi8(_mm_cmpeq_epi32(
                             index, _mm_add_epi32(_mm_shuffle_epi32(index, 0), neighbourSteps))) == 0xffff;
        // Two indices a move, out of the register rather than through memory.
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(index));
        const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        p0 = src + static_cast<std::int32_t>(low);
        p1 = src + static_cast<std::int32_t>(low >> 32);
        p2 = src + static_cast<std::int32_t>(high);
        p3 = src + static_cast<std::int32_t>(high >> 32);
    };
    const int whole = run.count & ~3;
    for (int x = 0; x < whole; x += 4, u = _mm_add_epi32(u, du4), v = _mm_add_epi32(v, dv4),
             uw = _mm_add_epi16(uw, duw), vw = _mm_add_epi16(vw, dvw)) {
        indices();
        if (steps.ahead) {
            __builtin_prefetch(p0 + steps.ahead);
            __builtin_prefetch(p0 + steps.ahead + below);
        }
        group(run.out + x);
    }
    const int rest = run.count - whole;
    if (rest == 0) return;
    indices();
    neighbours = false;  // the spare lanes below repeat the last sample
    if (rest < 2) p1 = p0;
    if (rest < 3) p2 = p1;
    p3 = p2;
    // Copied by hand: a loop here becomes two library calls a row.
    std::uint32_t* tail = run.out + whole;
    alignas(16) std::uint32_t scratch[4] = {tail[0], rest > 1 ? tail[1] : 0u, rest > 2 ? tail[2] : 0u, 0u};
    group(scratch);
    tail[0] = scratch[0];
    if (rest > 1) tail[1] = scratch[1];
    if (rest > 2) tail[2] = scratch[2];
}
#endif

#ifdef TAVOLIN_WIDE_SPANS
/// Whether the processor (and the system, which must keep the wide
/// registers) runs AVX2.
bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

/// The helpers of paintFour on 256 bits: each 128-bit half takes the very
/// same steps as the 128-bit form, so eight pixels come out as two groups
/// of four would.
TAVOLIN_AVX2 inline __m256i scale16x2(__m256i x, __m256i m) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, m), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}
TAVOLIN_AVX2 inline __m256i lerp16x2(__m256i a, __m256i b, __m256i w, __m256i iw) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w)), 8);
}
TAVOLIN_AVX2 inline __m256i halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

/// FourPaint's constants in both halves. Made once for a run and kept in
/// registers: the compiler cannot tell that the pixels painted are not
/// the FourPaint, and would load them again after every store.
struct EightPaint {
    __m256i laneMask, tintRB, tintAG, opacity;
    bool scaled, additive, skipClear;

    TAVOLIN_AVX2 explicit EightPaint(const FourPaint& k)
        : laneMask(_mm256_broadcastsi128_si256(k.laneMask)),
          tintRB(_mm256_broadcastsi128_si256(k.tintRB)),
          tintAG(_mm256_broadcastsi128_si256(k.tintAG)),
          opacity(_mm256_broadcastsi128_si256(k.opacity)),
          scaled(k.scaled),
          additive(k.additive),
          skipClear(k.skipClear) {}
};

/// paintFour for eight samples (the first four in the low half).
TAVOLIN_AVX2 inline __attribute__((always_inline)) void paintEight(__m256i tl, __m256i tr, __m256i bl, __m256i br,
                                                                   __m256i fx, __m256i fy, std::uint32_t* out,
                                                                   const EightPaint& k) {
    if (k.skipClear) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(tl, tr), _mm256_or_si256(bl, br));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(any, _mm256_setzero_si256())) == -1) return;
    }
    const __m256i laneMask = k.laneMask;
    const __m256i w256 = _mm256_set1_epi16(256);
    const __m256i ifx = _mm256_sub_epi16(w256, fx), ify = _mm256_sub_epi16(w256, fy);
    __m256i rb = lerp16x2(lerp16x2(_mm256_and_si256(tl, laneMask), _mm256_and_si256(tr, laneMask), fx, ifx),
                          lerp16x2(_mm256_and_si256(bl, laneMask), _mm256_and_si256(br, laneMask), fx, ifx), fy, ify);
    __m256i ag = lerp16x2(lerp16x2(_mm256_srli_epi16(tl, 8), _mm256_srli_epi16(tr, 8), fx, ifx),
                          lerp16x2(_mm256_srli_epi16(bl, 8), _mm256_srli_epi16(br, 8), fx, ifx), fy, ify);
    if (k.scaled) {
        rb = scale16x2(scale16x2(rb, k.tintRB), k.opacity);
        ag = scale16x2(scale16x2(ag, k.tintAG), k.opacity);
    }
    const __m256i p = _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
    auto* at8 = reinterpret_cast<__m256i*>(out);
    const __m256i d = _mm256_loadu_si256(at8);
    if (k.additive) {
        _mm256_storeu_si256(at8, _mm256_adds_epu8(p, d));
        return;
    }
    const __m256i alpha =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ag, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    const __m256i kept = _mm256_or_si256(scale16x2(_mm256_and_si256(d, laneMask), inv),
                                         _mm256_slli_epi16(scale16x2(_mm256_srli_epi16(d, 8), inv), 8));
    _mm256_storeu_si256(at8, _mm256_adds_epu8(p, kept));
}

// (Lambdas do not take on their function's target, so the wide code has
// helpers of its own.)
TAVOLIN_AVX2 inline __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

/// A group's four texel indices (see paintRunFour).
TAVOLIN_AVX2 inline __m128i texelIndices(__m128i u, __m128i v, __m128i indexWeights) {
    const __m128i wholes =
        _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xffff0000u))), _mm_srli_epi32(u, 16));
    return _mm_madd_epi16(wholes, indexWeights);
}

/// The four texels at `p[0..3]` and their right neighbours, as two vectors
/// of a lane each.
TAVOLIN_AVX2 inline void texelPairs(const std::uint32_t* const* p, __m128i& left, __m128i& right) {
    const __m128i a = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[1])));
    const __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[3])));
    left = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

/// What the groups of one run share, in registers (see EightPaint).
/// What the groups of one run share, kept in registers (see EightPaint).
struct EightRun {
    const std::uint32_t* src;
    std::ptrdiff_t below, ahead;
    __m128i du4, dv4, duw, dvw, indexWeights;
};

/// One group of eight samples from the coordinates u, v (both groups of
/// four: u and u + du4) and their low halves uw, vw, painted onto out[0..7].
template <bool kNearUnit>
TAVOLIN_AVX2 inline __attribute__((always_inline)) void eightGroup(const EightRun& r, const EightPaint& k, __m128i u,
                                                                   __m128i v, __m128i uw, __m128i vw,
                                                                   std::uint32_t* out) {
    const __m128i u2 = _mm_add_epi32(u, r.du4), v2 = _mm_add_epi32(v, r.dv4);
    const __m128i i1 = texelIndices(u, v, r.indexWeights), i2 = texelIndices(u2, v2, r.indexWeights);
    alignas(16) std::int32_t index[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), i1);
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 4), i2);
    const std::uint32_t* p[8];
    for (int j = 0; j < 8; ++j) p[j] = r.src + index[j];
    if (r.ahead) {
        __builtin_prefetch(p[0] + r.ahead);
        __builtin_prefetch(p[0] + r.ahead + r.below);
        __builtin_prefetch(p[4] + r.ahead);
        __builtin_prefetch(p[4] + r.ahead + r.below);
    }
    const __m256i fx = halves(_mm_srli_epi16(uw, 8), _mm_srli_epi16(_mm_add_epi16(uw, r.duw), 8));
    const __m256i fy = halves(_mm_srli_epi16(vw, 8), _mm_srli_epi16(_mm_add_epi16(vw, r.dvw), 8));
    if (kNearUnit) {
        const __m128i first = _mm_shuffle_epi32(i1, 0);
        const __m128i low = _mm_cmpeq_epi32(i1, _mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 3)));
        const __m128i high = _mm_cmpeq_epi32(i2, _mm_add_epi32(first, _mm_setr_epi32(4, 5, 6, 7)));
        if (_mm_movemask_epi8(_mm_and_si128(low, high)) == 0xffff) {
            paintEight(load8(p[0]), load8(p[0] + 1), load8(p[0] + r.below), load8(p[0] + r.below + 1), fx, fy, out, k);
            return;
        }
    }
    const std::uint32_t* q[8];
    for (int j = 0; j < 8; ++j) q[j] = p[j] + r.below;
    __m128i tl1, tr1, tl2, tr2, bl1, br1, bl2, br2;
    texelPairs(p, tl1, tr1);
    texelPairs(p + 4, tl2, tr2);
    texelPairs(q, bl1, br1);
    texelPairs(q + 4, bl2, br2);
    paintEight(halves(tl1, tl2), halves(tr1, tr2), halves(bl1, bl2), halves(br1, br2), fx, fy, out, k);
}

/// paintRunFour eight pixels a step: two groups' coordinates and texels as
/// there, their filtering and painting at once. The last one to seven
/// pixels go to paintRunFour (measured: a last group of eight with spare
/// lanes, as paintRunFour ends, was slower).
template <bool kNearUnit>
TAVOLIN_AVX2 void paintRunEight(const TurnedRun& run, const RunSteps& steps, const FourPaint& four) {
    const EightPaint k(four);
    const EightRun r{run.src,   steps.stride, steps.ahead, steps.du4,
                     steps.dv4, steps.duw,    steps.dvw,   steps.indexWeights};
    __m128i u = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(run.u)), steps.laneU);
    __m128i v = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(run.v)), steps.laneV);
    __m128i uw = RunSteps::both(u), vw = RunSteps::both(v);
    const __m128i du8 = _mm_add_epi32(r.du4, r.du4), dv8 = _mm_add_epi32(r.dv4, r.dv4);
    const __m128i duw8 = _mm_add_epi16(r.duw, r.duw), dvw8 = _mm_add_epi16(r.dvw, r.dvw);
    const int whole = run.count & ~7, rest = run.count - whole;
    for (int x = 0; x < whole; x += 8, u = _mm_add_epi32(u, du8), v = _mm_add_epi32(v, dv8),
             uw = _mm_add_epi16(uw, duw8), vw = _mm_add_epi16(vw, dvw8))
        eightGroup<kNearUnit>(r, k, u, v, uw, vw, run.out + x);
    if (rest == 0) return;
    // The coordinates `whole` pixels on: lane 1 of laneU is one pixel's step.
    TurnedRun left = run;
    left.out += whole;
    left.count = rest;
    left.u += std::uint32_t(whole) * std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(steps.laneU, 4)));
    left.v += std::uint32_t(whole) * std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(steps.laneV, 4)));
    paintRunFour<kNearUnit>(left, steps, four);
}
#endif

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

/// std::llround (half away from zero) without the library call, which the
/// span loop pays four times a row: the truncation and its remainder are
/// exact below 2^52, beyond it (and for NaN) the library decides.
inline std::int64_t roundHalfAway(double x) {
    if (!(std::abs(x) < 4503599627370496.0)) return std::llround(x);
    const std::int64_t r = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(r);
    // Without branches: which way a row's start rounds is a coin toss.
    return r + std::int64_t(rest >= 0.5) - std::int64_t(rest <= -0.5);
}

/// The widest step the turned-quad loop may take (tests narrow it).
std::atomic<int> g_spanWidth{8};
/// A quad is drawn around the covers of later ones over it (see drawDeferred())
/// when they hide at least this share of its box.
constexpr double kCutCoveredShare = 0.5;
/// Whether draws leave out what later opaque copies cover (tests turn it off).
std::atomic<bool> g_skipCovered{true};

#ifdef __SSE2__
/// The steps k of a row at which a 16.16 coordinate f0 + df k has its whole
/// texel in [0, limit). The estimate takes the quad's reciprocal of df (no
/// division per row) and is then set exact at both ends: the steps form one
/// interval, so checking its ends is enough. Narrows [lo, hi]; an empty run
/// comes back as lo > hi.
struct InsideSteps {
    std::int64_t df = 0;
    double inverse = 0;  // 1 / df

    explicit InsideSteps(std::int64_t step) : df(step), inverse(step != 0 ? 1.0 / double(step) : 0.0) {}

    /// Whether step k is inside.
    [[nodiscard]] bool at(std::int64_t f0, std::int64_t limit, std::int64_t k) const {
        const std::int64_t f = f0 + df * k;
        return f >= 0 && f < limit;
    }

    void narrow(std::int64_t f0, std::int64_t limit, int& lo, int& hi) const {
        const auto inside = [&](std::int64_t k) { return at(f0, limit, k); };
        if (lo > hi) return;
        if (df == 0) {
            if (!inside(0)) hi = lo - 1;
            return;
        }
        double a = double(-f0) * inverse, b = double(limit - 1 - f0) * inverse;
        if (a > b) std::swap(a, b);
        // Clamped to the row before converting, so a far estimate cannot overflow.
        int first = a <= lo ? lo : a > hi ? hi + 1 : static_cast<int>(std::ceil(a));
        int last = b >= hi ? hi : b < lo ? lo - 1 : static_cast<int>(std::floor(b));
        // A step either way where rounding put the estimate's end.
        while (first <= last && !inside(first)) ++first;
        while (first > lo && first <= last + 1 && inside(first - 1)) --first;
        while (last >= first && !inside(last)) --last;
        while (last < hi && last >= first - 1 && inside(last + 1)) ++last;
        if (first > last) {
            hi = lo - 1;
            return;
        }
        lo = first;
        hi = last;
    }
};
#endif

/// Written by warmRegion so that its reads are not optimised away.
thread_local volatile std::uint32_t g_warmed = 0;

/// Reads a region once, a cache line at a time, in memory order. A steep
/// walk through a picture (a guide arrow turned a right angle) reads down
/// its columns: each pixel of a row wants another texel row. When the
/// picture has left the cache since the last frame (the frame's large
/// copies went through it), every one of those reads waits on a miss the
/// hardware does not see coming, as it prefetches along rows. Read in order
/// first, the region streams in at the memory's pace: a 260 x 80 arrow at a
/// right angle took 270 us a frame, 150 us after 9 us of these reads.
void warmRegion(const std::uint32_t* first, int rows, int cols, int stridePx) {
    constexpr int kLinePixels = 16;
    std::uint32_t sum = 0;
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t* row = first + static_cast<std::ptrdiff_t>(r) * stridePx;
        for (int c = 0; c < cols; c += kLinePixels) sum += row[c];
        sum += row[cols - 1];
    }
    g_warmed = sum;
}

/// Pixman has no fast path for turned, bilinear-filtered sources, and turned
/// sprites (tools, particles) are common, so they get this span loop: the
/// source is sampled bilinearly with transparent texels outside it (soft
/// edges), tinted, faded and composited OVER or ADD. The run of each row
/// whose samples have all four texels inside the source goes four pixels a
/// step with SSE2 and direct loads; the rim, and targets without SSE2, take
/// the scalar form of the same arithmetic, so every path paints the same
/// pixels. `border` transparent texels around the source (a framed copy) put
/// the samples near its edge into the direct run as well.
/// Returns the destination pixels painted.
unsigned long long compositeTurned(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, int border,
                                   std::uint32_t* dst, int dstStridePx, const Box& box, const Affine& s,
                                   const SpanPaint& paint) {
    constexpr double kFixedOne = 65536.0;
    const auto fetch = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
        if (paint.pad)
            return src[std::clamp<std::int64_t>(y, 0, srcH - 1) * srcStridePx +
                       std::clamp<std::int64_t>(x, 0, srcW - 1)];
        return (std::uint64_t(x) < std::uint64_t(srcW) && std::uint64_t(y) < std::uint64_t(srcH))
                   ? src[y * srcStridePx + x]
                   : 0u;
    };
    // Where along a row the sample is near enough to the source to matter:
    // at0 + step * t in (-1, limit + 1), t the pixel's offset from the box's
    // first. Beyond that a sample's four texels are all transparent and
    // paint nothing, so a bound that errs outwards changes no pixel: the
    // reciprocal is taken once per quad, and the bounds widened by far more
    // than its rounding.
    const double invA = std::abs(s.a) < 1e-12 ? 0.0 : 1.0 / s.a;
    const double invB = std::abs(s.b) < 1e-12 ? 0.0 : 1.0 / s.b;
    const auto span = [](double at0, double step, double inverse, double limit, double& lo, double& hi) {
        if (inverse == 0.0) {
            if (at0 <= -1.0 || at0 >= limit + 1.0) hi = lo - 1;  // nothing on this row
            return;
        }
        constexpr double kSlack = 1e-6;
        double a = (-1.0 - at0) * inverse, b = (limit + 1.0 - at0) * inverse;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a - kSlack);
        hi = std::min(hi, b + kSlack);
    };
    const auto scalarPixel = [&](std::int64_t uf, std::int64_t vf, std::uint32_t& d) {
        const std::int64_t tx = uf >> 16, ty = vf >> 16;
        const auto fx = static_cast<std::uint32_t>((uf >> 8) & 0xff), fy = static_cast<std::uint32_t>((vf >> 8) & 0xff);
        paintPixel(bilinear(fetch(tx, ty), fetch(tx + 1, ty), fetch(tx, ty + 1), fetch(tx + 1, ty + 1), fx, fy), d,
                   paint);
    };
    const std::int64_t du = roundHalfAway(s.a * kFixedOne), dv = roundHalfAway(s.b * kFixedOne);
#ifdef __SSE2__
    const FourPaint four(paint);
    const int spanWidth = g_spanWidth.load(std::memory_order_relaxed);
    const bool fours = spanWidth >= 4;
#ifdef TAVOLIN_WIDE_SPANS
    const bool wide = spanWidth >= 8 && hasAvx2();
#endif
    const InsideSteps insideU(du), insideV(dv);
    RunSteps steps(srcStridePx, static_cast<std::uint32_t>(du), static_cast<std::uint32_t>(dv));
    // A large picture has left the cache since its last draw (the frame's
    // copies went through it), and its texels, fetched where the samples
    // land, come from memory one miss after another: a picture turned and
    // drawn at half its size steps two texels a pixel, which the hardware
    // does not see coming in time. Their lines are asked for kPrefetchGroups
    // groups ahead, where the walk will be by then.
    if (std::size_t(srcH) * std::size_t(srcStridePx) * sizeof(std::uint32_t) >= kPrefetchMinBytes) {
        constexpr double kGroupSteps = 4.0 * kPrefetchGroups / 65536.0;
        steps.ahead = static_cast<std::ptrdiff_t>(std::llround(double(du) * kGroupSteps)) +
                      static_cast<std::ptrdiff_t>(std::llround(double(dv) * kGroupSteps)) * srcStridePx;
    }
    // About one texel a pixel across and little down: neighbouring samples
    // mostly read neighbouring texels (see paintRunFour). Elsewhere the
    // test for it would only cost.
    constexpr std::int64_t kOneTexel = 1 << 16, kNearUnitSlack = 1 << 12;
    const bool nearUnit = std::abs(du - kOneTexel) < kNearUnitSlack && std::abs(dv) < kNearUnitSlack;
    const std::int64_t framed = std::int64_t(border) << 16;
    const std::int64_t limitU = (std::int64_t(srcW) + 2 * border - 1) << 16;
    const std::int64_t limitV = (std::int64_t(srcH) + 2 * border - 1) << 16;
    // A rim group: four samples whose texels are fetched one by one
    // (transparent or clamped outside the source).
    const auto rimFour = [&](std::int64_t uf, std::int64_t vf, std::uint32_t* out) {
        alignas(16) std::uint32_t t[4][4];
        for (int k = 0; k < 4; ++k) {
            const std::int64_t tx = (uf + k * du) >> 16, ty = (vf + k * dv) >> 16;
            t[0][k] = fetch(tx, ty);
            t[1][k] = fetch(tx + 1, ty);
            t[2][k] = fetch(tx, ty + 1);
            t[3][k] = fetch(tx + 1, ty + 1);
        }
        const auto lanes = [](std::int64_t f, std::int64_t df) {
            return _mm_setr_epi32(static_cast<int>(f), static_cast<int>(f + df), static_cast<int>(f + 2 * df),
                                  static_cast<int>(f + 3 * df));
        };
        paintFour(_mm_load_si128(reinterpret_cast<const __m128i*>(t[0])),
                  _mm_load_si128(reinterpret_cast<const __m128i*>(t[1])),
                  _mm_load_si128(reinterpret_cast<const __m128i*>(t[2])),
                  _mm_load_si128(reinterpret_cast<const __m128i*>(t[3])), weights(lanes(uf, du)),
                  weights(lanes(vf, dv)), out, four);
    };
#endif
    if (std::abs(s.b) >= kSteepRowStep) {
        const int rows = srcH + 2 * border, cols = srcW + 2 * border;
        const std::size_t bytes = std::size_t(rows) * std::size_t(cols) * sizeof(std::uint32_t);
        if (bytes >= kWarmMinBytes && bytes <= kWarmMaxBytes)
            warmRegion(src - static_cast<std::ptrdiff_t>(border) * srcStridePx - border, rows, cols, srcStridePx);
    }
    // Each row's reach and first sample, worked out for a batch of rows
    // before any is painted. A row's setup is one long chain of conversions
    // (the bounds to whole pixels, back to the sample, to fixed point) that
    // waits on itself; between two paintings it was a tenth of a particle's
    // cost, while rows worked out side by side overlap their chains.
    struct RowPlan {
        std::uint32_t* out;
        std::int64_t uf0, vf0;
        int first, last;
#ifdef __SSE2__
        int runFirst, runEnd;  // the part whose four texels are all inside
#endif
    };
    const auto planRow = [&](int y, RowPlan& plan) -> bool {
        const double cy = y + 0.5;
        const double u0 = s.a * (box.x0 + 0.5) + s.c * cy + s.tx;  // texel space, centre-based
        const double v0 = s.b * (box.x0 + 0.5) + s.d * cy + s.ty;
        double lo = 0, hi = box.width() - 1;
        if (!paint.pad) {  // a padded source paints the whole box
            span(u0, s.a, invA, srcW, lo, hi);
            span(v0, s.b, invB, srcH, lo, hi);
        }
        if (hi < lo) return false;
        // 0 <= lo <= hi < box width here, so truncation is floor, and ceil is
        // one more where anything was cut off.
        const int first = static_cast<int>(lo);
        const int cut = static_cast<int>(hi);
        const int last = std::min(box.width() - 1, cut + (double(cut) < hi ? 1 : 0));
        plan.first = first;
        plan.last = last;
        // 16.16 fixed point of the sample minus half a texel, so floor() names the top-left texel.
        plan.uf0 = roundHalfAway((u0 + s.a * first - 0.5) * kFixedOne);
        plan.vf0 = roundHalfAway((v0 + s.b * first - 0.5) * kFixedOne);
        plan.out = dst + static_cast<std::ptrdiff_t>(y) * dstStridePx + box.x0;
#ifdef __SSE2__
        if (fours) {
            int inFirst = 0, inLast = last - first;
            // Usually the whole row (a framed source): both ends inside
            // means every step between is.
            const std::int64_t fu = plan.uf0 + framed, fv = plan.vf0 + framed;
            if (!(insideU.at(fu, limitU, 0) && insideU.at(fu, limitU, inLast) && insideV.at(fv, limitV, 0) &&
                  insideV.at(fv, limitV, inLast))) {
                insideU.narrow(fu, limitU, inFirst, inLast);
                insideV.narrow(fv, limitV, inFirst, inLast);
            }
            plan.runFirst = inFirst <= inLast ? first + inFirst : last + 1;
            plan.runEnd = inFirst <= inLast ? first + inLast + 1 : last + 1;
        }
#endif
        return true;
    };
    const auto paintRow = [&](const RowPlan& plan) {
        const int first = plan.first, last = plan.last;
        const std::int64_t uf0 = plan.uf0, vf0 = plan.vf0;
        std::uint32_t* out = plan.out;
        // Pixel x's coordinates; every path steps them alike.
        const auto ufAt = [&](int x) { return uf0 + std::int64_t(x - first) * du; };
        const auto vfAt = [&](int x) { return vf0 + std::int64_t(x - first) * dv; };
        int x = first;
#ifdef __SSE2__
        if (fours) {
            // The part of the row whose four texels all lie inside the
            // source, [runFirst, runEnd), loads them directly.
            const int runFirst = plan.runFirst, runEnd = plan.runEnd;
            for (; x + 4 <= runFirst; x += 4) rimFour(ufAt(x), vfAt(x), out + x);
            for (; x < runFirst; ++x) scalarPixel(ufAt(x), vfAt(x), out[x]);
            if (x < runEnd) {
                TurnedRun run;
                run.src = src;
                run.out = out + x;
                run.count = runEnd - x;
                run.u = static_cast<std::uint32_t>(ufAt(x));
                run.v = static_cast<std::uint32_t>(vfAt(x));
#ifdef TAVOLIN_WIDE_SPANS
                if (wide)
                    nearUnit ? paintRunEight<true>(run, steps, four) : paintRunEight<false>(run, steps, four);
                else
#endif
                    if (nearUnit)
                    paintRunFour<true>(run, steps, four);
                else
                    paintRunFour<false>(run, steps, four);
                x = runEnd;
            }
            for (; x + 4 <= last + 1; x += 4) rimFour(ufAt(x), vfAt(x), out + x);
        }
#endif
        for (; x <= last; ++x) scalarPixel(ufAt(x), vfAt(x), out[x]);
    };
    constexpr int kPlanRows = 32;
    unsigned long long painted = 0;
    for (int y0 = box.y0; y0 < box.y1; y0 += kPlanRows) {
        RowPlan plans[kPlanRows];
        const int y1 = std::min(box.y1, y0 + kPlanRows);
        int count = 0;
        for (int y = y0; y < y1; ++y) count += planRow(y, plans[count]) ? 1 : 0;
        for (int i = 0; i < count; ++i) {
            paintRow(plans[i]);
            painted += static_cast<unsigned long long>(plans[i].last - plans[i].first + 1);
        }
    }
    return painted;
}

/// How an unturned quad at any other scale (a thumbnail drawn at half its
/// size, a tool grown or shrunk a little) walks its source as pixman's
/// bilinear filter does: the 16.16 sample of the box's first pixel, as
/// pixman transforms the pixel's centre and then takes half a texel off, and
/// the steps from one target pixel to the next, the transform's own
/// coefficients. Target column i reads texel column (u0 + i du) >> 16 and its
/// right neighbour with the 7-bit weight of that coordinate; rows likewise.
struct ScaledWalk {
    std::int64_t u0 = 0, v0 = 0;
    std::int64_t du = 0, dv = 0;
};

/// The walk for `s` (target pixels to source pixels), in pixman's 16.16
/// fixed point from the origin placeSource would use; false when `s` turns
/// the quad or does not fit fixed point.
bool scaledWalk(const Affine& s, const Box& box, ScaledWalk& walk) {
    // placeSource measures from the target's origin when that fits, else from the box's corner.
    Affine m = s;
    int ox = 0, oy = 0;
    pixman_fixed_t f[6];
    const auto fits = [&](const Affine& t) {
        return toFixed(t.a, f[0]) && toFixed(t.b, f[1]) && toFixed(t.c, f[2]) && toFixed(t.d, f[3]) &&
               toFixed(t.tx, f[4]) && toFixed(t.ty, f[5]);
    };
    if (!fits(m)) {
        m = s.after(Affine{1, 0, 0, 1, double(box.x0), double(box.y0)});
        ox = box.x0;
        oy = box.y0;
        if (!fits(m)) return false;
    }
    if (f[1] != 0 || f[2] != 0 || f[0] == 0 || f[3] == 0) return false;
    // Pixman's transform of the centre p + 1/2 (its 64-bit sum, the half
    // rounded up), less half a texel.
    const auto at = [](std::int64_t scale, std::int64_t p, std::int64_t t) {
        return scale * p + t + ((scale * 0x8000 + 0x8000) >> 16) - 0x8000;
    };
    walk.u0 = at(f[0], box.x0 - ox, f[4]);
    walk.v0 = at(f[3], box.y0 - oy, f[5]);
    walk.du = f[0];
    walk.dv = f[3];
    return true;
}

/// How an unturned quad at whole-pixel scale (the x scale may be -1, as a
/// mirrored page) walks its source, exactly as pixman's bilinear filter
/// would: target column x reads texel column `col0 + sx * (x - box.x0)` and
/// its right neighbour with one weight `wx` (pixman's 7-bit weights, 0..127)
/// for the whole quad, target row y likewise texel row `row0 + sy * (y -
/// box.y0)` and the row below it with one weight `wy`, indices clamped to the
/// source (PAD). So these quads, sprites at fractional positions (a brush
/// stamp, a sliding panel) and mirrored ones, which pixman would send through
/// its slower bilinear or general paths, take a plain row walk instead and
/// give the very same pixels.
struct UnitWalk {
    std::int64_t col0 = 0, row0 = 0;
    int sx = 1, sy = 1;
    std::uint32_t wx = 0, wy = 0;
};

/// The unit walk for `s` (target pixels to source pixels): its scaled walk
/// when that steps by exactly one texel (forwards or mirrored); false when
/// `s` is not such a walk (a scale other than 1 or -1, a turn).
bool unitWalk(const Affine& s, const Box& box, UnitWalk& walk) {
    ScaledWalk scaled;
    if (!scaledWalk(s, box, scaled)) return false;
    constexpr std::int64_t kOne = 65536;
    if ((scaled.du != kOne && scaled.du != -kOne) || (scaled.dv != kOne && scaled.dv != -kOne)) return false;
    walk.col0 = scaled.u0 >> 16;  // arithmetic: floor
    walk.row0 = scaled.v0 >> 16;
    walk.sx = scaled.du > 0 ? 1 : -1;
    walk.sy = scaled.dv > 0 ? 1 : -1;
    walk.wx = static_cast<std::uint32_t>((scaled.u0 >> 9) & 0x7f);
    walk.wy = static_cast<std::uint32_t>((scaled.v0 >> 9) & 0x7f);
    return true;
}

/// Saturating per-channel sum, as pixman adds (and as the OVER's last step).
inline std::uint32_t addChannels(std::uint32_t s, std::uint32_t d) {
    const auto lanes = [](std::uint32_t x, std::uint32_t y) {
        std::uint32_t t = x + y;
        t |= 0x01000100u - ((t >> 8) & kLaneMask);
        return t & kLaneMask;
    };
    return lanes(s & kLaneMask, d & kLaneMask) | (lanes((s >> 8) & kLaneMask, (d >> 8) & kLaneMask) << 8);
}

/// a + (b - a) * w / 128 truncated on every channel, as pixman's 7-bit bilinear step.
inline std::uint32_t lerp7(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const auto lanes = [w](std::uint32_t x, std::uint32_t y) { return ((x * (128u - w) + y * w) >> 7) & kLaneMask; };
    return lanes(a & kLaneMask, b & kLaneMask) | (lanes((a >> 8) & kLaneMask, (b >> 8) & kLaneMask) << 8);
}

enum class UnitMode { Over, Add, OverOnBlack };

/// One filtered texel of a walk faded and painted onto `d`, with pixman's
/// roundings (the source IN the opacity, then OVER or ADD).
inline void paintWalked(std::uint32_t p, std::uint32_t& d, std::uint32_t opacity, UnitMode mode) {
    if (opacity != 255u) p = scalePixel(p, opacity);
    switch (mode) {
        case UnitMode::OverOnBlack:
            d = p | 0xff000000u;
            break;
        case UnitMode::Add:
            d = addChannels(p, d);
            break;
        case UnitMode::Over:
            d = addChannels(p, scalePixel(d, 255u - (p >> 24)));
            break;
    }
}

#ifdef __SSE2__
inline __m128i reverse4(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }

/// Four pixels of compositeUnit: texels `a` (and their right neighbours `b`
/// when the column weight `wx` is not 0) filtered, faded and painted into
/// `out` with the very integer steps of the scalar form (lerp7, scalePixel,
/// addChannels), sixteen-bit lanes holding one channel each.
inline void paintLanes4(__m128i rb, __m128i ag, std::uint32_t opacity, UnitMode mode, std::uint32_t* out);

inline void paintUnit4(__m128i a, __m128i b, std::uint32_t wx, std::uint32_t opacity, UnitMode mode,
                       std::uint32_t* out) {
    const __m128i laneMask = _mm_set1_epi32(static_cast<int>(kLaneMask));
    __m128i rb = _mm_and_si128(a, laneMask), ag = _mm_srli_epi16(a, 8);
    if (wx) {
        const __m128i w = _mm_set1_epi16(static_cast<short>(wx)), iw = _mm_set1_epi16(static_cast<short>(128 - wx));
        // At most 255 * 128: the sums fit sixteen bits.
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rb, iw), _mm_mullo_epi16(_mm_and_si128(b, laneMask), w)), 7);
        ag = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(ag, iw), _mm_mullo_epi16(_mm_srli_epi16(b, 8), w)), 7);
    }
    paintLanes4(rb, ag, opacity, mode, out);
}

/// Fades four pixels held as sixteen-bit channel lanes (rb: blue and red,
/// ag: green and alpha) and paints them into `out`.
inline void paintLanes4(__m128i rb, __m128i ag, std::uint32_t opacity, UnitMode mode, std::uint32_t* out) {
    const __m128i laneMask = _mm_set1_epi32(static_cast<int>(kLaneMask));
    if (opacity != 255u) {
        const __m128i m = _mm_set1_epi16(static_cast<short>(opacity));
        rb = scale16(rb, m);
        ag = scale16(ag, m);
    }
    const __m128i p = _mm_or_si128(rb, _mm_slli_epi16(ag, 8));
    __m128i* at = reinterpret_cast<__m128i*>(out);
    if (mode == UnitMode::OverOnBlack) {
        _mm_storeu_si128(at, _mm_or_si128(p, _mm_set1_epi32(static_cast<int>(0xff000000u))));
        return;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, _mm_setzero_si128())) == 0xffff) return;  // all clear
    if (mode == UnitMode::Over) {
        // All four opaque: OVER leaves nothing of the target.
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, opaque), opaque)) == 0xffff) {
            _mm_storeu_si128(at, p);
            return;
        }
    }
    const __m128i d = _mm_loadu_si128(at);
    if (mode == UnitMode::Add) {
        _mm_storeu_si128(at, _mm_adds_epu8(p, d));
        return;
    }
    // 255 - alpha in both halves of each lane, alpha being ag's upper half.
    const __m128i alpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(ag, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i kept =
        _mm_or_si128(scale16(_mm_and_si128(d, laneMask), inv), _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), inv), 8));
    _mm_storeu_si128(at, _mm_adds_epu8(p, kept));
}

/// Fades four packed pixels and paints them into `out` with the scalar
/// form's roundings, without short cuts: a soft brush's groups are mostly
/// neither all clear nor all opaque, where the tests cost mispredicted
/// branches rather than saving work.
inline void paintPacked4(__m128i p, std::uint32_t opacity, UnitMode mode, std::uint32_t* out) {
    const __m128i laneMask = _mm_set1_epi32(static_cast<int>(kLaneMask));
    if (opacity != 255u) {
        const __m128i m = _mm_set1_epi16(static_cast<short>(opacity));
        p = _mm_or_si128(scale16(_mm_and_si128(p, laneMask), m),
                         _mm_slli_epi16(scale16(_mm_srli_epi16(p, 8), m), 8));
    }
    __m128i* at = reinterpret_cast<__m128i*>(out);
    if (mode == UnitMode::OverOnBlack) {
        _mm_storeu_si128(at, _mm_or_si128(p, _mm_set1_epi32(static_cast<int>(0xff000000u))));
        return;
    }
    const __m128i d = _mm_loadu_si128(at);
    if (mode == UnitMode::Add) {
        _mm_storeu_si128(at, _mm_adds_epu8(p, d));
        return;
    }
    // 255 - alpha in both sixteen-bit halves of each pixel.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_srli_epi32(p, 24), _MM_SHUFFLE(2, 2, 0, 0)),
                                              _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i kept = _mm_or_si128(scale16(_mm_and_si128(d, laneMask), inv),
                                      _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), inv), 8));
    _mm_storeu_si128(at, _mm_adds_epu8(p, kept));
}

/// One target row of a unit walk between two texel rows (`top`, `bottom`),
/// at least four pixels wide, four pixels a step with everything in
/// registers: pixman's 7-bit bilinear sum per channel, (top (128 - wy) +
/// bottom wy) for each texel column, then (left (128 - wx) + right wx) >>
/// 14, the very integer steps of the two-pass chunk loop. Brush stamps are
/// rows of some thirty pixels, where that loop's passes through memory and
/// their scalar ends weighed as much as the sums. Columns beyond the source
/// repeat its edge. A row that is not a whole number of groups ends with a
/// group overlapping the one before it: that group is painted first into a
/// copy of the target's last four pixels and stored after the row, so every
/// pixel is painted once from what was under it.
void paintTwoRows4(const std::uint32_t* top, const std::uint32_t* bottom, int srcW, std::uint32_t* out, int n,
                   const UnitWalk& walk, std::uint32_t opacity, UnitMode mode) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16(static_cast<short>(walk.wy));
    const __m128i iwy = _mm_set1_epi16(static_cast<short>(128u - walk.wy));
    const __m128i cw = _mm_set1_epi32(static_cast<int>((128u - walk.wx) | (walk.wx << 16)));
    const auto load4 = [srcW](const std::uint32_t* row, std::int64_t c) {
        if (c >= 0 && c + 4 <= srcW) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
        alignas(16) std::uint32_t t[4];
        for (int k = 0; k < 4; ++k) t[k] = row[std::clamp<std::int64_t>(c + k, 0, srcW - 1)];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    };
    // Two columns' vertical sums, a channel a sixteen-bit lane (at most 255 * 128).
    const auto vertical = [&](__m128i t, __m128i b) {
        return _mm_add_epi16(_mm_mullo_epi16(t, iwy), _mm_mullo_epi16(b, wy));
    };
    // One pixel from the vertical sums of a column and its right neighbour,
    // interleaved channel by channel: 32-bit sums below 2^22.
    const auto horizontal = [&](__m128i leftRight) { return _mm_srli_epi32(_mm_madd_epi16(leftRight, cw), 14); };
    // The four filtered pixels of texel columns c .. c + 3, ascending.
    const auto filter4 = [&](std::int64_t c) {
        const __m128i t0 = load4(top, c), b0 = load4(bottom, c);
        const __m128i t1 = load4(top, c + 1), b1 = load4(bottom, c + 1);
        const __m128i v01 = vertical(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));
        const __m128i v23 = vertical(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));
        const __m128i v34 = vertical(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));
        const __m128i v12 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(v01), _mm_castsi128_pd(v23), 1));
        const __m128i p01 = _mm_packs_epi32(horizontal(_mm_unpacklo_epi16(v01, v12)),
                                            horizontal(_mm_unpackhi_epi16(v01, v12)));
        const __m128i p23 = _mm_packs_epi32(horizontal(_mm_unpacklo_epi16(v23, v34)),
                                            horizontal(_mm_unpackhi_epi16(v23, v34)));
        return _mm_packus_epi16(p01, p23);
    };
    // Target pixels i .. i + 3; a mirrored walk reads its columns backwards.
    const auto paintGroup = [&](int i, std::uint32_t* to) {
        const __m128i f = walk.sx > 0 ? filter4(walk.col0 + i) : reverse4(filter4(walk.col0 - i - 3));
        paintPacked4(f, opacity, mode, to);
    };
    const int whole = n & ~3;
    alignas(16) std::uint32_t last[4] = {};
    if (whole != n) {
        std::memcpy(last, out + n - 4, sizeof last);
        paintGroup(n - 4, last);
    }
    for (int i = 0; i < whole; i += 4) paintGroup(i, out + i);
    if (whole != n) std::memcpy(out + n - 4, last, sizeof last);
}
#endif

/// Rows ahead whose texels a unit walk asks for while it paints a row: a
/// part of a picture's rows (what covers leave of a backdrop, a page's
/// flap) is not one stream the hardware sees coming, and a row or two ahead
/// is as far as a row's work hides the wait for memory.
constexpr int kPrefetchRows = 2;

/// Asks for a row's texels ahead (see kPrefetchRows) a cache line at a time
/// as the row goes, from wherever the row starts.
struct RowAhead {
    int next = 0;  // the next pixel whose texels ahead are asked for
    void ask(int at, [[maybe_unused]] const std::uint32_t* texels) {
        if (at < next) return;
        __builtin_prefetch(texels);
        next = at + 16;  // a cache line on
    }
};

#ifdef TAVOLIN_WIDE_SPANS
/// Whether the 256-bit loops run: AVX2 is there and tests have not narrowed
/// the loops (limitSpanWidth).
bool wideLoops() { return g_spanWidth.load(std::memory_order_relaxed) >= 8 && hasAvx2(); }

/// paintPacked4 for eight pixels, each 128-bit half its very steps.
TAVOLIN_AVX2 inline __attribute__((always_inline)) void paintPacked8(__m256i p, std::uint32_t opacity, UnitMode mode,
                                                                     std::uint32_t* out) {
    const __m256i laneMask = _mm256_set1_epi32(static_cast<int>(kLaneMask));
    if (opacity != 255u) {
        const __m256i m = _mm256_set1_epi16(static_cast<short>(opacity));
        p = _mm256_or_si256(scale16x2(_mm256_and_si256(p, laneMask), m),
                            _mm256_slli_epi16(scale16x2(_mm256_srli_epi16(p, 8), m), 8));
    }
    auto* at = reinterpret_cast<__m256i*>(out);
    if (mode == UnitMode::OverOnBlack) {
        _mm256_storeu_si256(at, _mm256_or_si256(p, _mm256_set1_epi32(static_cast<int>(0xff000000u))));
        return;
    }
    const __m256i d = _mm256_loadu_si256(at);
    if (mode == UnitMode::Add) {
        _mm256_storeu_si256(at, _mm256_adds_epu8(p, d));
        return;
    }
    // 255 - alpha in both sixteen-bit halves of each pixel.
    const __m256i alpha = _mm256_shufflehi_epi16(
        _mm256_shufflelo_epi16(_mm256_srli_epi32(p, 24), _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    const __m256i kept = _mm256_or_si256(scale16x2(_mm256_and_si256(d, laneMask), inv),
                                         _mm256_slli_epi16(scale16x2(_mm256_srli_epi16(d, 8), inv), 8));
    _mm256_storeu_si256(at, _mm256_adds_epu8(p, kept));
}

/// overCopyWide's step: eight pixels, clear ones left, opaque ones copied.
TAVOLIN_AVX2 inline __attribute__((always_inline)) void overCopyEight(const std::uint32_t* in, std::uint32_t* out) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i p = load8(in);
    if (_mm256_testz_si256(p, p)) return;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, opaque), opaque)) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), p);
        return;
    }
    paintPacked8(p, 255u, UnitMode::Over, out);
}

/// A whole-pixel OVER copy of `in` onto `out` at full opacity, eight pixels
/// a step, with pixman's roundings (the target times 255 - alpha over 255,
/// rounded, plus the texel, saturating): all clear leaves the target, all
/// opaque replaces it. `ahead` is where the texels of a later row are, asked
/// for early. Returns the pixels done, a multiple of eight; the rest is the
/// caller's. Natively this beats pixman's SSE2 copy, which a design's
/// figures and panels spend most of their frame in.
TAVOLIN_AVX2 int overCopyWide(const std::uint32_t* in, std::uint32_t* out, int n, const std::uint32_t* ahead) {
    int i = 0;
    // A cache line a step, asked for once (see opaqueCopyRow).
    for (; i + 16 <= n; i += 16) {
        __builtin_prefetch(ahead + i);
        overCopyEight(in + i, out + i);
        overCopyEight(in + i + 8, out + i + 8);
    }
    if (i + 8 <= n) {
        __builtin_prefetch(ahead + i);
        overCopyEight(in + i, out + i);
        i += 8;
    }
    return i;
}
#endif

/// The frame's backdrop: pixels [i, end) of a row copied and made opaque,
/// in a loop of its own (the general loop's tests, a few a group, slowed
/// this memory-bound copy by a fifth), and out of line: inside the walk,
/// whose other loops want every register, it kept its target in memory and
/// ran a third slower.
[[gnu::noinline]] void opaqueCopyRow(const std::uint32_t* in, std::uint32_t* out, int i, int end,
                                     [[maybe_unused]] const std::uint32_t* ahead) {
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const auto copyFour = [&](int at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)), opaque));
    };
    // A cache line of the row a step, its texels ahead asked for once: a
    // loop with no test inside is laid out as a loop and aligned as one.
    // With the ask behind a test, every step of four, the compiler entered
    // the loop by a jump, whose target is aligned only loosely, and the
    // copy's speed (every frame's backdrop) went with the code's layout:
    // 0.15 or 0.20 ms a frame as unrelated code grew or shrank.
    for (; i + 16 <= end; i += 16) {
        __builtin_prefetch(ahead + i);
        copyFour(i);
        copyFour(i + 4);
        copyFour(i + 8);
        copyFour(i + 12);
    }
    for (; i + 4 <= end; i += 4) copyFour(i);
#endif
    for (; i < end; ++i) out[i] = in[i] | 0xff000000u;
}

#ifdef __SSE2__
/// A whole-pixel OVER copy of `in` onto `out` at full opacity, four pixels
/// a step, with pixman's roundings (the target times 255 - alpha over 255,
/// rounded, plus the texel, saturating): all clear leaves the target, all
/// opaque replaces it. `ahead` is where the texels of a later row are,
/// asked for early. Returns the pixels done, a multiple of four; the rest is
/// the caller's. The general loop's steps for this, its commonest case
/// (every picture's copy in the browser's SIMD build), split each pixel
/// into channel lanes and joined them again, and asked for the mode in
/// every group: natively with pixman's SIMD off, as the browser's is, a
/// design's frame took 0.71 ms that way and 0.56 ms this way.
int overCopyFour(const std::uint32_t* in, std::uint32_t* out, int n, const std::uint32_t* ahead) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const auto copyFour = [&](int at) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, _mm_setzero_si128())) == 0xffff) return;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, opaque), opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), p);
            return;
        }
        paintPacked4(p, 255u, UnitMode::Over, out + at);
    };
    int i = 0;
    // A cache line a step, asked for once (see opaqueCopyRow).
    for (; i + 16 <= n; i += 16) {
        __builtin_prefetch(ahead + i);
        copyFour(i);
        copyFour(i + 4);
        copyFour(i + 8);
        copyFour(i + 12);
    }
    if (i + 4 <= n) __builtin_prefetch(ahead + i);
    for (; i + 4 <= n; i += 4) copyFour(i);
    return i;
}
#endif

#ifdef TAVOLIN_WIDE_SPANS
/// Texels c .. c + 7 of `row`, columns beyond the source repeating its edge.
TAVOLIN_AVX2 inline __m256i texels8(const std::uint32_t* row, std::int64_t c, int srcW) {
    if (c >= 0 && c + 8 <= srcW) return load8(row + c);
    alignas(32) std::uint32_t t[8];
    for (int k = 0; k < 8; ++k) t[k] = row[std::clamp<std::int64_t>(c + k, 0, srcW - 1)];
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t));
}

/// paintTwoRows4 eight pixels a step, each 128-bit half taking the very
/// steps of its four: the row's first n & ~7 pixels, or one group fewer
/// where that would leave the four-wide form under four. Returns the
/// pixels done; paintTwoRows4 paints the rest.
TAVOLIN_AVX2 int paintTwoRowsWide(const std::uint32_t* top, const std::uint32_t* bottom, int srcW, std::uint32_t* out,
                                  int n, const UnitWalk& walk, std::uint32_t opacity, UnitMode mode) {
    int whole = n & ~7;
    if (n - whole > 0 && n - whole < 4) whole -= 8;
    if (whole <= 0) return 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wy = _mm256_set1_epi16(static_cast<short>(walk.wy));
    const __m256i iwy = _mm256_set1_epi16(static_cast<short>(128u - walk.wy));
    const __m256i cw = _mm256_set1_epi32(static_cast<int>((128u - walk.wx) | (walk.wx << 16)));
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (int i = 0; i < whole; i += 8) {
        // Texel columns c .. c + 7 ascending (and their right neighbours);
        // a mirrored walk reads them backwards.
        const std::int64_t c = walk.sx > 0 ? walk.col0 + i : walk.col0 - i - 7;
        const __m256i t0 = texels8(top, c, srcW), b0 = texels8(bottom, c, srcW);
        const __m256i t1 = texels8(top, c + 1, srcW), b1 = texels8(bottom, c + 1, srcW);
        const auto v01 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t0, zero), iwy),
                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(b0, zero), wy));
        const auto v23 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t0, zero), iwy),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(b0, zero), wy));
        const auto v34 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t1, zero), iwy),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(b1, zero), wy));
        const __m256i v12 =
            _mm256_castpd_si256(_mm256_shuffle_pd(_mm256_castsi256_pd(v01), _mm256_castsi256_pd(v23), 5));
        const __m256i p01 =
            _mm256_packs_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(v01, v12), cw), 14),
                               _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(v01, v12), cw), 14));
        const __m256i p23 =
            _mm256_packs_epi32(_mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(v23, v34), cw), 14),
                               _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(v23, v34), cw), 14));
        __m256i p = _mm256_packus_epi16(p01, p23);
        if (walk.sx < 0) p = _mm256_permutevar8x32_epi32(p, backwards);
        paintPacked8(p, opacity, mode, out + i);
    }
    return whole;
}

/// What unitRowWide's steps share: the row's weights, fade and mode.
struct UnitEight {
    __m256i backwards, laneMask, opaque, w, iw, fade;
    std::uint32_t w2, opacity;
    UnitMode mode;
    bool mirrored;
};

/// unitRowWide's step: pixels i .. i + 7.
TAVOLIN_AVX2 inline __attribute__((always_inline)) void unitEight(const UnitEight& k, const std::uint32_t* in,
                                                                  const std::uint32_t* second, std::uint32_t* out,
                                                                  int i) {
    const __m256i a = k.mirrored ? _mm256_permutevar8x32_epi32(load8(in - i - 7), k.backwards) : load8(in + i);
    __m256i rb = _mm256_and_si256(a, k.laneMask), ag = _mm256_srli_epi16(a, 8);
    if (k.w2) {
        const __m256i b =
            k.mirrored ? _mm256_permutevar8x32_epi32(load8(second - i - 7), k.backwards) : load8(second + i);
        rb = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(rb, k.iw), _mm256_mullo_epi16(_mm256_and_si256(b, k.laneMask), k.w)),
            7);
        ag = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(ag, k.iw), _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), k.w)), 7);
    }
    if (k.opacity != 255u) {
        rb = scale16x2(rb, k.fade);
        ag = scale16x2(ag, k.fade);
    }
    const __m256i p = _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
    if (k.mode != UnitMode::OverOnBlack) {
        if (_mm256_testz_si256(p, p)) return;  // all clear
        if (k.mode == UnitMode::Over &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, k.opaque), k.opaque)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
            return;
        }
    }
    paintPacked8(p, 255u, k.mode, out + i);
}

/// paintUnit4 eight pixels a step along a row: texels `in` and their second
/// texels `second` (right or below) at weight `w2`, faded and painted onto
/// `out`, in each 128-bit half the very steps of the four-wide form. A
/// mirrored row reads pixel i's texels at in[-i] and second[-i] (the page
/// turn's flap). Returns the pixels done, a multiple of eight; the rest is
/// the caller's.
TAVOLIN_AVX2 int unitRowWide(const std::uint32_t* in, const std::uint32_t* second, std::uint32_t w2,
                             std::uint32_t opacity, UnitMode mode, bool mirrored, std::uint32_t* out, int n,
                             const std::uint32_t* ahead) {
    const UnitEight k{_mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0),
                      _mm256_set1_epi32(static_cast<int>(kLaneMask)),
                      _mm256_set1_epi32(static_cast<int>(0xff000000u)),
                      _mm256_set1_epi16(static_cast<short>(w2)),
                      _mm256_set1_epi16(static_cast<short>(128 - w2)),
                      _mm256_set1_epi16(static_cast<short>(opacity)),
                      w2,
                      opacity,
                      mode,
                      mirrored};
    // A cache line a step, asked for once (see opaqueCopyRow).
    const auto lineAhead = [&](int at) { return mirrored ? ahead - at - 15 : ahead + at; };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __builtin_prefetch(lineAhead(i));
        unitEight(k, in, second, out, i);
        unitEight(k, in, second, out, i + 8);
    }
    if (i + 8 <= n) {
        __builtin_prefetch(lineAhead(i));
        unitEight(k, in, second, out, i);
        i += 8;
    }
    return i;
}
#endif

/// Composites a unit walk into `box`: OVER, ADD, or OVER onto a target known
/// to be opaque black (the frame before anything is drawn: the result is then
/// the source made opaque, with no clear and no read of the target). With
/// SSE2 the row's inside goes four pixels a step; its clamped ends and
/// targets without SSE2 take the scalar form, which gives the same pixels.
unsigned long long compositeUnit(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, std::uint32_t* dst,
                                 int dstStridePx, const Box& box, const UnitWalk& walk, std::uint32_t opacity,
                                 UnitMode mode) {
    const int n = box.width();
    // Columns whose texel and right neighbour are both inside; the rest clamp.
    const std::int64_t lastLeft = walk.wx ? std::int64_t(srcW) - 2 : std::int64_t(srcW) - 1;
    int i0 = 0, i1 = n;  // interior [i0, i1) of the row
    {
        // col(i) = col0 + sx i must lie in [0, lastLeft].
        const std::int64_t lo = walk.sx > 0 ? -walk.col0 : walk.col0 - lastLeft;
        const std::int64_t hi = walk.sx > 0 ? lastLeft - walk.col0 : walk.col0;
        i0 = static_cast<int>(std::clamp<std::int64_t>(lo, 0, n));
        i1 = static_cast<int>(std::clamp<std::int64_t>(hi + 1, i0, n));
    }
    const auto clampCol = [&](std::int64_t c) { return std::clamp<std::int64_t>(c, 0, srcW - 1); };
    const auto paint = [&](std::uint32_t p, std::uint32_t& d) { paintWalked(p, d, opacity, mode); };
    const auto clampRow = [&](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, srcH - 1); };
    // Between two texel rows (row weight not 0), pixman's bilinear sum with
    // 7-bit weights: per channel (top (128 - wy) + bottom wy) for each column,
    // then (left (128 - wx) + right wx) >> 14, truncated once. A chunk of the
    // row at a time in two passes that plain loops can vectorise: the rows
    // blended once per texel column (columns beyond the source repeat its
    // edge), then each pair of neighbouring columns, in the texels' own
    // order; a mirrored walk reads the filtered pixels backwards.
    constexpr int kChunk = 128;
    const auto twoRows = [&](const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* out) {
        // Room for whole groups of four beyond the chunk's end (filtered but not painted).
        alignas(16) std::uint16_t rows[(kChunk + 8) * 4];
        alignas(16) std::uint32_t filtered[kChunk + 4];
        const std::uint16_t wy = static_cast<std::uint16_t>(walk.wy), iwy = static_cast<std::uint16_t>(128u - walk.wy);
        const std::uint32_t wx = walk.wx, iwx = 128u - walk.wx;
        for (int start = 0; start < n; start += kChunk) {
            const int len = std::min(kChunk, n - start);
            // The chunk's texel columns, ascending, and the right neighbour of the last.
            const std::int64_t first = walk.sx > 0 ? walk.col0 + start : walk.col0 - start - (len - 1);
            const int count = len + 1;
#ifdef __SSE2__
            const __m128i zero = _mm_setzero_si128();
            const __m128i w = _mm_set1_epi16(static_cast<short>(wy)), iw = _mm_set1_epi16(static_cast<short>(iwy));
            const auto blendColumn = [&](std::int64_t c, int k) {
                const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(top[c])), zero);
                const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bottom[c])), zero);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + k * 4),
                                 _mm_add_epi16(_mm_mullo_epi16(t, iw), _mm_mullo_epi16(b, w)));
            };
#else
            const auto blendColumn = [&](std::int64_t c, int k) {
                const std::uint32_t t = top[c], b = bottom[c];
                for (int ch = 0; ch < 4; ++ch)
                    rows[k * 4 + ch] = static_cast<std::uint16_t>(((t >> (8 * ch)) & 0xffu) * iwy +
                                                                  ((b >> (8 * ch)) & 0xffu) * wy);
            };
#endif
            int k = 0;
            for (; k < count && first + k < 0; ++k) blendColumn(0, k);
            const int inside = static_cast<int>(std::clamp<std::int64_t>(srcW - first, k, count));
            if (k < inside) {
                const auto* t = reinterpret_cast<const std::uint8_t*>(top + first + k);
                const auto* b = reinterpret_cast<const std::uint8_t*>(bottom + first + k);
                std::uint16_t* to = rows + k * 4;
                const int bytes = (inside - k) * 4;
                int j = 0;
#ifdef __SSE2__
                for (; j + 16 <= bytes; j += 16) {
                    const __m128i tt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
                    const __m128i bb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j),
                                     _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(tt, zero), iw),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(bb, zero), w)));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j + 8),
                                     _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(tt, zero), iw),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(bb, zero), w)));
                }
                for (; j < bytes; j += 4) blendColumn(first + k + j / 4, k + j / 4);
#else
                for (; j < bytes; ++j) to[j] = static_cast<std::uint16_t>(t[j] * iwy + b[j] * wy);  // below 2^15
#endif
                k = inside;
            }
            for (; k < count; ++k) blendColumn(srcW - 1, k);
            auto* px = reinterpret_cast<std::uint8_t*>(filtered);
            int j = 0;
#ifdef __SSE2__
            // Each channel with its right neighbour's, times (128 - wx, wx), summed in 32 bits (below 2^22).
            const __m128i cw = _mm_set1_epi32(static_cast<int>(iwx | (wx << 16)));
            const auto pixel = [&](__m128i left, __m128i right) {
                return _mm_srli_epi32(_mm_madd_epi16(left, right), 14);
            };
            // The groups run past the chunk's end into zeros.
            std::fill(rows + count * 4, rows + (count + 4) * 4, std::uint16_t(0));
            for (; j < len * 4; j += 16) {
                const __m128i l0 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows + j));
                const __m128i l1 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows + j + 8));
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + j + 4));
                const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + j + 12));
                const __m128i p01 = _mm_packs_epi32(pixel(_mm_unpacklo_epi16(l0, r0), cw),
                                                    pixel(_mm_unpackhi_epi16(l0, r0), cw));
                const __m128i p23 = _mm_packs_epi32(pixel(_mm_unpacklo_epi16(l1, r1), cw),
                                                    pixel(_mm_unpackhi_epi16(l1, r1), cw));
                _mm_store_si128(reinterpret_cast<__m128i*>(px + j), _mm_packus_epi16(p01, p23));
            }
#endif
            for (; j < len * 4; ++j) px[j] = static_cast<std::uint8_t>((rows[j] * iwx + rows[j + 4] * wx) >> 14);
            std::uint32_t* o = out + start;
            int i = 0;
            const auto at = [&](int i) { return walk.sx > 0 ? filtered[i] : filtered[len - 1 - i]; };
#ifdef __SSE2__
            const __m128i laneMask = _mm_set1_epi32(static_cast<int>(kLaneMask));
            for (; i + 4 <= len; i += 4) {
                const __m128i f =
                    walk.sx > 0 ? _mm_load_si128(reinterpret_cast<const __m128i*>(filtered + i))
                                : reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + len - 4 - i)));
                paintLanes4(_mm_and_si128(f, laneMask), _mm_srli_epi16(f, 8), opacity, mode, o + i);
            }
#endif
            for (; i < len; ++i) paint(at(i), o[i]);
        }
    };
    // Between two texel rows but on whole columns (a picture at a whole x
    // and a fractional y), the sum above is (top (128 - wy) + bottom wy)
    // 128 >> 14 on every channel, that is lerp7() of the two rows: the same
    // steps as the one-row walk with the row below in place of the column
    // to the right.
    const bool downOnly = walk.wy != 0 && walk.wx == 0;
#ifdef TAVOLIN_WIDE_SPANS
    const bool wide = wideLoops();
#endif
    // The second texel of a pixel's pair and its weight.
    const std::uint32_t w2 = downOnly ? walk.wy : walk.wx;
    for (int y = box.y0; y < box.y1; ++y) {
        const std::int64_t unclamped = walk.row0 + walk.sy * std::int64_t(y - box.y0);
        const std::int64_t row = clampRow(unclamped);
        const std::uint32_t* in = src + row * srcStridePx;
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStridePx + box.x0;
        const std::uint32_t* below = walk.wy ? src + clampRow(unclamped + 1) * srcStridePx : in;
        if (walk.wy && !downOnly) {
#ifdef __SSE2__
            if (n >= 4) {
                int done = 0;
#ifdef TAVOLIN_WIDE_SPANS
                if (wide) done = paintTwoRowsWide(in, below, srcW, out, n, walk, opacity, mode);
#endif
                if (done < n) {
                    UnitWalk rest = walk;
                    rest.col0 = walk.col0 + walk.sx * std::int64_t(done);
                    paintTwoRows4(in, below, srcW, out + done, n - done, rest, opacity, mode);
                }
                continue;
            }
#endif
            twoRows(in, below, out);
            continue;
        }
        const auto edge = [&](int i) {
            const std::int64_t c = walk.col0 + walk.sx * std::int64_t(i);
            const std::int64_t at = clampCol(c);
            const std::uint32_t p = downOnly  ? lerp7(in[at], below[at], w2)
                                    : walk.wx ? lerp7(in[at], in[clampCol(c + 1)], w2)
                                              : in[at];
            paint(p, out[i]);
        };
        for (int i = 0; i < i0; ++i) edge(i);
        if (i0 >= i1) {
            for (int i = i0; i < n; ++i) edge(i);
            continue;
        }
        const std::uint32_t* base = in + walk.col0;
        // Each pixel's second texel: the one to its right, or the one below.
        const std::uint32_t* second = downOnly ? below + walk.col0 : base + 1;
        // The same texels kPrefetchRows rows on (or this row's at the
        // source's end), asked for a cache line at a time as this row goes.
        const std::int64_t aheadRow = unclamped + walk.sy * std::int64_t(kPrefetchRows + (walk.wy ? 1 : 0));
        [[maybe_unused]] const std::uint32_t* ahead =
            (aheadRow >= 0 && aheadRow < srcH ? src + aheadRow * srcStridePx : in) + walk.col0;
        [[maybe_unused]] RowAhead askAhead;
        int i = i0;
        if (w2 == 0 && walk.sx > 0 && opacity == 255u && mode == UnitMode::OverOnBlack) {
            opaqueCopyRow(base, out, i, i1, ahead);
            for (i = i1; i < n; ++i) edge(i);
            continue;
        }
#ifdef TAVOLIN_WIDE_SPANS
        if (wide && walk.sx > 0) {
            if (w2 == 0 && opacity == 255u && mode == UnitMode::Over)
                i += overCopyWide(base + i, out + i, i1 - i, ahead + i);
            else
                i += unitRowWide(base + i, second + i, w2, opacity, mode, false, out + i, i1 - i, ahead + i);
        } else if (wide) {
            i += unitRowWide(base - i, second - i, w2, opacity, mode, true, out + i, i1 - i, ahead - i);
        }
#endif
#ifdef __SSE2__
        if (w2 == 0 && walk.sx > 0 && opacity == 255u && mode == UnitMode::Over)
            i += overCopyFour(base + i, out + i, i1 - i, ahead + i);
        for (; i + 4 <= i1; i += 4) {
            // Four target pixels in order: texels col(i) .. col(i + 3), and their second texels.
            __m128i a, b = _mm_setzero_si128();
            if (walk.sx > 0) {
                askAhead.ask(i, ahead + i);
                a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
                if (w2) b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
            } else {
                askAhead.ask(i, ahead - i - 3);
                a = reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base - i - 3)));
                if (w2) b = reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second - i - 3)));
            }
            paintUnit4(a, b, w2, opacity, mode, out + i);
        }
#endif
        if (w2 == 0 && walk.sx > 0 && opacity == 255u && mode == UnitMode::Over) {
            // A whole-pixel copy: opaque texels replace, clear ones leave the target.
            for (; i < i1; ++i) {
                const std::uint32_t p = base[i];
                if (p >= 0xff000000u)
                    out[i] = p;
                else if (p != 0)
                    out[i] = addChannels(p, scalePixel(out[i], 255u - (p >> 24)));
            }
        } else if (w2 == 0) {
            for (; i < i1; ++i) paint(base[walk.sx * i], out[i]);
        } else {
            for (; i < i1; ++i) paint(lerp7(base[walk.sx * i], second[walk.sx * i], w2), out[i]);
        }
        for (i = i1; i < n; ++i) edge(i);
    }
    return box.area();
}

/// Pixman's 7-bit bilinear sum of four texels, per channel: (top (128 - wy)
/// + bottom wy) for the left and the right column, then (left (128 - wx) +
/// right wx) >> 14, truncated once.
inline std::uint32_t bilinear7(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                               std::uint32_t wx, std::uint32_t wy) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto ch = [shift](std::uint32_t p) { return (p >> shift) & 0xffu; };
        const std::uint32_t left = ch(tl) * (128u - wy) + ch(bl) * wy;
        const std::uint32_t right = ch(tr) * (128u - wy) + ch(br) * wy;
        out |= ((left * (128u - wx) + right * wx) >> 14) << shift;
    }
    return out;
}

/// Composites a scaled walk into `box`: OVER, ADD or OVER onto the black
/// frame, as compositeUnit. The columns' texels and weights are worked out
/// once for the box; each row then blends its two texel rows. Columns whose
/// texel pair lies inside the source go four pixels a step with SSE2, the
/// pair loaded at once; the clamped ends, and targets without SSE2, take the
/// scalar form of the same sums, which gives the same pixels.
unsigned long long compositeScaled(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, std::uint32_t* dst,
                                   int dstStridePx, const Box& box, const ScaledWalk& walk, std::uint32_t opacity,
                                   UnitMode mode) {
    const int n = box.width();
    struct Column {
        std::int32_t left = 0, right = 0;  // texel columns, clamped to the source
        std::uint32_t wx = 0;
    };
    thread_local std::vector<Column> table;
    table.resize(static_cast<std::size_t>(n));
    Column* const columns = table.data();
    // The columns whose pair needs no clamping: one interval, the walk being monotonic.
    int i0 = n, i1 = n;
    for (int i = 0; i < n; ++i) {
        const std::int64_t u = walk.u0 + walk.du * i;
        const std::int64_t c = u >> 16;  // arithmetic: floor
        const bool inside = c >= 0 && c + 1 < srcW;
        if (inside && i0 == n) i0 = i;
        if (inside) i1 = i + 1;
        columns[i] = {static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, srcW - 1)),
                      static_cast<std::int32_t>(std::clamp<std::int64_t>(c + 1, 0, srcW - 1)),
                      static_cast<std::uint32_t>((u >> 9) & 0x7f)};
    }
    if (i0 > i1) i0 = i1;
    const auto clampRow = [&](std::int64_t r) { return std::clamp<std::int64_t>(r, 0, srcH - 1); };
    for (int y = box.y0; y < box.y1; ++y) {
        const std::int64_t v = walk.v0 + walk.dv * std::int64_t(y - box.y0);
        const std::uint32_t wy = static_cast<std::uint32_t>((v >> 9) & 0x7f);
        const std::uint32_t* top = src + clampRow(v >> 16) * srcStridePx;
        const std::uint32_t* bottom = src + clampRow((v >> 16) + 1) * srcStridePx;
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStridePx + box.x0;
        const auto one = [&](int i) {
            const Column& c = columns[i];
            paintWalked(bilinear7(top[c.left], top[c.right], bottom[c.left], bottom[c.right], c.wx, wy), out[i],
                        opacity, mode);
        };
        int i = 0;
        for (; i < i0; ++i) one(i);
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128i wyv = _mm_set1_epi16(static_cast<short>(wy));
        const __m128i iwyv = _mm_set1_epi16(static_cast<short>(128u - wy));
        // One pixel's four channels, a 32-bit lane each: its pair from both
        // rows (left and right texel side by side, eight bytes), blended
        // down, then across with the column's weights.
        const auto filter = [&](__m128i vertical, std::uint32_t wx) {
            const __m128i leftRight = _mm_unpacklo_epi16(vertical, _mm_srli_si128(vertical, 8));
            return _mm_srli_epi32(_mm_madd_epi16(leftRight, _mm_set1_epi32(static_cast<int>((128u - wx) | (wx << 16)))),
                                  14);
        };
        // Two pixels' pairs, a 64-bit half each: both rows blended with the row weight.
        const auto vertical2 = [&](int a, int b, __m128i& va, __m128i& vb) {
            const auto pairs = [&](const std::uint32_t* row) {
                return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + columns[a].left)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + columns[b].left)));
            };
            const __m128i t = pairs(top), bt = pairs(bottom);
            va = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), iwyv),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(bt, zero), wyv));
            vb = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), iwyv),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(bt, zero), wyv));
        };
        for (; i + 4 <= i1; i += 4) {
            __m128i v0, v1, v2, v3;
            vertical2(i, i + 1, v0, v1);
            vertical2(i + 2, i + 3, v2, v3);
            const __m128i p01 = _mm_packs_epi32(filter(v0, columns[i].wx), filter(v1, columns[i + 1].wx));
            const __m128i p23 = _mm_packs_epi32(filter(v2, columns[i + 2].wx), filter(v3, columns[i + 3].wx));
            paintPacked4(_mm_packus_epi16(p01, p23), opacity, mode, out + i);
        }
#endif
        for (; i < n; ++i) one(i);
    }
    return box.area();
}

/// The coverage of `tris` over a w x h box at offset (xOff, yOff), exactly
/// as pixman_add_triangles adds it to a clear a8 mask, handed out a row at a
/// time: `sink.row(y)` gives the w bytes row y's coverage goes into, and
/// `sink.done(y)` is told once they are there. Rows that nothing covers are
/// not handed out. Its steps:
/// each triangle split into pixman's two trapezoids, their edges walked with
/// pixman's own edge functions over its sample grid of 15 rows by 17
/// columns a pixel, and every sample row's span adding its samples to the
/// pixels it crosses, saturating at 255. Pixman walks one trapezoid at a
/// time down the whole mask, adding each span's partial pixels and its run
/// of whole ones; a radial wipe's fan of long slices spent most of its
/// frame there. Here the mask is walked row by row, every edge over the row
/// adding what it starts or ends as two differences to one row of sums held
/// in cache, which is then summed once a pixel into the mask; the edges two
/// slices of a fan share cancel out and are never walked.
template <class RowSink>
void coverTriangles(int w, int h, int xOff, int yOff, std::span<const pixman_triangle_t> tris, RowSink&& sink) {
    // The a8 sample grid (pixman's for 8 bits a pixel).
    constexpr int kBpp = 8;
    constexpr int kColumns = 17;  // samples across a pixel
    constexpr std::int32_t kStepSmall = pixman_fixed_1 / 15, kStepBig = pixman_fixed_1 - 14 * kStepSmall;
    constexpr std::int32_t kFirstRow = kStepBig / 2, kLastRow = kFirstRow + 14 * kStepSmall;
    constexpr std::int32_t kColumnStep = pixman_fixed_1 / kColumns;
    constexpr std::int32_t kFirstColumn = (pixman_fixed_1 - (kColumns - 1) * kColumnStep) / 2;
    // Samples of a pixel left of x (pixman's RENDER_SAMPLES_X).
    const auto samplesLeftOf = [](pixman_fixed_t x) { return ((x & 0xffff) + kFirstColumn) / kColumnStep; };
    if (w <= 0 || h <= 0) return;
    // Pixman takes the offsets as 16-bit values.
    const int xo = static_cast<std::int16_t>(xOff), yo = yOff;

    // A trapezoid being walked: its edges at sample row y, down to its last row b.
    struct Walk {
        pixman_edge_t l, r;
        pixman_fixed_t y, b;
    };
    thread_local std::vector<Walk> walks;
    walks.clear();
    // A trapezoid's span on a sample row adds, to each pixel, its samples
    // right of the left edge less those right of the right edge: summed over
    // trapezoids, that is a sum over edges, and an edge two neighbours share
    // (every inner edge of a fan) adds and takes away the same samples.
    // Pixman adds nothing where a span's ends have crossed, so only the
    // trapezoids whose edges never come within a few 1/65536 of each other
    // on a sample row go by their edges (the rest are walked whole, above):
    // their edges are pieces of lines, each with the rows it is on and +1
    // (a left edge) or -1, and a line's pieces from all trapezoids are
    // walked as one, over the rows where their sum is not zero.
    struct LinePiece {
        std::array<pixman_fixed_t, 4> line;  // upper end, then lower (as pixman orders them)
        pixman_fixed_t t, b;
        int sign;
    };
    thread_local std::vector<LinePiece> pieces;
    pieces.clear();
    const auto lineKey = [](const pixman_line_fixed_t& l) {
        const bool upFirst = l.p1.y < l.p2.y || (l.p1.y == l.p2.y && l.p1.x <= l.p2.x);
        const pixman_point_fixed_t &a = upFirst ? l.p1 : l.p2, &c = upFirst ? l.p2 : l.p1;
        return std::array<pixman_fixed_t, 4>{a.y, a.x, c.y, c.x};
    };
    // The line's x at y (both in the mask's 16.16), exactly enough for a margin of a few units.
    const auto lineX = [&](const pixman_line_fixed_t& l, pixman_fixed_t y) {
        const double y1 = double(l.p1.y) + 65536.0 * yo, y2 = double(l.p2.y) + 65536.0 * yo;
        const double x1 = double(l.p1.x) + 65536.0 * xo, x2 = double(l.p2.x) + 65536.0 * xo;
        return x1 + (double(y) - y1) * (x2 - x1) / (y2 - y1);
    };
    // Pixman's edges are within one unit of the true lines: a gap of four
    // leaves room for that on both and for the rounding of lineX.
    constexpr double kLooseGap = 4.0;
    const auto trapezoid = [&](const pixman_trapezoid_t& trap) {
        if (trap.left.p1.y == trap.left.p2.y || trap.right.p1.y == trap.right.p2.y || trap.bottom <= trap.top) return;
        pixman_fixed_t t = trap.top + pixman_int_to_fixed(yo);
        if (t < 0) t = 0;
        t = pixman_sample_ceil_y(t, kBpp);
        pixman_fixed_t b = trap.bottom + pixman_int_to_fixed(yo);
        if (pixman_fixed_to_int(b) >= h) b = pixman_int_to_fixed(h) - 1;
        b = pixman_sample_floor_y(b, kBpp);
        if (b < t) return;
        // The gap between the edges is linear in y: its least is at an end.
        const double gap =
            std::min(lineX(trap.right, t) - lineX(trap.left, t), lineX(trap.right, b) - lineX(trap.left, b));
        if (gap >= kLooseGap) {
            pieces.push_back({lineKey(trap.left), t, b, +1});
            pieces.push_back({lineKey(trap.right), t, b, -1});
            return;
        }
        Walk walk;
        walk.y = t;
        walk.b = b;
        pixman_line_fixed_edge_init(&walk.l, kBpp, t, &trap.left, xo, yo);
        pixman_line_fixed_edge_init(&walk.r, kBpp, t, &trap.right, xo, yo);
        walks.push_back(walk);
    };
    for (const pixman_triangle_t& tri : tris) {
        // Pixman's split: the top corner (the leftmost of equals), then its
        // left and right neighbours by the turn they make.
        const pixman_point_fixed_t *top = &tri.p1, *left = &tri.p2, *right = &tri.p3;
        const auto greaterY = [](const pixman_point_fixed_t* a, const pixman_point_fixed_t* c) {
            return a->y == c->y ? a->x > c->x : a->y > c->y;
        };
        if (greaterY(top, left)) std::swap(top, left);
        if (greaterY(top, right)) std::swap(top, right);
        const std::int64_t ax = std::int64_t(right->x) - top->x, ay = std::int64_t(right->y) - top->y;
        const std::int64_t bx = std::int64_t(left->x) - top->x, by = std::int64_t(left->y) - top->y;
        if (by * ax - ay * bx < 0) std::swap(left, right);
        pixman_trapezoid_t first{};
        first.top = top->y;
        first.left = {*top, *left};
        first.right = {*top, *right};
        first.bottom = right->y < left->y ? right->y : left->y;
        pixman_trapezoid_t second = first;
        if (right->y < left->y) {
            second.top = right->y;
            second.bottom = left->y;
            second.right = {*right, *left};
        } else {
            second.top = left->y;
            second.bottom = right->y;
            second.left = {*left, *right};
        }
        trapezoid(first);
        trapezoid(second);
    }
    // The sample rows after and before y.
    const auto nextRow = [&](pixman_fixed_t y) {
        return pixman_fixed_frac(y) == kLastRow ? y + kStepBig : y + kStepSmall;
    };
    const auto previousRow = [&](pixman_fixed_t y) {
        return pixman_fixed_frac(y) == kFirstRow ? y - kStepBig : y - kStepSmall;
    };
    // A line walked over sample rows y to b, adding its samples `times` over.
    struct EdgeRun {
        pixman_edge_t e;
        pixman_fixed_t y, b;
        int times;
    };
    thread_local std::vector<EdgeRun> runs;
    runs.clear();
    std::sort(pieces.begin(), pieces.end(), [](const LinePiece& a, const LinePiece& c) { return a.line < c.line; });
    thread_local std::vector<std::pair<pixman_fixed_t, int>> changes;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i;
        changes.clear();
        for (; j < pieces.size() && pieces[j].line == pieces[i].line; ++j) {
            changes.emplace_back(pieces[j].t, pieces[j].sign);
            changes.emplace_back(nextRow(pieces[j].b), -pieces[j].sign);
        }
        std::sort(changes.begin(), changes.end());
        const std::array<pixman_fixed_t, 4>& k = pieces[i].line;
        const pixman_line_fixed_t line{{k[1], k[0]}, {k[3], k[2]}};
        int times = 0;
        for (std::size_t c = 0; c < changes.size();) {
            const pixman_fixed_t from = changes[c].first;
            for (; c < changes.size() && changes[c].first == from; ++c) times += changes[c].second;
            if (times != 0 && c < changes.size()) {
                EdgeRun run;
                run.y = from;
                run.b = previousRow(changes[c].first);
                run.times = times;
                pixman_line_fixed_edge_init(&run.e, kBpp, from, &line, xo, yo);
                runs.push_back(run);
            }
        }
        i = j;
    }
    if (walks.empty() && runs.empty()) return;
    std::sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& c) { return a.y < c.y; });
    std::sort(runs.begin(), runs.end(), [](const EdgeRun& a, const EdgeRun& c) { return a.y < c.y; });

    // Pixman's step of an edge to the next sample row, without its branch:
    // whether the error carries is a coin toss on a sloped edge, and the
    // missed guesses cost more than the rest of the sample row.
    // `big`: the step across the gap between a pixel's last sample row and
    // the next pixel's first.
    const auto step = [](pixman_edge_t& e, bool big) {
        e.x += big ? e.stepx_big : e.stepx_small;
        e.e += big ? e.dx_big : e.dx_small;
        const std::int32_t carry = -std::int32_t(e.e > 0);
        e.e -= e.dy & carry;
        e.x += e.signdx & carry;
    };
    // A trapezoid's or an edge run's sample rows within the current pixel
    // row, from y on, as pixman steps them: `add` takes each row's samples,
    // `advance(big)` steps the edges to the next row. True once row b is done.
    const auto sampleRows = [&](pixman_fixed_t& y, pixman_fixed_t b, auto&& add, auto&& advance) {
        for (;;) {
            add();
            if (y == b) return true;
            const bool big = pixman_fixed_frac(y) == kLastRow;
            advance(big);
            y += big ? kStepBig : kStepSmall;
            if (big) return false;
        }
    };
    // Walks each active item (`walked` says whether it is done) and drops those done.
    const auto walkActive = [](std::vector<std::size_t>& list, auto&& walked) {
        for (std::size_t k = 0; k < list.size();) {
            if (walked(list[k])) {
                list[k] = list.back();
                list.pop_back();
            } else {
                ++k;
            }
        }
    };
    // A pixel takes at most 255 from each trapezoid over it, and a
    // difference at most twice that: 32 bits hold millions of them. The
    // sums run from pixel -1, where an edge left of the mask puts what it
    // adds to every pixel, to pixel w, past the last, where an edge right of
    // it puts what it adds to none.
    thread_local std::vector<std::int32_t> sums;
    sums.assign(static_cast<std::size_t>(w) + 2, 0);
    thread_local std::vector<std::size_t> active, activeRuns;
    active.clear();
    activeRuns.clear();
    std::size_t next = 0, nextRun = 0;
    const int firstY = std::min(walks.empty() ? h : pixman_fixed_to_int(walks.front().y),
                                runs.empty() ? h : pixman_fixed_to_int(runs.front().y));
    for (int y = std::max(firstY, 0); y < h; ++y) {
        while (next < walks.size() && pixman_fixed_to_int(walks[next].y) == y) active.push_back(next++);
        while (nextRun < runs.size() && pixman_fixed_to_int(runs[nextRun].y) == y) activeRuns.push_back(nextRun++);
        if (active.empty() && activeRuns.empty()) {
            if (next == walks.size() && nextRun == runs.size()) break;
            continue;
        }
        std::int32_t* row = sums.data() + 1;
        walkActive(activeRuns, [&](std::size_t i) {
            EdgeRun& run = runs[i];
            return sampleRows(
                run.y, run.b,
                [&] {
                    const int xi = pixman_fixed_to_int(run.e.x), xs = samplesLeftOf(run.e.x);
                    row[std::clamp(xi, -1, w)] += run.times * (kColumns - xs);
                    row[std::clamp(xi + 1, -1, w)] += run.times * xs;
                },
                [&](bool big) { step(run.e, big); });
        });
        walkActive(active, [&](std::size_t i) {
            Walk& walk = walks[i];
            return sampleRows(
                walk.y, walk.b,
                [&] {
                    pixman_fixed_t lx = walk.l.x, rx = walk.r.x;
                    if (lx < 0) lx = 0;
                    // Beyond the right edge: the last pixel, wholly covered.
                    if (pixman_fixed_to_int(rx) >= w) rx = pixman_int_to_fixed(w) - 1;
                    if (rx <= lx) return;
                    const int lxi = pixman_fixed_to_int(lx), rxi = pixman_fixed_to_int(rx);
                    const int lxs = samplesLeftOf(lx), rxs = samplesLeftOf(rx);
                    // The samples from lx to rx as differences: pixel lxi takes
                    // those right of lx, the ones up to rxi all, rxi those left of rx.
                    row[lxi] += kColumns - lxs;
                    row[lxi + 1] += lxs;
                    row[rxi] += rxs - kColumns;
                    row[rxi + 1] -= rxs;
                },
                [&](bool big) {
                    step(walk.l, big);
                    step(walk.r, big);
                });
        });
        std::uint8_t* out = sink.row(y);
        std::int32_t total = row[-1];
        row[-1] = 0;
        for (int x = 0; x < w;) {
#ifdef __SSE2__
            // Sixteen pixels where no edge adds or takes anything (inside a
            // fan's slice, or outside it) take the same `total`.
            if (x + 16 <= w && total >= 0) {
                const auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + k)); };
                const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(4)), _mm_or_si128(at(8), at(12)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                     _mm_set1_epi8(static_cast<char>(std::min<std::int32_t>(255, total))));
                    x += 16;
                    continue;
                }
            }
#endif
            total += row[x];
            row[x] = 0;
            out[x] = static_cast<std::uint8_t>(std::min<std::int32_t>(255, total));
            ++x;
        }
        row[w] = 0;
        sink.done(y);
    }
}

/// OVER of one premultiplied colour across `box` of `px` (rows of
/// `stridePx`), with pixman's steps for a solid source: every channel times
/// 255 - alpha over 255, rounded, plus the colour's, saturating.
void fillOver(std::uint32_t* px, int stridePx, const Box& box, std::uint32_t colour) {
    const std::uint32_t inv = 255u - (colour >> 24);
    const int n = box.width();
#ifdef __SSE2__
    const __m128i laneMask = _mm_set1_epi32(static_cast<int>(kLaneMask));
    const __m128i m = _mm_set1_epi16(static_cast<short>(inv));
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
#endif
    for (int y = box.y0; y < box.y1; ++y) {
        std::uint32_t* out = px + static_cast<std::ptrdiff_t>(y) * stridePx + box.x0;
        int i = 0;
#ifdef __SSE2__
        for (; i + 4 <= n; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(out + i);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i kept = _mm_or_si128(scale16(_mm_and_si128(d, laneMask), m),
                                              _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), m), 8));
            _mm_storeu_si128(at, _mm_adds_epu8(c, kept));
        }
#endif
        for (; i < n; ++i) out[i] = addChannels(colour, scalePixel(out[i], inv));
    }
}

/// OVER of `n` texels `in` onto `out` through their 8-bit coverage `m`, as
/// pixman composites a whole-pixel source through an a8 mask: the source IN
/// the coverage, then OVER, with the same roundings. Fans of triangles (the
/// radial wipe's wedge) are mostly covered wholly or not at all, so sixteen
/// coverage bytes and then four are looked at once: none covered is
/// skipped, all covered is a copy of `opaque` texels or a plain OVER four
/// pixels a step, and only the antialiased rim is weighed pixel by pixel.
/// `ahead` is where the texels of a later row are, asked for early: a grab
/// cut by a fan is read in parts of its rows.
void compositeCoveredRow(const std::uint32_t* in, std::uint32_t* out, int n, const std::uint8_t* m,
                         [[maybe_unused]] const std::uint32_t* ahead, [[maybe_unused]] bool opaque) {
    [[maybe_unused]] RowAhead askAhead;
    for (int i = 0; i < n;) {
#ifdef __SSE2__
        // Sixteen pixels at a time where the coverage is all one: none
        // covered leave the target; wholly covered texels known to be
        // opaque (a grab) replace it, since OVER of an opaque pixel is the
        // pixel: a plain copy, with no look at each group's alpha.
        if (i + 16 <= n) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xffff) {
                i += 16;
                continue;
            }
            if (opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(-1))) == 0xffff) {
                askAhead.ask(i, ahead + i);
                for (int k = 0; k < 16; k += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k)));
                i += 16;
                continue;
            }
        }
#endif
        if (i + 4 <= n) {
            std::uint32_t four = 0;
            std::memcpy(&four, m + i, 4);
            if (four == 0) {
                i += 4;
                continue;
            }
#ifdef __SSE2__
            askAhead.ask(i, ahead + i);
            if (four == 0xffffffffu) {
                paintUnit4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), _mm_setzero_si128(), 0, 255u,
                           UnitMode::Over, out + i);
                i += 4;
                continue;
            }
#endif
        }
        if (const std::uint32_t c = m[i]) {
            const std::uint32_t p = c == 255u ? in[i] : scalePixel(in[i], c);
            out[i] = addChannels(p, scalePixel(out[i], 255u - (p >> 24)));
        }
        ++i;
    }
}
}  // namespace

// --- public functions ------------------------------------------------------------------------

void SoftwareRenderer::skipCovered(bool on) { g_skipCovered.store(on, std::memory_order_relaxed); }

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
        if (subW * subH <= kFramedMaxPixels) {
            float clearShare = 0.f;
            const auto frame = paint.pad ? Texture2D::Frame::Edges : Texture2D::Frame::Clear;
            if (const std::uint32_t* framed =
                    tex.framedRegion(sx0, sy0, subW, subH, kFrameBorder, &clearShare, frame)) {
                src = framed;
                stride = subW + 2 * kFrameBorder;
                border = kFrameBorder;
                spans.mostlyClear = clearShare >= kMostlyClear;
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
    if (walks &&
        (kWalkWholePixelCopies || wideCopy || onBlack || walk.sx < 0 || walk.sy < 0 || walk.wx != 0 || walk.wy != 0)) {
        const UnitMode mode = walkMode();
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
        const std::uint32_t tintKey = (std::uint32_t(q.color.r) << 16) | (std::uint32_t(q.color.g) << 8) | q.color.b;
        const Texture2D::DerivedKey key{sx0,       sy0,       subW,      subH,      tintKey,      scaled.u0,
                                        scaled.v0, scaled.du, scaled.dv, box.width(), box.height(), 0};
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
