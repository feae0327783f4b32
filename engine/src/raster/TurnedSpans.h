#pragma once
// The span loop of turned quads (tools, particles, brush stamps at an
// angle): bilinear samples of the source, tinted and faded as they are
// taken, composited OVER or ADD row by row, eight pixels a step with AVX2
// where the processor has it, four with SSE2, and a scalar form of the same
// integer steps elsewhere and at the rims. Every path gives the same pixels.

#include <cstdint>

#include "raster/PixelMath.h"

namespace engine::raster {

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
                                   const SpanPaint& paint);

}  // namespace engine::raster
