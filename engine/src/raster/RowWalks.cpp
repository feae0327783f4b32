#include "raster/RowWalks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::raster {

namespace {

// --- internal functions ---------------------------------------------------------------------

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
        p = _mm_or_si128(scale16(_mm_and_si128(p, laneMask), m), _mm_slli_epi16(scale16(_mm_srli_epi16(p, 8), m), 8));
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
    const __m128i kept =
        _mm_or_si128(scale16(_mm_and_si128(d, laneMask), inv), _mm_slli_epi16(scale16(_mm_srli_epi16(d, 8), inv), 8));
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
        const __m128i p01 =
            _mm_packs_epi32(horizontal(_mm_unpacklo_epi16(v01, v12)), horizontal(_mm_unpackhi_epi16(v01, v12)));
        const __m128i p23 =
            _mm_packs_epi32(horizontal(_mm_unpacklo_epi16(v23, v34)), horizontal(_mm_unpackhi_epi16(v23, v34)));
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

/// Pixman's 7-bit bilinear sum of four texels, per channel: (top (128 - wy)
/// + bottom wy) for the left and the right column, then (left (128 - wx) +
/// right wx) >> 14, truncated once.
inline std::uint32_t bilinear7(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, std::uint32_t wx,
                               std::uint32_t wy) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto ch = [shift](std::uint32_t p) { return (p >> shift) & 0xffu; };
        const std::uint32_t left = ch(tl) * (128u - wy) + ch(bl) * wy;
        const std::uint32_t right = ch(tr) * (128u - wy) + ch(br) * wy;
        out |= ((left * (128u - wx) + right * wx) >> 14) << shift;
    }
    return out;
}

}  // namespace

// --- public functions ------------------------------------------------------------------------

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
                    rows[k * 4 + ch] =
                        static_cast<std::uint16_t>(((t >> (8 * ch)) & 0xffu) * iwy + ((b >> (8 * ch)) & 0xffu) * wy);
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
                const __m128i p01 =
                    _mm_packs_epi32(pixel(_mm_unpacklo_epi16(l0, r0), cw), pixel(_mm_unpackhi_epi16(l0, r0), cw));
                const __m128i p23 =
                    _mm_packs_epi32(pixel(_mm_unpacklo_epi16(l1, r1), cw), pixel(_mm_unpackhi_epi16(l1, r1), cw));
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

#ifdef TAVOLIN_WIDE_SPANS
bool wideLoops() { return g_spanWidth.load(std::memory_order_relaxed) >= 8 && hasAvx2(); }
#endif

}  // namespace engine::raster
