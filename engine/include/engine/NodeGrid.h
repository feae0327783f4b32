#pragma once
// A node drawn through a grid: the node and its subtree are drawn into a
// texture of their own, which is then laid onto the screen over a grid
// whose vertices a grid effect moves. Two shapes: a mesh of
// (columns + 1) x (rows + 1) shared vertices (waves, ripples, twirls, lens,
// flips) and columns x rows loose tiles with four corners each (shaking,
// shattering, shuffling, fading, jumping and splitting tiles).
//
// The grid spans the node's content rectangle in node space (points, y up,
// origin bottom-left); a node without a content size spans the window.
// Vertices carry a depth (z, points towards the viewer) that is shown
// without a real camera: a point is scaled about the grid's centre by
// kEyeDistance / (kEyeDistance - z), with kEyeDistance relative to the
// grid's larger side.
//
// Lifetime: a grid effect sets the grid on its node when it starts and takes
// it off when it stops; the node holds a reference while it is set.

#include <cstdint>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Node;
class Renderer;
class Texture2D;

/// A grid point: x, y in node points, z in points towards the viewer.
struct Vec3 {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    constexpr bool operator==(const Vec3&) const = default;
};

class NodeGrid : public Ref {
public:
    enum class Shape { Mesh, Tiles };
    /// Grid sides are clamped to 1 .. kMaxSide cells.
    static constexpr int kMaxSide = 64;
    /// The eye's distance from the picture, in multiples of its larger side.
    static constexpr float kEyeDistance = 1.5f;
    /// Largest side of the grabbed texture, in pixels.
    static constexpr int kMaxTextureSide = 4096;

    /// One tile's corners, counter-clockwise from the bottom-left.
    struct Tile {
        Vec3 bl, br, tr, tl;
        constexpr bool operator==(const Tile&) const = default;
    };

    /// A flat grid of `columns` x `rows` cells over the rectangle (0, 0) ..
    /// `area` in node points. Autoreleased; nullptr when `area` is empty.
    [[nodiscard]] static NodeGrid* create(Shape shape, int columns, int rows, Size area);
    ~NodeGrid() override;

    [[nodiscard]] Shape getShape() const { return m_shape; }
    [[nodiscard]] int getColumns() const { return m_columns; }
    [[nodiscard]] int getRows() const { return m_rows; }
    [[nodiscard]] Size getArea() const { return m_area; }
    /// Size of one cell in points.
    [[nodiscard]] Size getCellSize() const { return {m_area.width / m_columns, m_area.height / m_rows}; }

    // --- mesh: col 0 .. columns, row 0 .. rows (row 0 at the bottom) ----------------
    [[nodiscard]] Vec3 originalVertex(int col, int row) const;
    [[nodiscard]] Vec3 vertex(int col, int row) const;
    void setVertex(int col, int row, Vec3 v);

    // --- tiles: col 0 .. columns - 1, row 0 .. rows - 1 ----------------------------------
    [[nodiscard]] Tile originalTile(int col, int row) const;
    [[nodiscard]] Tile tile(int col, int row) const;
    void setTile(int col, int row, const Tile& t);

    /// Every vertex and tile back where it started.
    void resetToOriginal();
    /// True while every vertex and tile is where it started.
    [[nodiscard]] bool isFlat() const;

    /// Where a grid point lands in node space once its depth is shown.
    [[nodiscard]] Vec2 project(Vec3 v) const;

    /// Draws `node` (whose grid this is) through the grid. Returns false when
    /// the node should draw itself the ordinary way (the grab in progress, or
    /// a renderer that draws nothing).
    [[nodiscard]] bool visitThrough(Node& node, Renderer& renderer, const AffineTransform& parentTransform);

private:
    NodeGrid() = default;
    [[nodiscard]] std::size_t vertexIndex(int col, int row) const;
    [[nodiscard]] std::size_t tileIndex(int col, int row) const;

    Shape m_shape = Shape::Mesh;
    int m_columns = 1;
    int m_rows = 1;
    Size m_area;
    std::vector<Vec3> m_original;  // mesh vertices
    std::vector<Vec3> m_vertices;
    std::vector<Tile> m_originalTiles;
    std::vector<Tile> m_tiles;
    Texture2D* m_texture = nullptr;  // retained grab
    bool m_grabbing = false;
};

}  // namespace engine
