#pragma once
// Grid-effect factories: each returns a new engine grid effect (autoreleased)
// that draws the node it runs on through a grid for `duration` seconds and
// leaves the node as it was at its end. The duration comes first; then,
// except for the flips and splits, the grid as columns and rows; then the
// effect's own values. Lengths are points, angles degrees; (x, y) is a
// point in the node's own space (for a window-sized layer, the grid point).

#include "engine/GridEffect.h"

namespace tavolin {

class VyrShaky3D {
public:
    /// Every vertex trembles by up to `range` points (also in depth with `shakeZ`).
    static engine::GridEffect* applyShaky3D(float duration, int cols, int rows, int range, bool shakeZ);
};

class VyrWaves3D {
public:
    /// `waves` waves of `amplitude` points in depth run across.
    static engine::GridEffect* applyWaves3D(float duration, int cols, int rows, int waves, float amplitude);
};

class VyrFlipX3D {
public:
    /// One whole turn about the vertical axis.
    static engine::GridEffect* applyFlipX3D(float duration);
};

class VyrFlipY3D {
public:
    /// One whole turn about the horizontal axis.
    static engine::GridEffect* applyFlipY3D(float duration);
};

class VyrRipple3D {
public:
    /// Rings spreading from (x, y) within `radius`.
    static engine::GridEffect* applyRipple3D(float duration, int cols, int rows, float x, float y, float radius,
                                             int waves, float amplitude);
};

class VyrLiquid {
public:
    static engine::GridEffect* applyLiquid(float duration, int cols, int rows, int waves, float amplitude);
};

class VyrWaves {
public:
    /// `horizontal` moves the picture up and down along x, `vertical` sideways along y.
    static engine::GridEffect* applyWaves(float duration, int cols, int rows, int waves, float amplitude,
                                          bool horizontal, bool vertical);
};

class VyrTwirl {
public:
    /// Turned about (x, y), by up to `amplitude` degrees times `twirls` at the centre.
    static engine::GridEffect* applyTwirl(float duration, int cols, int rows, float x, float y, int twirls,
                                          float amplitude);
};

class VyrShakyTiles3D {
public:
    static engine::GridEffect* applyShakyTiles3D(float duration, int cols, int rows, int range, bool shakeZ);
};

class VyrShatteredTiles3D {
public:
    static engine::GridEffect* applyShatteredTiles3D(float duration, int cols, int rows, int range, bool shatterZ);
};

class VyrShuffleTiles {
public:
    /// Tiles trade places in an order drawn from `seed`.
    static engine::GridEffect* applyShuffleTiles(float duration, int cols, int rows, unsigned int seed);
};

class VyrFadeOutTRTiles {
public:
    static engine::GridEffect* applyFadeOutTRTiles(float duration, int cols, int rows);
};

class VyrFadeOutBLTiles {
public:
    static engine::GridEffect* applyFadeOutBLTiles(float duration, int cols, int rows);
};

class VyrFadeOutUpTiles {
public:
    static engine::GridEffect* applyFadeOutUpTiles(float duration, int cols, int rows);
};

class VyrFadeOutDownTiles {
public:
    static engine::GridEffect* applyFadeOutDownTiles(float duration, int cols, int rows);
};

class VyrTurnOffTiles {
public:
    static engine::GridEffect* applyTurnOffTiles(float duration, int cols, int rows);
    /// Tiles go in an order drawn from `seed`.
    static engine::GridEffect* applyTurnOffTiles(float duration, int cols, int rows, unsigned int seed);
};

class VyrWavesTiles3D {
public:
    static engine::GridEffect* applyWavesTiles3D(float duration, int cols, int rows, int waves, float amplitude);
};

class VyrJumpTiles3D {
public:
    static engine::GridEffect* applyJumpTiles3D(float duration, int cols, int rows, int jumps, float amplitude);
};

class VyrSplitRows {
public:
    static engine::GridEffect* applySplitRows(float duration, int rows);
};

class VyrSplitCols {
public:
    static engine::GridEffect* applySplitCols(float duration, int cols);
};

class VyrLens3D {
public:
    /// A lens over the circle of `radius` around (x, y).
    static engine::GridEffect* applyLens3D(float duration, int cols, int rows, float x, float y, float radius);
};

}  // namespace tavolin
