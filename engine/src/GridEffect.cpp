/*
 * Distorts a node's picture over time by moving the corners of a grid laid over it. The kind
 * decides between a mesh with shared vertices and separate tiles, and a definition holds the
 * numbers for the run. startWithTarget builds the grid, hangs it on the node and prepares random
 * orders or offsets; update then recomputes the positions from the original ones, so nothing adds
 * up from frame to frame. At progress 1 the grid comes off the node, and stop releases it. Random
 * values come from a generator restarted with the seed at each start.
 */
#include "engine/GridEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

namespace {

// --- constants ----------------------------------------------------------------------

constexpr float kPi = std::numbers::pi_v<float>;
/// Phase change per point of position in the wave kinds (radians per point).
constexpr float kWavePhasePerPoint = 0.01f;
/// Phase change per point of distance from a ripple's centre.
constexpr float kRipplePhasePerPoint = 0.1f;
/// The sweep of the fading tiles: width of the band of tiles fading at once.
constexpr float kTileFadeBand = 0.3f;
/// How far the lens bends distances at full strength (1 would fold them).
constexpr float kLensBend = 0.6f;

// Indexed by the numeric value of the kind, so the order must follow the enum.
constexpr std::array<const char*, kGridEffectKindCount> kNames = {
    "Shaky3D",        "Waves3D",        "FlipX3D",          "FlipY3D",          "Ripple3D",     "Liquid",
    "Waves",          "Twirl",          "ShakyTiles3D",     "ShatteredTiles3D", "ShuffleTiles", "FadeOutTRTiles",
    "FadeOutBLTiles", "FadeOutUpTiles", "FadeOutDownTiles", "TurnOffTiles",     "WavesTiles3D", "JumpTiles3D",
    "SplitRows",      "SplitCols",      "Lens3D",
};

// --- internal functions -------------------------------------------------------------

/// Strength over the run: rises quickly from 0, holds at 1 through the
/// middle, and falls back to 0 at the end, so the grid comes off a picture
/// that is already flat.
float envelope(float t) { return std::clamp(3.f * std::sin(kPi * std::clamp(t, 0.f, 1.f)), 0.f, 1.f); }

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

NodeGrid::Tile moved(const NodeGrid::Tile& t, Vec3 d) { return {t.bl + d, t.br + d, t.tr + d, t.tl + d}; }

// The centre is the midpoint of two opposite corners, and z is left alone. A scale of 0 folds the
// tile into a point, so nothing of it is seen.
NodeGrid::Tile scaledAboutCentre(const NodeGrid::Tile& t, float s) {
    const float cx = (t.bl.x + t.tr.x) * 0.5f, cy = (t.bl.y + t.tr.y) * 0.5f;
    const auto f = [&](Vec3 v) { return Vec3{cx + (v.x - cx) * s, cy + (v.y - cy) * s, v.z}; };
    return {f(t.bl), f(t.br), f(t.tr), f(t.tl)};
}

// A state of 0 would stay 0 for good, so the caller has to start it with something else.
std::uint32_t stepRandom(std::uint32_t& state) {
    // xorshift32: small, fast, and the same everywhere.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

// --- public functions ---------------------------------------------------------------

const char* gridEffectName(GridEffectKind kind) {
    const int v = static_cast<int>(kind);
    return (v >= 0 && v < kGridEffectKindCount) ? kNames[static_cast<std::size_t>(v)] : "?";
}

NodeGrid::Shape gridEffectShape(GridEffectKind kind) {
    // This choice must agree with the cases in updateMesh and updateTiles. A new mesh kind missing
    // from this list would be built as tiles and sent to updateTiles.
    switch (kind) {
        case GridEffectKind::Shaky3D:
        case GridEffectKind::Waves3D:
        case GridEffectKind::FlipX3D:
        case GridEffectKind::FlipY3D:
        case GridEffectKind::Ripple3D:
        case GridEffectKind::Liquid:
        case GridEffectKind::Waves:
        case GridEffectKind::Twirl:
        case GridEffectKind::Lens3D:
            return NodeGrid::Shape::Mesh;
        default:
            return NodeGrid::Shape::Tiles;
    }
}

GridEffectDef defaultGridEffectDef(GridEffectKind kind) {
    GridEffectDef d;
    d.kind = kind;
    switch (kind) {
        case GridEffectKind::FlipX3D:
        case GridEffectKind::FlipY3D:
            // A flip moves the picture as one flat sheet, so a single cell with four corners is
            // enough.
            d.columns = d.rows = 1;
            break;
        case GridEffectKind::SplitRows:
            d.columns = 1, d.rows = 4;
            break;
        case GridEffectKind::SplitCols:
            d.columns = 4, d.rows = 1;
            break;
        case GridEffectKind::Twirl:
            // Here the amplitude is an angle in degrees: a quarter turn at the centre, reached at
            // half time.
            d.waves = 1, d.amplitude = 90.f, d.radius = 400.f;
            break;
        case GridEffectKind::Liquid:
        case GridEffectKind::Waves:
            d.amplitude = 20.f;
            break;
        case GridEffectKind::Shaky3D:
        case GridEffectKind::ShakyTiles3D:
            d.range = 5;
            break;
        case GridEffectKind::ShatteredTiles3D:
            d.range = 15;
            break;
        case GridEffectKind::JumpTiles3D:
            d.waves = 1, d.amplitude = 60.f;
            break;
        default:
            break;
    }
    return d;
}

GridEffect* GridEffect::create(const GridEffectDef& def) {
    auto* e = new GridEffect();
    e->m_def = def;
    // An infinite or NaN duration becomes 0 before the base class sees it.
    if (!std::isfinite(e->m_def.duration)) e->m_def.duration = 0.f;
    e->initWithDuration(e->m_def.duration);
    e->autorelease();
    return e;
}

GridEffect* GridEffect::clone() const { return create(m_def); }

float GridEffect::nextSigned() {
    // The upper 24 bits fit a float exactly. Divided by 2^23 they span 0 up to just under 2, so
    // the result lies from -1 up to just under 1: 0 gives -1 and 2^23 gives 0.
    return static_cast<float>(stepRandom(m_random) >> 8) / static_cast<float>(1u << 23) - 1.f;
}

void GridEffect::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A restart without a stop in between would otherwise leak the grid of the earlier run.
    if (m_grid) {
        m_grid->release();
        m_grid = nullptr;
    }
    // The same seed repeats the same run. Seed 0 is replaced by 1 because the generator cannot
    // leave 0.
    m_random = m_def.seed ? m_def.seed : 1u;
    m_detachedAtEnd = false;
    m_order.clear();
    m_shatter.clear();
    if (!target) return;
    Size area = target->getContentSize();
    // Written as a negated comparison so that NaN sizes, too, fall back to the window size.
    if (!(area.width > 0.f) || !(area.height > 0.f)) area = Director::instance().getWinSize();
    m_grid = NodeGrid::create(gridEffectShape(m_def.kind), m_def.columns, m_def.rows, area);
    if (!m_grid) return;
    // Our own reference keeps the grid alive while it is off the node, so that update can put it
    // back.
    m_grid->retain();
    target->setGrid(m_grid);

    const int tiles = m_grid->getColumns() * m_grid->getRows();
    if (m_def.kind == GridEffectKind::ShuffleTiles || m_def.kind == GridEffectKind::TurnOffTiles) {
        m_order.resize(static_cast<std::size_t>(tiles));
        for (int i = 0; i < tiles; ++i) m_order[static_cast<std::size_t>(i)] = i;
        // A Fisher-Yates shuffle: each place from the last down swaps with a random one at or
        // below it. With 4 tiles, j is drawn from 0..3, then 0..2, then 0..1, and the result is a
        // permutation with no tile lost or doubled.
        for (int i = tiles - 1; i > 0; --i) {
            const int j = static_cast<int>(stepRandom(m_random) % static_cast<std::uint32_t>(i + 1));
            std::swap(m_order[static_cast<std::size_t>(i)], m_order[static_cast<std::size_t>(j)]);
        }
    }
    // Each tile gets one fixed offset for the whole run, so the pieces drift apart and back. The
    // shaky kinds draw new offsets on each update instead.
    if (m_def.kind == GridEffectKind::ShatteredTiles3D) {
        const float r = static_cast<float>(std::max(m_def.range, 0));
        for (int i = 0; i < tiles; ++i)
            m_shatter.push_back({nextSigned() * r, nextSigned() * r, m_def.depth ? nextSigned() * r : 0.f});
    }
}

void GridEffect::stop() {
    // The node may carry another effect's grid by now, and that one must stay.
    if (m_target && m_grid && m_target->getGrid() == m_grid) m_target->setGrid(nullptr);
    if (m_grid) {
        m_grid->release();
        m_grid = nullptr;
    }
    ActionInterval::stop();
}

void GridEffect::update(float t) {
    if (!m_grid || !m_target) return;
    // Inside a sequence a finished part is brought to its end but not
    // stopped, so the end itself takes the grid off: from then on the node
    // draws as before, also while the rest of the sequence runs. An easing
    // that swings back before the end puts it on again.
    if (t >= 1.f) {
        if (m_target->getGrid() == m_grid) {
            m_target->setGrid(nullptr);
            m_detachedAtEnd = true;
        }
        return;
    }
    // The grid goes back only onto a node without one, so an effect started in the meantime keeps
    // its own.
    if (m_detachedAtEnd && !m_target->getGrid()) {
        m_target->setGrid(m_grid);
        m_detachedAtEnd = false;
    }
    if (m_grid->getShape() == NodeGrid::Shape::Mesh)
        updateMesh(t);
    else
        updateTiles(t);
}

void GridEffect::updateMesh(float t) {
    NodeGrid& g = *m_grid;
    // The envelope is at full strength from about t = 0.11 to 0.89, because 3 * sin(pi * t) is
    // above 1 there and gets clamped.
    const float e = envelope(t);
    const float amp = m_def.amplitude * e;
    // With waves = 2 the phase makes two full turns over the run.
    const float phase = 2.f * kPi * t * static_cast<float>(m_def.waves);
    const float range = static_cast<float>(std::max(m_def.range, 0)) * e;
    const Vec2 c = m_def.centre;
    const Size area = g.getArea();
    // A tiny lower bound, as the radius is a divisor in the ripple, the twirl and the lens.
    const float radius = std::max(m_def.radius, 1e-3f);
    // The limits are inclusive because n cells have n + 1 lines of vertices.
    for (int row = 0; row <= g.getRows(); ++row) {
        for (int col = 0; col <= g.getColumns(); ++col) {
            const Vec3 o = g.originalVertex(col, row);
            // Liquid and Waves move inner vertices only, so the outline of the picture stays in
            // place. A grid with a single row or column has none, and these kinds then leave it
            // unchanged.
            const bool interior = col > 0 && row > 0 && col < g.getColumns() && row < g.getRows();
            const float dx = o.x - c.x, dy = o.y - c.y;
            const float r = std::sqrt(dx * dx + dy * dy);
            Vec3 v = o;
            switch (m_def.kind) {
                case GridEffectKind::Shaky3D:
                    v.x += nextSigned() * range;
                    v.y += nextSigned() * range;
                    if (m_def.depth) v.z += nextSigned() * range;
                    break;
                case GridEffectKind::Waves3D:
                    // Adding x and y makes the wave run diagonally. z is set rather than added to,
                    // so the original depth is dropped.
                    v.z = std::sin(phase + (o.x + o.y) * kWavePhasePerPoint) * amp;
                    break;
                case GridEffectKind::FlipX3D:
                case GridEffectKind::FlipY3D: {
                    // One whole turn: edge-on at a quarter, showing its back
                    // (mirrored) at half time, face on again at the end.
                    const float a = 2.f * kPi * t;
                    if (m_def.kind == GridEffectKind::FlipX3D) {
                        const float cx = area.width * 0.5f;
                        v.x = cx + (o.x - cx) * std::cos(a);
                        // x shrinks with the cosine while z grows with the sine, so points keep
                        // their distance from the vertical middle axis. FlipY3D does the same
                        // around the horizontal one.
                        v.z = (o.x - cx) * std::sin(a);
                    } else {
                        const float cy = area.height * 0.5f;
                        v.y = cy + (o.y - cy) * std::cos(a);
                        v.z = (o.y - cy) * std::sin(a);
                    }
                    break;
                }
                case GridEffectKind::Ripple3D:
                    if (r < radius) {
                        // 1 at the centre and 0 at the rim. Squaring it lets the ripple die out
                        // smoothly where the untouched vertices begin.
                        const float rate = (radius - r) / radius;
                        v.z = std::sin(phase + r * kRipplePhasePerPoint) * amp * rate * rate;
                    }
                    break;
                case GridEffectKind::Liquid:
                    if (interior) {
                        v.x += std::sin(phase + o.x * kWavePhasePerPoint) * amp;
                        v.y += std::sin(phase + o.y * kWavePhasePerPoint) * amp;
                    }
                    break;
                case GridEffectKind::Waves:
                    if (interior) {
                        if (m_def.vertical) v.x += std::sin(phase + o.y * kWavePhasePerPoint) * amp;
                        if (m_def.horizontal) v.y += std::sin(phase + o.x * kWavePhasePerPoint) * amp;
                    }
                    break;
                case GridEffectKind::Twirl:
                    if (r < radius) {
                        // Turned most at the centre, not at all at the rim.
                        const float falloff = (radius - r) / radius;
                        // Degrees become radians here, and sin(pi * t) winds the picture up until
                        // half time and then unwinds it. With amplitude 90 and one wave, a point
                        // at half the radius turns by 90 * 0.25 = 22.5 degrees at t = 0.5.
                        const float a = m_def.amplitude * static_cast<float>(std::max(m_def.waves, 1)) * kPi / 180.f *
                                        std::sin(kPi * t) * falloff * falloff;
                        const float cs = std::cos(a), sn = std::sin(a);
                        v.x = c.x + dx * cs + dy * sn;
                        v.y = c.y - dx * sn + dy * cs;
                    }
                    break;
                case GridEffectKind::Lens3D:
                    // The centre itself is skipped, since the formulas below divide by r.
                    if (r > 1e-4f && r < radius) {
                        // Distances are stretched near the centre: what lies
                        // under the lens looks bigger.
                        const float bend = 1.f - std::clamp(m_def.lensStrength, 0.f, 1.f) * kLensBend * e;
                        // An exponent below 1 raises fractions of the radius but keeps 1 at 1, so
                        // the rim does not move. At full strength the exponent is 0.4, and a point
                        // at a quarter of the radius goes out to about 0.57 of it.
                        const float nr = radius * std::pow(r / radius, bend);
                        v.x = c.x + dx * nr / r;
                        v.y = c.y + dy * nr / r;
                    }
                    break;
                default:
                    break;
            }
            g.setVertex(col, row, v);
        }
    }
}

void GridEffect::updateTiles(float t) {
    NodeGrid& g = *m_grid;
    const float e = envelope(t);
    const int cols = g.getColumns(), rows = g.getRows();
    const int count = cols * rows;
    const Size area = g.getArea();
    const float range = static_cast<float>(std::max(m_def.range, 0)) * e;
    const float phase = 2.f * kPi * t * static_cast<float>(m_def.waves);
    // Shuffled tiles spend most of the run in their borrowed places.
    const float away = std::clamp(2.f * std::sin(kPi * t), 0.f, 1.f);
    // How many tiles are off by now: with 12 tiles, 6 at half time. The first entries of the
    // shuffled order name them, so a tile once off stays off as long as progress does not go back.
    const int off = static_cast<int>(std::clamp(t, 0.f, 1.f) * static_cast<float>(count));
    std::vector<char> isOff;
    if (m_def.kind == GridEffectKind::TurnOffTiles) {
        isOff.assign(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < off && i < static_cast<int>(m_order.size()); ++i)
            isOff[static_cast<std::size_t>(m_order[static_cast<std::size_t>(i)])] = 1;
    }
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // Tiles are numbered row by row; m_order and m_shatter use the same numbering.
            const int index = row * cols + col;
            const NodeGrid::Tile o = g.originalTile(col, row);
            NodeGrid::Tile tile = o;
            // A single column or row would divide by zero, so it counts as position 0.
            const float fx = cols > 1 ? float(col) / float(cols - 1) : 0.f;  // 0 left .. 1 right
            const float fy = rows > 1 ? float(row) / float(rows - 1) : 0.f;  // 0 bottom .. 1 top
            switch (m_def.kind) {
                case GridEffectKind::ShakyTiles3D:
                    tile = moved(
                        o, {nextSigned() * range, nextSigned() * range, m_def.depth ? nextSigned() * range : 0.f});
                    break;
                case GridEffectKind::ShatteredTiles3D:
                    // The size check leaves a tile at its original place if no offset was prepared
                    // for it.
                    if (static_cast<std::size_t>(index) < m_shatter.size()) {
                        const Vec3 s = m_shatter[static_cast<std::size_t>(index)];
                        tile = moved(o, {s.x * e, s.y * e, s.z * e});
                    }
                    break;
                case GridEffectKind::ShuffleTiles:
                    if (static_cast<std::size_t>(index) < m_order.size()) {
                        const int to = m_order[static_cast<std::size_t>(index)];
                        // Turns the number back into a place: with 3 columns, tile 7 is column 1,
                        // row 2. The move reaches it at t = 1/6 and leaves again at 5/6, as 2 *
                        // sin(pi * t) is clamped to 1 in between.
                        const NodeGrid::Tile dst = g.originalTile(to % cols, to / cols);
                        tile = moved(o, {(dst.bl.x - o.bl.x) * away, (dst.bl.y - o.bl.y) * away, 0.f});
                    }
                    break;
                case GridEffectKind::FadeOutTRTiles:
                case GridEffectKind::FadeOutBLTiles:
                case GridEffectKind::FadeOutUpTiles:
                case GridEffectKind::FadeOutDownTiles: {
                    float d = 0.f;  // distance from where the sweep starts, 0..1
                    switch (m_def.kind) {
                        case GridEffectKind::FadeOutTRTiles:
                            d = (fx + fy) * 0.5f;
                            break;
                        case GridEffectKind::FadeOutBLTiles:
                            d = ((1.f - fx) + (1.f - fy)) * 0.5f;
                            break;
                        case GridEffectKind::FadeOutUpTiles:
                            d = fy;
                            break;
                        default:
                            d = 1.f - fy;
                            break;
                    }
                    // The sweep covers 1 plus the band width, so that the farthest tile is also
                    // gone at t = 1. A tile at d = 0.5 has (0.8 - 1.3 * 0.5) / 0.3 = 0.5 of its
                    // size left at half time and vanishes near t = 0.62.
                    const float left =
                        std::clamp((d + kTileFadeBand - t * (1.f + kTileFadeBand)) / kTileFadeBand, 0.f, 1.f);
                    tile = scaledAboutCentre(o, left);
                    break;
                }
                case GridEffectKind::TurnOffTiles:
                    // The tile is folded to a point rather than left out, because the grid still
                    // expects its corners.
                    if (isOff[static_cast<std::size_t>(index)]) tile = scaledAboutCentre(o, 0.f);
                    break;
                case GridEffectKind::WavesTiles3D:
                    // The phase is taken at the bottom left corner and applied to the whole tile,
                    // so tiles rise and sink flat and gaps open between them.
                    tile = moved(
                        o, {0.f, 0.f, std::sin(phase + (o.bl.x + o.bl.y) * kWavePhasePerPoint) * m_def.amplitude * e});
                    break;
                case GridEffectKind::JumpTiles3D: {
                    // Neighbours go opposite ways, like a chequerboard.
                    const float z = m_def.amplitude * e * std::cos(phase) * (((col + row) % 2) ? 1.f : -1.f);
                    tile = moved(o, {0.f, 0.f, z});
                    break;
                }
                case GridEffectKind::SplitRows:
                    // Odd rows slide right and even rows left, by a full width at half time, and
                    // then return. SplitCols does the same with heights, odd columns going up.
                    tile = moved(o, {((row % 2) ? 1.f : -1.f) * area.width * std::sin(kPi * t), 0.f, 0.f});
                    break;
                case GridEffectKind::SplitCols:
                    tile = moved(o, {0.f, ((col % 2) ? 1.f : -1.f) * area.height * std::sin(kPi * t), 0.f});
                    break;
                default:
                    break;
            }
            // Written for every tile, moved or not, so no position from the previous update is
            // left behind.
            g.setTile(col, row, tile);
        }
    }
}

}  // namespace engine
