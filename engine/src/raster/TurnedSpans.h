#pragma once
// The span loop of turned quads (tools, particles, brush stamps at an
// angle): bilinear samples of the source, tinted and faded as they are
// taken, composited OVER or ADD row by row, eight pixels a step with AVX2
// where the processor has it, four with SSE2, and a scalar form of the same
// integer steps elsewhere and at the rims. Every path gives the same pixels.

#include <cstdint>

#include "raster/PixelMath.h"

namespace engine::raster {

/// Where in a source any sample can paint: around its texels that are not
/// clear, the least and most of u, v, u + v and u - v (texel space, texel
/// (i, j) covering [i, i + 1) x [j, j + 1)) at which a bilinear sample still
/// reads one of them. Beyond it a sample's four texels are all clear, and
/// OVER or ADD of a clear sample leaves the target as it is: the span loop
/// passes over those pixels without changing the picture. A round dot or a
/// star leaves the corners of its square clear, a fifth to a half of it.
struct InkReach {
    bool known = false;             ///< false: the whole source may paint
    double lo[4] = {}, hi[4] = {};  ///< along u, v, u + v and u - v

    /// The reach around texels whose least and most column, row, column +
    /// row and column - row are given (inclusive, as Texture2D::RegionInk).
    static InkReach around(int colMin, int colMax, int rowMin, int rowMax, int sumMin, int sumMax, int diffMin,
                           int diffMax);
};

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
    /// Where the source's texels can paint at all (not with `pad`, whose
    /// samples beyond the source read its edge).
    InkReach reach{};
    /// Rows whose every sample lands on a texel's centre (a quarter turn on
    /// whole pixels) read those texels straight; false: through the filter
    /// like any other row (the same pixels, for tests to compare).
    bool wholeTexels = true;
    [[nodiscard]] bool tinted() const { return r != 255 || g != 255 || b != 255; }
};

/// Pixman has no fast path for turned, bilinear-filtered sources, and turned
/// sprites (tools, particles) are common, so they get this span loop: the
/// source is sampled bilinearly with transparent texels outside it (soft
/// edges), tinted, faded and composited OVER or ADD. The run of each row
/// whose samples have all four texels inside the source goes four pixels a
/// step with SSE2 and direct loads; the rim, and targets without SSE2, take
/// the scalar form of the same arithmetic, so every path paints the same
/// pixels. `border` transparent texels around the source (a framed copy) put
/// the samples near its edge into the direct run as well.
/// Returns the destination pixels the quad reaches, those it passed over
/// because `reach` says they paint nothing included (the renderer counts
/// clear pixels as composited).
unsigned long long compositeTurned(const std::uint32_t* src, int srcW, int srcH, int srcStridePx, int border,
                                   std::uint32_t* dst, int dstStridePx, const Box& box, const Affine& s,
                                   const SpanPaint& paint);

}  // namespace engine::raster
