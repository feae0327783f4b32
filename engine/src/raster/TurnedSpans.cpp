#include "raster/TurnedSpans.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine::raster {

namespace {

// --- constants ------------------------------------------------------------------------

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

// --- internal functions ---------------------------------------------------------------------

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

/// Four filtered samples, their blue and red (rb) and green and alpha (ag)
/// in 16-bit lanes, tinted, faded and painted onto out[0..3].
inline void paintSamplesFour(__m128i rb, __m128i ag, std::uint32_t* out, const FourPaint& k) {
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
    const __m128i alpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(ag, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i inv = _mm_sub_epi16(k.w255, alpha);
    const __m128i kept =
        _mm_or_si128(scale16(_mm_and_si128(d, k.laneMask), inv), _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), inv), 8));
    _mm_storeu_si128(at4, _mm_adds_epu8(p, kept));
}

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
    const __m128i rb = lerp16(lerp16(_mm_and_si128(tl, k.laneMask), _mm_and_si128(tr, k.laneMask), fx, ifx),
                              lerp16(_mm_and_si128(bl, k.laneMask), _mm_and_si128(br, k.laneMask), fx, ifx), fy, ify);
    const __m128i ag = lerp16(lerp16(_mm_srli_epi16(tl, 8), _mm_srli_epi16(tr, 8), fx, ifx),
                              lerp16(_mm_srli_epi16(bl, 8), _mm_srli_epi16(br, 8), fx, ifx), fy, ify);
    paintSamplesFour(rb, ag, out, k);
}

/// Four whole texels as samples, painted onto out[0..3] as paintFour paints
/// them: a sample whose two weights are zero is its top-left texel, to the
/// bit, on every path.
inline void paintTexelsFour(__m128i texels, std::uint32_t* out, const FourPaint& k) {
    if (k.skipClear && _mm_movemask_epi8(_mm_cmpeq_epi32(texels, _mm_setzero_si128())) == 0xffff) return;
    paintSamplesFour(_mm_and_si128(texels, k.laneMask), _mm_srli_epi16(texels, 8), out, k);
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

/// A row's whole texels, one a pixel and `step` texels apart from p on,
/// painted onto out four a step (see paintTexelsFour). Returns the pixels
/// done, a multiple of four; the rest is the caller's.
int paintTexelRunFour(const std::uint32_t* p, std::ptrdiff_t step, std::uint32_t* out, int n, const FourPaint& k) {
    int i = 0;
    for (; i + 4 <= n; i += 4, p += 4 * step)
        paintTexelsFour(_mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[step]), static_cast<int>(p[2 * step]),
                                       static_cast<int>(p[3 * step])),
                        out + i, k);
    return i;
}
#endif

#ifdef TAVOLIN_WIDE_SPANS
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

/// paintSamplesFour for eight samples (the first four in the low half).
TAVOLIN_AVX2 inline __attribute__((always_inline)) void paintSamplesEight(__m256i rb, __m256i ag, std::uint32_t* out,
                                                                          const EightPaint& k) {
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
    const __m256i kept = _mm256_or_si256(scale16x2(_mm256_and_si256(d, k.laneMask), inv),
                                         _mm256_slli_epi16(scale16x2(_mm256_srli_epi16(d, 8), inv), 8));
    _mm256_storeu_si256(at8, _mm256_adds_epu8(p, kept));
}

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
    const __m256i rb =
        lerp16x2(lerp16x2(_mm256_and_si256(tl, laneMask), _mm256_and_si256(tr, laneMask), fx, ifx),
                 lerp16x2(_mm256_and_si256(bl, laneMask), _mm256_and_si256(br, laneMask), fx, ifx), fy, ify);
    const __m256i ag = lerp16x2(lerp16x2(_mm256_srli_epi16(tl, 8), _mm256_srli_epi16(tr, 8), fx, ifx),
                                lerp16x2(_mm256_srli_epi16(bl, 8), _mm256_srli_epi16(br, 8), fx, ifx), fy, ify);
    paintSamplesEight(rb, ag, out, k);
}

/// paintTexelsFour for eight texels.
TAVOLIN_AVX2 inline void paintTexelsEight(__m256i texels, std::uint32_t* out, const EightPaint& k) {
    if (k.skipClear && _mm256_movemask_epi8(_mm256_cmpeq_epi32(texels, _mm256_setzero_si256())) == -1) return;
    paintSamplesEight(_mm256_and_si256(texels, k.laneMask), _mm256_srli_epi16(texels, 8), out, k);
}

/// A group's four texel indices (see paintRunFour).
TAVOLIN_AVX2 inline __m128i texelIndices(__m128i u, __m128i v, __m128i indexWeights) {
    const __m128i wholes =
        _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xffff0000u))), _mm_srli_epi32(u, 16));
    return _mm_madd_epi16(wholes, indexWeights);
}

/// The texels at p0..p3 (each moved by `offset`) and their right
/// neighbours, as two vectors of a lane each.
TAVOLIN_AVX2 inline __attribute__((always_inline)) void texelPairs(const std::uint32_t* p0, const std::uint32_t* p1,
                                                                   const std::uint32_t* p2, const std::uint32_t* p3,
                                                                   std::ptrdiff_t offset, __m128i& left,
                                                                   __m128i& right) {
    const __m128i a = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + offset)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + offset)));
    const __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2 + offset)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p3 + offset)));
    left = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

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
    // The eight texel pointers, two indices a move out of the registers
    // (as paintRunFour), each a named value rather than an array: through
    // memory, GCC at -O2 (a RelWithDebInfo build) stored them and read them
    // back as one vector before the stores had landed, a stall a group, and
    // the eight-wide loop took longer than the four-wide one.
    const auto i01 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(i1));
    const auto i23 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i1, i1)));
    const auto i45 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(i2));
    const auto i67 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i2, i2)));
    const std::uint32_t* const p0 = r.src + static_cast<std::int32_t>(i01);
    const std::uint32_t* const p1 = r.src + static_cast<std::int32_t>(i01 >> 32);
    const std::uint32_t* const p2 = r.src + static_cast<std::int32_t>(i23);
    const std::uint32_t* const p3 = r.src + static_cast<std::int32_t>(i23 >> 32);
    const std::uint32_t* const p4 = r.src + static_cast<std::int32_t>(i45);
    const std::uint32_t* const p5 = r.src + static_cast<std::int32_t>(i45 >> 32);
    const std::uint32_t* const p6 = r.src + static_cast<std::int32_t>(i67);
    const std::uint32_t* const p7 = r.src + static_cast<std::int32_t>(i67 >> 32);
    if (r.ahead) {
        __builtin_prefetch(p0 + r.ahead);
        __builtin_prefetch(p0 + r.ahead + r.below);
        __builtin_prefetch(p4 + r.ahead);
        __builtin_prefetch(p4 + r.ahead + r.below);
    }
    const __m256i fx = halves(_mm_srli_epi16(uw, 8), _mm_srli_epi16(_mm_add_epi16(uw, r.duw), 8));
    const __m256i fy = halves(_mm_srli_epi16(vw, 8), _mm_srli_epi16(_mm_add_epi16(vw, r.dvw), 8));
    if (kNearUnit) {
        const __m128i first = _mm_shuffle_epi32(i1, 0);
        const __m128i low = _mm_cmpeq_epi32(i1, _mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 3)));
        const __m128i high = _mm_cmpeq_epi32(i2, _mm_add_epi32(first, _mm_setr_epi32(4, 5, 6, 7)));
        if (_mm_movemask_epi8(_mm_and_si128(low, high)) == 0xffff) {
            paintEight(load8(p0), load8(p0 + 1), load8(p0 + r.below), load8(p0 + r.below + 1), fx, fy, out, k);
            return;
        }
    }
    __m128i tl1, tr1, tl2, tr2, bl1, br1, bl2, br2;
    texelPairs(p0, p1, p2, p3, 0, tl1, tr1);
    texelPairs(p4, p5, p6, p7, 0, tl2, tr2);
    texelPairs(p0, p1, p2, p3, r.below, bl1, br1);
    texelPairs(p4, p5, p6, p7, r.below, bl2, br2);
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

#ifdef TAVOLIN_WIDE_SPANS
/// paintTexelRunFour eight a step.
TAVOLIN_AVX2 int paintTexelRunEight(const std::uint32_t* p, std::ptrdiff_t step, std::uint32_t* out, int n,
                                    const FourPaint& four) {
    const EightPaint k(four);
    int i = 0;
    for (; i + 8 <= n; i += 8, p += 8 * step)
        paintTexelsEight(_mm256_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[step]),
                                           static_cast<int>(p[2 * step]), static_cast<int>(p[3 * step]),
                                           static_cast<int>(p[4 * step]), static_cast<int>(p[5 * step]),
                                           static_cast<int>(p[6 * step]), static_cast<int>(p[7 * step])),
                         out + i, k);
    return i;
}
#endif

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

}  // namespace

// --- public functions ------------------------------------------------------------------------

InkReach InkReach::around(int colMin, int colMax, int rowMin, int rowMax, int sumMin, int sumMax, int diffMin,
                          int diffMax) {
    // A texel reaches the samples within one texel of its centre along u
    // and along v (beyond, its bilinear weight is zero): two along u + v and
    // u - v. The loop's fixed-point steps drift from the exact sample by
    // well under a hundredth of a texel across a frame's row; a sixteenth
    // more covers that, and reaching too far only costs a few pixels.
    constexpr double kReach = 1.0 + 1.0 / 16.0;
    InkReach r;
    r.known = true;
    r.lo[0] = colMin + 0.5 - kReach;
    r.hi[0] = colMax + 0.5 + kReach;
    r.lo[1] = rowMin + 0.5 - kReach;
    r.hi[1] = rowMax + 0.5 + kReach;
    r.lo[2] = sumMin + 1.0 - 2 * kReach;
    r.hi[2] = sumMax + 1.0 + 2 * kReach;
    r.lo[3] = diffMin - 2 * kReach;
    r.hi[3] = diffMax + 2 * kReach;
    return r;
}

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
    const auto inverseOf = [](double step) { return std::abs(step) < 1e-12 ? 0.0 : 1.0 / step; };
    const double invA = inverseOf(s.a), invB = inverseOf(s.b);
    const double invSum = inverseOf(s.a + s.b), invDiff = inverseOf(s.a - s.b);
    // Narrows [lo, hi] to the pixels t at which at0 + step * t lies in
    // (lower, upper).
    const auto span = [](double at0, double step, double inverse, double lower, double upper, double& lo, double& hi) {
        if (inverse == 0.0) {
            if (at0 <= lower || at0 >= upper) hi = lo - 1;  // nothing on this row
            return;
        }
        constexpr double kSlack = 1e-6;
        double a = (lower - at0) * inverse, b = (upper - at0) * inverse;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a - kSlack);
        hi = std::min(hi, b + kSlack);
    };
    const InkReach& reach = paint.reach;
    const bool reaches = reach.known && !paint.pad;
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
    // 0 <= lo <= hi < box width, so truncation is floor, and ceil is one
    // more where anything was cut off.
    const auto firstOf = [](double lo) { return static_cast<int>(lo); };
    const auto lastOf = [&](double hi) {
        const int cut = static_cast<int>(hi);
        return std::min(box.width() - 1, cut + (double(cut) < hi ? 1 : 0));
    };
    // Plans row y; `reached` gets the pixels of the row the quad reaches.
    // False when none of them is to be painted.
    const auto planRow = [&](int y, RowPlan& plan, unsigned long long& reached) -> bool {
        const double cy = y + 0.5;
        const double u0 = s.a * (box.x0 + 0.5) + s.c * cy + s.tx;  // texel space, centre-based
        const double v0 = s.b * (box.x0 + 0.5) + s.d * cy + s.ty;
        double lo = 0, hi = box.width() - 1;
        if (!paint.pad) {  // a padded source paints the whole box
            span(u0, s.a, invA, -1.0, srcW + 1.0, lo, hi);
            span(v0, s.b, invB, -1.0, srcH + 1.0, lo, hi);
        }
        if (hi < lo) return false;
        const int reachFirst = firstOf(lo);
        int first = reachFirst, last = lastOf(hi);
        reached += static_cast<unsigned long long>(last - first + 1);
        if (reaches) {
            span(u0, s.a, invA, reach.lo[0], reach.hi[0], lo, hi);
            span(v0, s.b, invB, reach.lo[1], reach.hi[1], lo, hi);
            span(u0 + v0, s.a + s.b, invSum, reach.lo[2], reach.hi[2], lo, hi);
            span(u0 - v0, s.a - s.b, invDiff, reach.lo[3], reach.hi[3], lo, hi);
            if (hi < lo) return false;
            first = firstOf(lo);
            last = lastOf(hi);
        }
        plan.first = first;
        plan.last = last;
        // 16.16 fixed point of the sample minus half a texel, so floor() names
        // the top-left texel. Rounded where the quad's row starts and stepped
        // from there, so that where the ink lets the row start changes no
        // sample.
        const std::int64_t skipped = first - reachFirst;
        plan.uf0 = roundHalfAway((u0 + s.a * reachFirst - 0.5) * kFixedOne) + skipped * du;
        plan.vf0 = roundHalfAway((v0 + s.b * reachFirst - 0.5) * kFixedOne) + skipped * dv;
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
    // A quarter turn at its own size (a guide arrow standing up) steps one
    // whole texel a pixel, down or up a column. Placed on whole pixels, every
    // sample of a row lands on a texel's centre, its weights zero, and is
    // that texel to the bit: such a row reads its texels straight, one a
    // pixel, rather than four through the filter. Beyond the source a
    // sample is clear (its only texel is outside) and paints nothing.
    constexpr std::int64_t kWholeTexel = std::int64_t(1) << 16;
    const bool wholeSteps = paint.wholeTexels && !paint.pad &&
                            ((du == 0 && std::abs(dv) == kWholeTexel) || (dv == 0 && std::abs(du) == kWholeTexel));
    const auto paintTexelRow = [&](const RowPlan& plan) {
        const std::int64_t stepU = du / kWholeTexel, stepV = dv / kWholeTexel;
        const std::int64_t u0 = plan.uf0 / kWholeTexel, v0 = plan.vf0 / kWholeTexel;  // exact: no remainder
        // The pixels k of the row (from its first) whose texel is inside.
        std::int64_t lo = 0, hi = plan.last - plan.first;
        const auto inside = [&](std::int64_t t0, std::int64_t step, std::int64_t limit) {
            if (step == 0) {
                if (t0 < 0 || t0 >= limit) hi = lo - 1;
            } else if (step > 0) {
                lo = std::max(lo, -t0);
                hi = std::min(hi, limit - 1 - t0);
            } else {
                lo = std::max(lo, t0 - limit + 1);
                hi = std::min(hi, t0);
            }
        };
        inside(u0, stepU, srcW);
        inside(v0, stepV, srcH);
        if (lo > hi) return;
        const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(stepU + stepV * srcStridePx);
        const std::uint32_t* p = src + (v0 + stepV * lo) * srcStridePx + (u0 + stepU * lo);
        std::uint32_t* out = plan.out + plan.first + lo;
        const int n = static_cast<int>(hi - lo + 1);
        int i = 0;
#ifdef __SSE2__
#ifdef TAVOLIN_WIDE_SPANS
        if (wide) i = paintTexelRunEight(p, step, out, n, four);
#endif
        if (fours) i += paintTexelRunFour(p + i * step, step, out + i, n - i, four);
#endif
        for (; i < n; ++i) paintPixel(p[i * step], out[i], paint);
    };
    const auto paintRow = [&](const RowPlan& plan) {
        if (wholeSteps && (plan.uf0 % kWholeTexel) == 0 && (plan.vf0 % kWholeTexel) == 0) {
            paintTexelRow(plan);
            return;
        }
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
    unsigned long long reached = 0;
    for (int y0 = box.y0; y0 < box.y1; y0 += kPlanRows) {
        RowPlan plans[kPlanRows];
        const int y1 = std::min(box.y1, y0 + kPlanRows);
        int count = 0;
        for (int y = y0; y < y1; ++y) count += planRow(y, plans[count], reached) ? 1 : 0;
        for (int i = 0; i < count; ++i) paintRow(plans[i]);
    }
    return reached;
}

}  // namespace engine::raster
