#pragma once
// The design grid: every scene places and sizes its nodes on a 768 x 1024
// portrait grid. These factors map grid units to points. They are read from
// the Director's window size on every call (never cached), so a layout
// follows the window if the design resolution ever changes; with the fixed
// 768 x 1024 design resolution all three are 1.

#include "engine/Geometry.h"

namespace tavolin {

// --- constants ----------------------------------------------------------------

/// Width of the design grid, in grid units.
inline constexpr float kGridWidth = 768.f;
/// Height of the design grid, in grid units.
inline constexpr float kGridHeight = 1024.f;
/// 1 / kGridHeight; the vertical factor is computed by multiplying with it.
inline constexpr float kGridHeightInverse = 0.0009765625f;

// --- types ----------------------------------------------------------------------

/// A point on the design grid (grid units, origin bottom-left), as the scenes'
/// layout tables write it.
struct GridPoint {
    float x = 0.f;
    float y = 0.f;
};

// --- public functions -----------------------------------------------------------

/// Horizontal factor: window width (points) / 768.
[[nodiscard]] float fx();
/// Vertical factor: window height (points) x 0.0009765625.
[[nodiscard]] float fy();
/// Uniform factor for pictures and buttons: (fx + fy) / 2.
[[nodiscard]] float gridScale();

/// Point x of grid x `gx`.
[[nodiscard]] inline float gridX(float gx) { return fx() * gx; }
/// Point y of grid y `gy`.
[[nodiscard]] inline float gridY(float gy) { return fy() * gy; }
/// The point of grid point (gx, gy).
[[nodiscard]] inline engine::Vec2 gridPoint(float gx, float gy) { return {gridX(gx), gridY(gy)}; }
/// The point of grid point `p`.
[[nodiscard]] inline engine::Vec2 gridPoint(GridPoint p) { return gridPoint(p.x, p.y); }

}  // namespace tavolin
