#pragma once
// The row loops of unturned quads and of fills: a picture walked one texel a
// pixel (whole-pixel copies, mirrored pages, pictures between pixels) or at
// another scale, exactly as pixman's bilinear filter samples it, composited
// OVER, ADD or onto a frame still to be made black; a colour OVER a box;
// texels OVER through a row of coverage (a wipe's fan). Each gives pixman's
// pixels, eight pixels a step with AVX2, four with SSE2.

#include <pixman.h>

#include <cstdint>

#include "raster/PixelMath.h"

namespace engine::raster {

/// Rows ahead whose texels a unit walk asks for while it paints a row: a
/// part of a picture's rows (what covers leave of a backdrop, a page's
/// flap) is not one stream the hardware sees coming, and a row or two ahead
/// is as far as a row's work hides the wait for memory.
constexpr int kPrefetchRows = 2;

/// 16.16 fixed point of `v`, or false when it does not fit (pixman's own
/// conversion macro overflows silently there). NaN does not fit either.
inline bool toFixed(double v, pixman_fixed_t& out) {
    constexpr double kLimit = 2147483647.0 / 65536.0;  // largest 16.16 value
    if (!(v > -kLimit && v < kLimit)) return false;
    out = static_cast<pixman_fixed_t>(v * 65536.0);  // truncation, as pixman_double_to_fixed
    return true;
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
bool scaledWalk(const Affine& s, const Box& box, ScaledWalk& walk);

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
bool unitWalk(const Affine& s, const Box& box, UnitWalk& walk);

/// How a walk's texels meet the target.
enum class UnitMode { Over, Add, OverOnBlack };

/// Composites a unit walk into `box`: OVER, ADD, or OVER onto a target known
/// to be opaque black (the frame before anything is drawn: the result is then
/// the source made opaque, with no clear and no read of the target). With
/// SSE2 the row's inside goes four pixels a step; its clamped ends and
/// targets without SSE2 take the scalar form, which gives the same pixels.
unsigned long long compositeUnit(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, std::uint32_t* dst,
                                 int dstStridePx, const Box& box, const UnitWalk& walk, std::uint32_t opacity,
                                 UnitMode mode);

/// Composites a scaled walk into `box`: OVER, ADD or OVER onto the black
/// frame, as compositeUnit. The columns' texels and weights are worked out
/// once for the box; each row then blends its two texel rows. Columns whose
/// texel pair lies inside the source go four pixels a step with SSE2, the
/// pair loaded at once; the clamped ends, and targets without SSE2, take the
/// scalar form of the same sums, which gives the same pixels.
unsigned long long compositeScaled(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, std::uint32_t* dst,
                                   int dstStridePx, const Box& box, const ScaledWalk& walk, std::uint32_t opacity,
                                   UnitMode mode);

/// OVER of one premultiplied colour across `box` of `px` (rows of
/// `stridePx`), with pixman's steps for a solid source: every channel times
/// 255 - alpha over 255, rounded, plus the colour's, saturating.
void fillOver(std::uint32_t* px, int stridePx, const Box& box, std::uint32_t colour);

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
                         const std::uint32_t* ahead, bool opaque);

#ifdef TAVOLIN_WIDE_SPANS
/// Whether the 256-bit loops run: AVX2 is there and tests have not narrowed
/// the loops (limitSpanWidth).
bool wideLoops();
#endif

}  // namespace engine::raster
