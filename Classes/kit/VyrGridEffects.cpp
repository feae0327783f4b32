/*
 * Builds grid effects by filling in a definition and handing it to the engine. Each factory starts
 * from the engine's defaults for its kind, overwrites the duration and usually the grid, then sets
 * the values its caller supplied. Fields a factory does not touch keep the default of that kind.
 * No state is kept between calls, and arguments are passed on without range checks here.
 */
#include "kit/VyrGridEffects.h"

namespace tavolin {

using engine::GridEffect;
using engine::GridEffectDef;
using engine::GridEffectKind;

namespace {

/// The effect's own defaults with the caller's duration and grid.
GridEffectDef def(GridEffectKind kind, float duration, int cols, int rows) {
    // The defaults must be loaded first, since they fill the whole definition and would wipe out
    // values set earlier. Everything not assigned below, such as range, waves or seed, stays at
    // the kind's default unless the factory sets it afterwards.
    GridEffectDef d = engine::defaultGridEffectDef(kind);
    d.duration = duration;
    d.columns = cols;
    d.rows = rows;
    return d;
}

/// Flips and splits keep the grid their look needs.
GridEffectDef def(GridEffectKind kind, float duration) {
    // Columns and rows stay as the kind's defaults here. The flips use them unchanged, while the
    // two split factories overwrite both after this call.
    GridEffectDef d = engine::defaultGridEffectDef(kind);
    d.duration = duration;
    return d;
}

}  // namespace

GridEffect* VyrShaky3D::applyShaky3D(float duration, int cols, int rows, int range, bool shakeZ) {
    GridEffectDef d = def(GridEffectKind::Shaky3D, duration, cols, rows);
    d.range = range;
    // The depth flag carries shakeZ; the tile versions of shake and shatter use the same field for
    // their own z argument.
    d.depth = shakeZ;
    return GridEffect::create(d);
}

GridEffect* VyrWaves3D::applyWaves3D(float duration, int cols, int rows, int waves, float amplitude) {
    GridEffectDef d = def(GridEffectKind::Waves3D, duration, cols, rows);
    d.waves = waves;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrFlipX3D::applyFlipX3D(float duration) {
    return GridEffect::create(def(GridEffectKind::FlipX3D, duration));
}

GridEffect* VyrFlipY3D::applyFlipY3D(float duration) {
    return GridEffect::create(def(GridEffectKind::FlipY3D, duration));
}

GridEffect* VyrRipple3D::applyRipple3D(float duration, int cols, int rows, float x, float y, float radius, int waves,
                                       float amplitude) {
    GridEffectDef d = def(GridEffectKind::Ripple3D, duration, cols, rows);
    // The centre is passed on as given, with no grid scaling, so a caller working in design units
    // has to convert first.
    d.centre = {x, y};
    d.radius = radius;
    d.waves = waves;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrLiquid::applyLiquid(float duration, int cols, int rows, int waves, float amplitude) {
    GridEffectDef d = def(GridEffectKind::Liquid, duration, cols, rows);
    d.waves = waves;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrWaves::applyWaves(float duration, int cols, int rows, int waves, float amplitude, bool horizontal,
                                 bool vertical) {
    GridEffectDef d = def(GridEffectKind::Waves, duration, cols, rows);
    d.waves = waves;
    d.amplitude = amplitude;
    // The two directions are independent flags, so a caller can turn on one, both or neither.
    d.horizontal = horizontal;
    d.vertical = vertical;
    return GridEffect::create(d);
}

GridEffect* VyrTwirl::applyTwirl(float duration, int cols, int rows, float x, float y, int twirls, float amplitude) {
    GridEffectDef d = def(GridEffectKind::Twirl, duration, cols, rows);
    d.centre = {x, y};
    // The definition has no separate twirl count in use here: the number travels in the waves
    // field, so 3 twirls are stored as waves = 3.
    d.waves = twirls;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrShakyTiles3D::applyShakyTiles3D(float duration, int cols, int rows, int range, bool shakeZ) {
    GridEffectDef d = def(GridEffectKind::ShakyTiles3D, duration, cols, rows);
    d.range = range;
    d.depth = shakeZ;
    return GridEffect::create(d);
}

GridEffect* VyrShatteredTiles3D::applyShatteredTiles3D(float duration, int cols, int rows, int range, bool shatterZ) {
    GridEffectDef d = def(GridEffectKind::ShatteredTiles3D, duration, cols, rows);
    d.range = range;
    d.depth = shatterZ;
    return GridEffect::create(d);
}

GridEffect* VyrShuffleTiles::applyShuffleTiles(float duration, int cols, int rows, unsigned int seed) {
    GridEffectDef d = def(GridEffectKind::ShuffleTiles, duration, cols, rows);
    // The seed is the caller's, so passing the same one again hands the engine an identical
    // definition, given equal duration and grid.
    d.seed = seed;
    return GridEffect::create(d);
}

GridEffect* VyrFadeOutTRTiles::applyFadeOutTRTiles(float duration, int cols, int rows) {
    // The four directional fades differ only in their kind; they add no values beyond duration and
    // grid.
    return GridEffect::create(def(GridEffectKind::FadeOutTRTiles, duration, cols, rows));
}

GridEffect* VyrFadeOutBLTiles::applyFadeOutBLTiles(float duration, int cols, int rows) {
    return GridEffect::create(def(GridEffectKind::FadeOutBLTiles, duration, cols, rows));
}

GridEffect* VyrFadeOutUpTiles::applyFadeOutUpTiles(float duration, int cols, int rows) {
    return GridEffect::create(def(GridEffectKind::FadeOutUpTiles, duration, cols, rows));
}

GridEffect* VyrFadeOutDownTiles::applyFadeOutDownTiles(float duration, int cols, int rows) {
    return GridEffect::create(def(GridEffectKind::FadeOutDownTiles, duration, cols, rows));
}

GridEffect* VyrTurnOffTiles::applyTurnOffTiles(float duration, int cols, int rows) {
    // Without a seed argument the kind's default seed stays in place; the overload below replaces
    // it.
    return GridEffect::create(def(GridEffectKind::TurnOffTiles, duration, cols, rows));
}

GridEffect* VyrTurnOffTiles::applyTurnOffTiles(float duration, int cols, int rows, unsigned int seed) {
    GridEffectDef d = def(GridEffectKind::TurnOffTiles, duration, cols, rows);
    d.seed = seed;
    return GridEffect::create(d);
}

GridEffect* VyrWavesTiles3D::applyWavesTiles3D(float duration, int cols, int rows, int waves, float amplitude) {
    GridEffectDef d = def(GridEffectKind::WavesTiles3D, duration, cols, rows);
    d.waves = waves;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrJumpTiles3D::applyJumpTiles3D(float duration, int cols, int rows, int jumps, float amplitude) {
    GridEffectDef d = def(GridEffectKind::JumpTiles3D, duration, cols, rows);
    // Jumps share the waves field in the same way as twirls, so 4 jumps are stored as waves = 4.
    d.waves = jumps;
    d.amplitude = amplitude;
    return GridEffect::create(d);
}

GridEffect* VyrSplitRows::applySplitRows(float duration, int rows) {
    GridEffectDef d = def(GridEffectKind::SplitRows, duration);
    // A row split needs full-width strips, so the grid is one column wide: rows = 8 gives a grid
    // of 1 x 8.
    d.columns = 1;
    d.rows = rows;
    return GridEffect::create(d);
}

GridEffect* VyrSplitCols::applySplitCols(float duration, int cols) {
    GridEffectDef d = def(GridEffectKind::SplitCols, duration);
    d.columns = cols;
    // The mirror case of the row split: one row, so cols = 8 gives a grid of 8 x 1.
    d.rows = 1;
    return GridEffect::create(d);
}

GridEffect* VyrLens3D::applyLens3D(float duration, int cols, int rows, float x, float y, float radius) {
    GridEffectDef d = def(GridEffectKind::Lens3D, duration, cols, rows);
    // Only the centre and radius come from the caller; any other lens value stays at its default.
    d.centre = {x, y};
    d.radius = radius;
    return GridEffect::create(d);
}

}  // namespace tavolin
