#pragma once
// Grid effects: interval actions that draw their node through a grid (see
// NodeGrid.h) and move the grid's vertices or tiles while they run. When an
// effect reaches its end (also as a part of a sequence) or stops (stopped,
// or with its node cleaned up) the grid comes off and the node draws exactly
// as it did before.
//
// Every effect is built from a GridEffectDef; defaultGridEffectDef(kind)
// gives values that show the effect well on a window-sized node. Lengths are
// node points, angles degrees, counts whole waves or turns over the duration.
// Effects with randomness (shaking, shattering, shuffling, turning tiles off)
// draw from a generator seeded by the definition, so a run repeats exactly.

#include <cstdint>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/NodeGrid.h"

namespace engine {

enum class GridEffectKind {
    Shaky3D,           ///< every vertex trembles (mesh)
    Waves3D,           ///< waves running across in depth (mesh)
    FlipX3D,           ///< one full turn about the vertical axis (1 x 1 mesh)
    FlipY3D,           ///< one full turn about the horizontal axis (1 x 1 mesh)
    Ripple3D,          ///< rings spreading from a centre, in depth (mesh)
    Liquid,            ///< the picture sloshes in both directions (mesh)
    Waves,             ///< waves across the picture, sideways and/or up and down (mesh)
    Twirl,             ///< turned about a centre, more near it (mesh)
    ShakyTiles3D,      ///< every tile trembles (tiles)
    ShatteredTiles3D,  ///< tiles knocked apart once and held there (tiles)
    ShuffleTiles,      ///< tiles trade places and come back (tiles)
    FadeOutTRTiles,    ///< tiles shrink away, sweeping towards the top-right (tiles)
    FadeOutBLTiles,    ///< ... towards the bottom-left
    FadeOutUpTiles,    ///< ... upwards
    FadeOutDownTiles,  ///< ... downwards
    TurnOffTiles,      ///< tiles switch off one by one in random order (tiles)
    WavesTiles3D,      ///< tiles bob in depth on waves (tiles)
    JumpTiles3D,       ///< alternate tiles jump towards and away from the viewer (tiles)
    SplitRows,         ///< rows part to the sides and come back (tiles, 1 column)
    SplitCols,         ///< columns part up and down and come back (tiles, 1 row)
    Lens3D,            ///< a magnifying lens over a circle (mesh)
};

/// Number of kinds.
inline constexpr int kGridEffectKindCount = 21;

struct GridEffectDef {
    GridEffectKind kind = GridEffectKind::Waves3D;
    /// Seconds.
    float duration = 1.f;
    /// Cells across and down (1 .. NodeGrid::kMaxSide).
    int columns = 12;
    int rows = 16;
    /// Waves, twirls or jumps over the duration.
    int waves = 2;
    /// Displacement in points (depth for the 3D kinds); for Twirl the
    /// largest turn in degrees.
    float amplitude = 30.f;
    /// Shaking and shattering: the largest offset in points.
    int range = 6;
    /// Shaking and shattering also in depth.
    bool depth = false;
    /// Ripple, twirl and lens: the centre in node points.
    Vec2 centre{384.f, 512.f};
    /// Ripple and lens: the radius in points.
    float radius = 240.f;
    /// Lens: 0 (flat) .. 1 (strongest).
    float lensStrength = 0.7f;
    /// Waves: which directions move.
    bool horizontal = true;
    bool vertical = true;
    /// Randomness.
    std::uint32_t seed = 1;
};

/// A definition of `kind` with values that show it well on a window-sized node.
[[nodiscard]] GridEffectDef defaultGridEffectDef(GridEffectKind kind);
/// "Shaky3D", "Waves3D" ...
[[nodiscard]] const char* gridEffectName(GridEffectKind kind);
/// Mesh or tiles.
[[nodiscard]] NodeGrid::Shape gridEffectShape(GridEffectKind kind);

class GridEffect : public ActionInterval {
public:
    /// Autoreleased. Sides out of range are clamped (and logged); a negative
    /// or non-finite duration counts as 0.
    [[nodiscard]] static GridEffect* create(const GridEffectDef& def);

    [[nodiscard]] const GridEffectDef& getDef() const { return m_def; }
    /// The grid while running (nullptr before start and after stop).
    [[nodiscard]] NodeGrid* getGrid() const { return m_grid; }

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] GridEffect* clone() const override;

private:
    GridEffect() = default;
    void updateMesh(float t);
    void updateTiles(float t);
    [[nodiscard]] float nextSigned();

    GridEffectDef m_def;
    NodeGrid* m_grid = nullptr;  // retained while running
    std::uint32_t m_random = 1;
    bool m_detachedAtEnd = false;  // the end took the grid off; the effect still runs
    std::vector<int> m_order;      // shuffle targets / turn-off order
    std::vector<Vec3> m_shatter;   // per-tile offsets, chosen once
};

}  // namespace engine
