#pragma once
// What every loop of the compositor shares: its boxes and maps, the pixel
// arithmetic of premultiplied ARGB32 (two channels a 32-bit word, the
// 0x00AA00GG lanes; four pixels a 128-bit register with SSE2, which the
// browser's SIMD build maps onto WebAssembly SIMD), and the switch between
// the 128-bit and 256-bit loops. The loops themselves are in TurnedSpans
// (turned and tinted quads), RowWalks (unturned quads, fills) and Coverage
// (triangles' coverage); SoftwareRenderer picks one for each draw.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/Geometry.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The loops go eight pixels a step with AVX2 where the processor has it
// (asked at run time: the package is built for every x86-64). Not in the
// browser, whose SIMD is 128 bits wide.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(__EMSCRIPTEN__) && (defined(__GNUC__) || defined(__clang__))
#define TAVOLIN_WIDE_SPANS 1
#include <immintrin.h>
#define TAVOLIN_AVX2 __attribute__((target("avx2")))
#endif

namespace engine::raster {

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

#ifdef TAVOLIN_WIDE_SPANS
/// Whether the processor (and the system, which must keep the wide
/// registers) runs AVX2.
inline bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

/// scale16 and lerp16 on 256 bits: each 128-bit half takes the very same
/// steps as the 128-bit form, so eight pixels come out as two groups of
/// four would.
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

// (Lambdas do not take on their function's target, so the wide code has
// helpers of its own.)
TAVOLIN_AVX2 inline __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
#endif

/// The widest step the loops may take: 8, 4 or 1 pixels (tests and the
/// benchmarks narrow it, see SoftwareRenderer::limitSpanWidth).
inline std::atomic<int> g_spanWidth{8};

}  // namespace engine::raster
