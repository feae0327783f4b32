/*
 * Draws a node through a grid of movable points: visitThrough() renders the node flat into a
 * texture, then paints that texture onto the displaced cells. Two sets of geometry are kept side
 * by side: the original one supplies texture coordinates and the current one supplies positions,
 * so moving a point stretches the picture. A mesh shares its corners between cells, while tiles
 * own four corners each and can come apart. Only the container that belongs to the chosen shape is
 * filled, and the accessors check the shape before they index.
 */
#include "engine/NodeGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"

namespace engine {

namespace {

/// Below this many pixels per point the grab is not worth drawing.
constexpr float kMinDensity = 1e-3f;
/// Depth is kept this far in front of the eye, so nothing flips through it.
constexpr float kNearestDepth = 0.9f;
/// How far each triangle of the grid reaches over its neighbours, in target pixels.
constexpr float kSeamOverlapPx = 0.75f;

// A count of 0 becomes 1, so the upper bounds such as m_columns - 1 in tileIndex() never fall
// below the lower bound of their clamp.
int clampSide(int n, const char* what) {
    if (n < 1 || n > NodeGrid::kMaxSide) {
        log("NodeGrid: %d %s is out of range; using %d", n, what, std::clamp(n, 1, NodeGrid::kMaxSide));
        return std::clamp(n, 1, NodeGrid::kMaxSide);
    }
    return n;
}

}  // namespace

NodeGrid* NodeGrid::create(Shape shape, int columns, int rows, Size area) {
    // The negated comparisons also catch NaN, which fails every comparison; infinity would pass
    // them, hence the separate finite test.
    if (!(area.width > 0.f) || !(area.height > 0.f) || !std::isfinite(area.width) || !std::isfinite(area.height)) {
        log("NodeGrid: an empty area (%.1f x %.1f) has no grid", double(area.width), double(area.height));
        return nullptr;
    }
    auto* g = new NodeGrid();
    g->m_shape = shape;
    g->m_columns = clampSide(columns, "columns");
    g->m_rows = clampSide(rows, "rows");
    g->m_area = area;
    const Size cell = g->getCellSize();
    if (shape == Shape::Mesh) {
        // Both loops include the upper bound because a mesh stores corners, one more than the
        // cells in each direction: 4 columns by 3 rows give 5 x 4 = 20 points. The row-by-row
        // order must match vertexIndex().
        for (int row = 0; row <= g->m_rows; ++row)
            for (int col = 0; col <= g->m_columns; ++col)
                g->m_original.push_back({col * cell.width, row * cell.height, 0.f});
        g->m_vertices = g->m_original;
    } else {
        // Each tile stores its own copy of its corners, counter-clockwise from the bottom left, so
        // neighbours can move apart. The order must match tileIndex().
        for (int row = 0; row < g->m_rows; ++row)
            for (int col = 0; col < g->m_columns; ++col) {
                const float x0 = col * cell.width, y0 = row * cell.height;
                const float x1 = x0 + cell.width, y1 = y0 + cell.height;
                g->m_originalTiles.push_back({{x0, y0, 0.f}, {x1, y0, 0.f}, {x1, y1, 0.f}, {x0, y1, 0.f}});
            }
        g->m_tiles = g->m_originalTiles;
    }
    g->autorelease();
    return g;
}

NodeGrid::~NodeGrid() {
    if (m_texture) m_texture->release();
}

// Corners lie row by row with a stride of columns + 1: with 4 columns, corner (2, 1) is 1 * 5 + 2
// = 7. Coordinates outside the grid fall on the nearest edge corner.
std::size_t NodeGrid::vertexIndex(int col, int row) const {
    col = std::clamp(col, 0, m_columns);
    row = std::clamp(row, 0, m_rows);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns + 1) + static_cast<std::size_t>(col);
}

// The stride is the plain column count here: with 4 columns, tile (2, 1) is 1 * 4 + 2 = 6.
std::size_t NodeGrid::tileIndex(int col, int row) const {
    col = std::clamp(col, 0, m_columns - 1);
    row = std::clamp(row, 0, m_rows - 1);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(col);
}

// A grid of tiles has no vertices, and the clamped index would still read past the empty vector,
// so the wrong shape yields a zero point.
Vec3 NodeGrid::originalVertex(int col, int row) const {
    return m_shape == Shape::Mesh ? m_original[vertexIndex(col, row)] : Vec3{};
}
Vec3 NodeGrid::vertex(int col, int row) const {
    return m_shape == Shape::Mesh ? m_vertices[vertexIndex(col, row)] : Vec3{};
}
// Does nothing on a grid of tiles; setTile() is its counterpart there.
void NodeGrid::setVertex(int col, int row, Vec3 v) {
    if (m_shape == Shape::Mesh) m_vertices[vertexIndex(col, row)] = v;
}

NodeGrid::Tile NodeGrid::originalTile(int col, int row) const {
    return m_shape == Shape::Tiles ? m_originalTiles[tileIndex(col, row)] : Tile{};
}
NodeGrid::Tile NodeGrid::tile(int col, int row) const {
    return m_shape == Shape::Tiles ? m_tiles[tileIndex(col, row)] : Tile{};
}
void NodeGrid::setTile(int col, int row, const Tile& t) {
    if (m_shape == Shape::Tiles) m_tiles[tileIndex(col, row)] = t;
}

void NodeGrid::resetToOriginal() {
    m_vertices = m_original;
    m_tiles = m_originalTiles;
}

// The comparison is exact, so a grid that was moved and brought back with a rounding error does
// not count as flat.
bool NodeGrid::isFlat() const { return m_vertices == m_original && m_tiles == m_originalTiles; }

// Perspective with the eye above the middle of the area. A point at z = 0 stays put; one halfway
// to the eye has s = 2, so 10 points right of the centre becomes 20. The cap on z limits s to
// about 10.
Vec2 NodeGrid::project(Vec3 v) const {
    const float eye = kEyeDistance * std::max(m_area.width, m_area.height);
    const float z = std::min(v.z, eye * kNearestDepth);
    const float s = eye / (eye - z);
    const float cx = m_area.width * 0.5f, cy = m_area.height * 0.5f;
    return {cx + (v.x - cx) * s, cy + (v.y - cy) * s};
}

// Returns true when the visit is settled, including when there is nothing to see, and false when
// the node has not been drawn and still needs an ordinary visit.
bool NodeGrid::visitThrough(Node& node, Renderer& renderer, const AffineTransform& parentTransform) {
    // m_grabbing is set while the node is drawn into the texture; a nested call then returns false
    // instead of starting another grab without end.
    if (m_grabbing || dynamic_cast<NullRenderer*>(&renderer)) return false;
    const AffineTransform nodeToParent = node.nodeToParentTransform();
    const AffineTransform toTarget = parentTransform.after(nodeToParent);
    const float det = toTarget.a * toTarget.d - toTarget.b * toTarget.c;
    // The root of the area scale gives one density for uneven scaling too: 2 across and 8 up make
    // 4 pixels per point.
    const float density = std::sqrt(std::abs(det));
    if (!(density > kMinDensity) || !std::isfinite(density)) return true;  // nothing on screen to draw
    // The node's own transform is inverted further down, so it must not be singular, even if a
    // large parent scale makes the total look fine.
    const float nodeDet = nodeToParent.a * nodeToParent.d - nodeToParent.b * nodeToParent.c;
    if (!(std::abs(nodeDet) > 1e-12f)) return true;

    const int texW = std::clamp(static_cast<int>(std::ceil(m_area.width * density)), 1, kMaxTextureSide);
    const int texH = std::clamp(static_cast<int>(std::ceil(m_area.height * density)), 1, kMaxTextureSide);
    // The texture is kept between visits and replaced only when its pixel size changes. If
    // creation fails, m_texture stays null and the next visit tries again.
    if (!m_texture || m_texture->pixelsWide() != texW || m_texture->pixelsHigh() != texH) {
        if (m_texture) m_texture->release();
        m_texture = Texture2D::createEmpty(texW, texH);
        if (!m_texture) {
            logOnce("NodeGrid:texture", "NodeGrid: no texture for the grab; the node draws without its effect");
            return false;
        }
        m_texture->retain();
    }
    // Node space (y up) to the grab's pixels (y down), at the screen's density.
    const float kx = texW / m_area.width, ky = texH / m_area.height;
    // The scales come from the rounded texture size, so the area fills the texture exactly: y = 0
    // maps to texH and y = height maps to 0.
    const AffineTransform toGrab{kx, 0.f, 0.f, -ky, 0.f, static_cast<float>(texH)};

    std::uint32_t* px = m_texture->mutableData();
    // A reused texture still holds the previous grab, so it is cleared to transparent first.
    std::fill(px, px + static_cast<std::size_t>(texW) * static_cast<std::size_t>(texH), 0u);
    renderer.pushTarget(*m_texture);
    m_grabbing = true;
    // The inverse cancels the node's own transform, which the visit applies again, so the picture
    // lands in node space however the node is placed or turned.
    node.visit(renderer, toGrab.after(nodeToParent.inverted()));
    m_grabbing = false;
    renderer.popTarget();

    std::vector<TexturedVertex> tris;
    // The moved point decides where a corner appears on the target, the original point which
    // texture pixel it shows. The texture coordinates are in pixels, not 0 to 1.
    const auto corner = [&](Vec3 moved, Vec3 original) {
        const Vec2 p = toTarget.apply(project(moved));
        tris.push_back({p, toGrab.apply({original.x, original.y})});
    };
    const auto quad = [&](Vec3 bl, Vec3 br, Vec3 tr, Vec3 tl, Vec3 obl, Vec3 obr, Vec3 otr, Vec3 otl) {
        corner(bl, obl);
        corner(br, obr);
        corner(tr, otr);
        corner(bl, obl);
        corner(tr, otr);
        corner(tl, otl);
    };
    if (m_shape == Shape::Mesh) {
        tris.reserve(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows) * 6);
        for (int row = 0; row < m_rows; ++row)
            for (int col = 0; col < m_columns; ++col) {
                const std::size_t i00 = vertexIndex(col, row), i10 = vertexIndex(col + 1, row);
                const std::size_t i11 = vertexIndex(col + 1, row + 1), i01 = vertexIndex(col, row + 1);
                quad(m_vertices[i00], m_vertices[i10], m_vertices[i11], m_vertices[i01], m_original[i00],
                     m_original[i10], m_original[i11], m_original[i01]);
            }
    } else {
        tris.reserve(m_tiles.size() * 6);
        for (std::size_t i = 0; i < m_tiles.size(); ++i) {
            const Tile& t = m_tiles[i];
            const Tile& o = m_originalTiles[i];
            quad(t.bl, t.br, t.tr, t.tl, o.bl, o.br, o.tr, o.tl);
        }
    }
    // Moved cells no longer share one texture mapping, so their antialiased
    // edges would let the background show through as hairlines. Each
    // triangle grows by a little under a pixel about its centre, with its
    // texture mapping unchanged, so that neighbours overlap instead.
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const Vec2 gp = (tris[i].position + tris[i + 1].position + tris[i + 2].position) * (1.f / 3.f);
        const Vec2 gu = (tris[i].uv + tris[i + 1].uv + tris[i + 2].uv) * (1.f / 3.f);
        for (std::size_t k = i; k < i + 3; ++k) {
            const float len = tris[k].position.distance(gp);
            // A corner that sits on the centre, as in a collapsed triangle, has no direction to
            // grow in and would divide by zero.
            if (len < 1e-3f) continue;
            // A corner 10 pixels from the centre gets s = 1.075 and moves out by 0.75 pixels.
            // Scaling uv by the same factor keeps the picture from shifting.
            const float s = 1.f + kSeamOverlapPx / len;
            tris[k].position = gp + (tris[k].position - gp) * s;
            tris[k].uv = gu + (tris[k].uv - gu) * s;
        }
    }
    renderer.drawTriangles(*m_texture, tris, Color3B::white(), 255, BlendFunc::normal());
    return true;
}

}  // namespace engine
