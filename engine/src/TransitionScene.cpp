#include "engine/TransitionScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"
#include "engine/TouchDispatcher.h"

namespace engine {

namespace {

// --- constants ------------------------------------------------------------------

constexpr float kPi = std::numbers::pi_v<float>;
/// Width of the band of tiles that are fading at once, as a fraction of the sweep.
constexpr float kTileFadeBand = 0.3f;
/// Seed of the order in which tiles turn off: the same order every run.
constexpr std::uint32_t kTurnOffSeed = 0x7A0171u;
/// Angle step of the radial wipes' outline, in degrees.
constexpr float kRadialStepDegrees = 3.f;
/// Darkest shade laid over a flipping scene when it is edge-on (0..255).
constexpr float kFlipShade = 140.f;
/// The page turn's shadow, as a fraction of the width, and the page back's wash (0..255).
constexpr float kPageShadowWidth = 0.04f;
constexpr std::uint8_t kPageBackWash = 205;
/// Full turns of the roto-zoom for each scene.
constexpr float kRotoZoomDegrees = 720.f;

// --- internal functions ---------------------------------------------------------
// Compositing works in target pixels (x right, y down); the grabbed scene
// textures have exactly the target's size, so a texture pixel and a target
// pixel are the same point until a look moves them.

using AT = AffineTransform;

AT rotation(float degrees) {
    const float r = degrees * kPi / 180.f;
    const float c = std::cos(r), s = std::sin(r);
    // With y down this turns clockwise on screen for positive degrees.
    return {c, s, -s, c, 0.f, 0.f};
}

/// `m` applied about the pixel point `c`.
AT about(Vec2 c, const AT& m) { return AT::translation(c.x, c.y).after(m).after(AT::translation(-c.x, -c.y)); }

float easeOut(float p) { return 1.f - (1.f - p) * (1.f - p); }
float easeIn(float p) { return p * p; }

struct Canvas {
    Renderer& renderer;
    float w;
    float h;

    [[nodiscard]] Vec2 centre() const { return {w * 0.5f, h * 0.5f}; }

    /// The part `src` (pixels, top-left origin) of a grabbed texture, moved by `e`.
    void part(const Texture2D* tex, Rect src, const AT& e, std::uint8_t opacity = 255) const {
        if (!tex || src.size.width <= 0.f || src.size.height <= 0.f || opacity == 0) return;
        QuadCommand q;
        q.texture = tex;
        q.source = src;
        q.size = src.size;
        q.toTarget = e.after(AT{1.f, 0.f, 0.f, -1.f, src.origin.x, src.origin.y + src.size.height});
        q.opacity = opacity;
        renderer.drawQuad(q);
    }
    void whole(const Texture2D* tex, const AT& e = AT::identity(), std::uint8_t opacity = 255) const {
        part(tex, Rect(0.f, 0.f, w, h), e, opacity);
    }
    void fill(Rect r, const AT& e, Color4B color) const {
        if (r.size.width <= 0.f || r.size.height <= 0.f || color.a == 0) return;
        renderer.fillRect(r.size, e.after(AT{1.f, 0.f, 0.f, -1.f, r.origin.x, r.origin.y + r.size.height}), color);
    }
};

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f); }

/// How much of a tile is left (1 whole, 0 gone) when the sweep that started
/// at distance 0 is at `p`; `d` is the tile's distance from the start, 0..1.
float tileLeft(float d, float p) {
    return std::clamp((d + kTileFadeBand - p * (1.f + kTileFadeBand)) / kTileFadeBand, 0.f, 1.f);
}

/// A permutation of 0..n-1 from a small fixed-seed generator (a shuffle of
/// our own, so the order does not depend on the standard library).
std::vector<int> tileOrder(int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::uint32_t state = kTurnOffSeed;
    for (int i = n - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
    return order;
}

/// The point where the ray from the canvas centre at `angle` degrees from
/// straight up (clockwise, or counter-clockwise when `ccw`) leaves the canvas.
Vec2 rimPoint(const Canvas& cv, float angle, bool ccw) {
    const float r = angle * kPi / 180.f;
    Vec2 d{std::sin(r), -std::cos(r)};
    if (ccw) d.x = -d.x;
    const float hx = cv.w * 0.5f, hy = cv.h * 0.5f;
    float t = 1e9f;
    if (std::abs(d.x) > 1e-6f) t = std::min(t, hx / std::abs(d.x));
    if (std::abs(d.y) > 1e-6f) t = std::min(t, hy / std::abs(d.y));
    return cv.centre() + d * t;
}

/// The incoming scene shown over `sweep` degrees from straight up. Each
/// quarter turn the sweep has passed is a plain rectangle of the scene
/// (its pixels lie wholly inside the wedge when the centre is on a pixel
/// corner, as on every even-sized canvas); only the quarter being swept is
/// cut as a fan of triangles, whose coverage costs far more per pixel.
void radialWipe(const Canvas& cv, const Texture2D* tex, float sweep, bool ccw) {
    if (!tex || sweep <= 0.f) return;
    const Vec2 c = cv.centre();
    int whole = 0;  // quarter turns drawn as rectangles
    if (c.x == std::floor(c.x) && c.y == std::floor(c.y)) {
        whole = std::min(4, static_cast<int>(sweep / 90.f));
        for (int q = 0; q < whole; ++q) {
            // Clockwise from straight up: top right, bottom right, bottom left, top left.
            const bool right = (q < 2) != ccw, bottom = q == 1 || q == 2;
            cv.part(tex,
                    Rect(right ? c.x : 0.f, bottom ? c.y : 0.f, right ? cv.w - c.x : c.x, bottom ? cv.h - c.y : c.y),
                    AT::identity());
        }
    }
    const float from = 90.f * float(whole);
    if (from >= sweep) return;
    std::vector<float> angles;
    for (float a = from; a < sweep; a += kRadialStepDegrees) angles.push_back(a);
    // The canvas corners belong on the outline, or the fan cuts them off.
    for (Vec2 corner : {Vec2(cv.w, 0.f), Vec2(cv.w, cv.h), Vec2(0.f, cv.h), Vec2(0.f, 0.f)}) {
        const float dx = ccw ? c.x - corner.x : corner.x - c.x;
        float a = std::atan2(dx, c.y - corner.y) * 180.f / kPi;
        if (a < 0.f) a += 360.f;
        if (a >= from && a < sweep) angles.push_back(a);
    }
    angles.push_back(std::min(sweep, 360.f));
    std::sort(angles.begin(), angles.end());
    std::vector<TexturedVertex> tris;
    tris.reserve(angles.size() * 3);
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        if (angles[i + 1] - angles[i] < 1e-4f) continue;
        const Vec2 a = rimPoint(cv, angles[i], ccw), b = rimPoint(cv, angles[i + 1], ccw);
        tris.push_back({c, c});
        tris.push_back({a, a});
        tris.push_back({b, b});
    }
    if (!tris.empty()) cv.renderer.drawTriangles(*tex, tris, Color3B::white(), 255, BlendFunc::normal());
}

/// A scene turned edge-on by `k` (1 flat, 0 edge-on) about the flip's axis,
/// zoomed by `zoom`, and shaded as it turns away.
void flipped(const Canvas& cv, const Texture2D* tex, TransitionKind kind, float k, float zoom) {
    if (!tex || k <= 1e-3f) return;
    AT squeeze;
    switch (kind) {
        case TransitionKind::FlipX:
        case TransitionKind::ZoomFlipX:
            squeeze = AT::scaling(k, 1.f);
            break;
        case TransitionKind::FlipY:
        case TransitionKind::ZoomFlipY:
            squeeze = AT::scaling(1.f, k);
            break;
        default:
            squeeze = rotation(45.f).after(AT::scaling(k, 1.f)).after(rotation(-45.f));
            break;
    }
    const AT e = about(cv.centre(), AT::scaling(zoom, zoom).after(squeeze));
    cv.whole(tex, e);
    cv.fill(Rect(0.f, 0.f, cv.w, cv.h), e, Color4B{0, 0, 0, toByte((1.f - k) * kFlipShade)});
}

/// What every look draws from: the canvas, both grabbed scenes (either may
/// be null and is then left out) and how far the change-over is, 0..1.
struct Frame {
    const Canvas& cv;
    const Texture2D* out;
    const Texture2D* in;
    float p;
    TransitionKind kind;
    Color3B fadeColor;
};

// --- the looks, one function per family -------------------------------------------

/// CrossFade: the new scene fades in over the old one. Fade: out to the
/// fade colour in the first half, in from it in the second.
void fades(const Frame& f) {
    const Canvas& cv = f.cv;
    if (f.kind == TransitionKind::CrossFade) {
        cv.whole(f.out);
        cv.whole(f.in, AT::identity(), toByte(f.p * 255.f));
        return;
    }
    const bool first = f.p < 0.5f;
    cv.whole(first ? f.out : f.in);
    const float a = first ? f.p * 2.f : (1.f - f.p) * 2.f;
    cv.fill(Rect(0.f, 0.f, cv.w, cv.h), AT::identity(),
            Color4B{f.fadeColor.r, f.fadeColor.g, f.fadeColor.b, toByte(a * 255.f)});
}

/// The old scene cut into tiles over the new one. The tiled fades shrink
/// and fade the tiles in a sweep across the screen; TurnOffTiles switches
/// them off one by one in a fixed shuffled order.
void tiles(const Frame& f) {
    const Canvas& cv = f.cv;
    cv.whole(f.in);
    const float tw = cv.w / TransitionScene::kTileColumns, th = cv.h / TransitionScene::kTileRows;
    if (f.kind == TransitionKind::TurnOffTiles) {
        static const std::vector<int> order = tileOrder(TransitionScene::kTileColumns * TransitionScene::kTileRows);
        const int off = static_cast<int>(f.p * static_cast<float>(order.size()));
        for (std::size_t i = static_cast<std::size_t>(std::max(off, 0)); i < order.size(); ++i) {
            const int tile = order[i];
            cv.part(
                f.out,
                Rect((tile % TransitionScene::kTileColumns) * tw, (tile / TransitionScene::kTileColumns) * th, tw, th),
                AT::identity());
        }
        return;
    }
    for (int row = 0; row < TransitionScene::kTileRows; ++row) {
        for (int col = 0; col < TransitionScene::kTileColumns; ++col) {
            const float fx = float(col) / float(TransitionScene::kTileColumns - 1);  // 0 left .. 1 right
            const float fy = float(row) / float(TransitionScene::kTileRows - 1);     // 0 top .. 1 bottom
            float d = 0.f;  // distance from where the sweep starts
            switch (f.kind) {
                case TransitionKind::FadeTR:
                    d = (fx + (1.f - fy)) * 0.5f;
                    break;  // from bottom-left
                case TransitionKind::FadeBL:
                    d = ((1.f - fx) + fy) * 0.5f;
                    break;  // from top-right
                case TransitionKind::FadeUp:
                    d = 1.f - fy;
                    break;  // from the bottom
                default:
                    d = fy;
                    break;  // from the top
            }
            const float left = tileLeft(d, f.p);
            if (left <= 0.f) continue;
            const Rect tile(col * tw, row * th, tw, th);
            cv.part(f.out, tile, about({tile.midX(), tile.midY()}, AT::scaling(left, left)), toByte(left * 255.f));
        }
    }
}

/// The old scene turns edge-on about the kind's axis, then the new one turns
/// back flat; the zooming kinds shrink to half size at the edge-on moment.
void flips(const Frame& f) {
    const bool zooms = f.kind == TransitionKind::ZoomFlipAngular || f.kind == TransitionKind::ZoomFlipX ||
                       f.kind == TransitionKind::ZoomFlipY;
    const float zoom = zooms ? 1.f - 0.5f * std::sin(f.p * kPi) : 1.f;
    const float k = std::abs(std::cos(f.p * kPi));
    flipped(f.cv, f.p < 0.5f ? f.out : f.in, f.kind, k, zoom);
}

/// The new scene comes in from one edge: MoveIn over the still old scene,
/// easing out; SlideIn at an even speed, pushing the old scene out ahead.
void moveIns(const Frame& f) {
    const float w = f.cv.w, h = f.cv.h;
    // Where the incoming scene starts, in pixels (y down).
    Vec2 from;
    switch (f.kind) {
        case TransitionKind::MoveInB:
        case TransitionKind::SlideInB:
            from = {0.f, h};
            break;
        case TransitionKind::MoveInL:
        case TransitionKind::SlideInL:
            from = {-w, 0.f};
            break;
        case TransitionKind::MoveInR:
        case TransitionKind::SlideInR:
            from = {w, 0.f};
            break;
        default:
            from = {0.f, -h};
            break;
    }
    const bool pushes = f.kind >= TransitionKind::SlideInB && f.kind <= TransitionKind::SlideInT;
    const float e = pushes ? f.p : easeOut(f.p);
    const Vec2 inAt = from * (1.f - e);
    f.cv.whole(f.out, pushes ? AT::translation(inAt.x - from.x, inAt.y - from.y) : AT::identity());
    f.cv.whole(f.in, AT::translation(inAt.x, inAt.y));
}

/// The right edge of the old page is lifted and laid over to the left: the
/// fold runs from the right edge to the left one, the flap (the page's back)
/// covers as much to its left as has been turned, and the new page shows to
/// its right.
void pageTurn(const Frame& f) {
    const Canvas& cv = f.cv;
    const float w = cv.w, h = cv.h;
    cv.whole(f.in);
    const float fold = w * (1.f - f.p);
    const float turned = w - fold;
    // The old page left of the fold goes before the shadow right of it,
    // which it does not touch: the frame then meets the old page's opaque
    // parts before its first fill, and leaves out what of the new page
    // they hide.
    cv.part(f.out, Rect(0.f, 0.f, std::max(0.f, fold - turned), h), AT::identity());
    const AT mirror{-1.f, 0.f, 0.f, 1.f, 2.f * fold, 0.f};
    cv.part(f.out, Rect(fold, 0.f, turned, h), mirror);
    for (int i = 0; i < 4; ++i) {  // the flap's shadow on the new page
        const float sw = std::min(kPageShadowWidth * w, turned) * float(4 - i) / 4.f;
        cv.fill(Rect(fold, 0.f, sw, h), AT::identity(), Color4B{0, 0, 0, 30});
    }
    cv.fill(Rect(fold - turned, 0.f, turned, h), AT::identity(), Color4B{245, 242, 235, kPageBackWash});
}

/// The new scene uncovered in a growing rectangle or fan; only ProgressOutIn
/// works the other way, the old scene shrinking towards the centre.
void progressWipes(const Frame& f) {
    const Canvas& cv = f.cv;
    const float w = cv.w, h = cv.h, p = f.p;
    const Vec2 c = cv.centre();
    if (f.kind == TransitionKind::ProgressOutIn) {  // from the edges inwards
        cv.whole(f.in);
        cv.part(f.out, Rect(c.x * p, c.y * p, w * (1.f - p), h * (1.f - p)), AT::identity());
        return;
    }
    cv.whole(f.out);
    switch (f.kind) {
        case TransitionKind::Progress:  // grows out of the bottom-left corner
            cv.part(f.in, Rect(0.f, h * (1.f - p), w * p, h * p), AT::identity());
            break;
        case TransitionKind::ProgressHorizontal:  // left to right
            cv.part(f.in, Rect(0.f, 0.f, w * p, h), AT::identity());
            break;
        case TransitionKind::ProgressVertical:  // bottom to top
            cv.part(f.in, Rect(0.f, h * (1.f - p), w, h * p), AT::identity());
            break;
        case TransitionKind::ProgressInOut:  // from the centre outwards
            cv.part(f.in, Rect(c.x * (1.f - p), c.y * (1.f - p), w * p, h * p), AT::identity());
            break;
        default:  // the radial wipes, clockwise or not from straight up
            radialWipe(cv, f.in, p * 360.f, f.kind == TransitionKind::ProgressRadialCCW);
            break;
    }
}

/// The old scene cut into strips that leave, alternate strips opposite ways
/// (columns up and down, rows left and right), speeding up.
void splits(const Frame& f) {
    const Canvas& cv = f.cv;
    const float w = cv.w, h = cv.h;
    constexpr int strips = TransitionScene::kSplitStrips;
    cv.whole(f.in);
    const float e = easeIn(f.p);
    const bool cols = f.kind == TransitionKind::SplitCols;
    for (int i = 0; i < strips; ++i) {
        const float sign = (i % 2 == 0) ? -1.f : 1.f;
        if (cols) {
            const Rect strip(w * i / strips, 0.f, w / strips, h);
            cv.part(f.out, strip, AT::translation(0.f, sign * e * h));
        } else {
            const Rect strip(0.f, h * i / strips, w, h / strips);
            cv.part(f.out, strip, AT::translation(sign * e * w, 0.f));
        }
    }
}

/// JumpZoom: the old scene shrinks and jumps away to the left, the new one
/// jumps in from the right and grows. RotoZoom: the old scene spins away into
/// the centre, the new one spins back out of it. ShrinkGrow: the old scene
/// shrinks towards the left third while the new one grows from the right.
void zooms(const Frame& f) {
    const Canvas& cv = f.cv;
    const float w = cv.w, h = cv.h, p = f.p;
    const Vec2 c = cv.centre();
    switch (f.kind) {
        case TransitionKind::JumpZoom: {
            const float jumpHeight = h * 0.25f;
            if (p < 0.5f) {
                const float u = p * 2.f;
                const float s = u < 1.f / 3.f ? 1.f - 1.5f * u : 0.5f;
                const float v = u < 1.f / 3.f ? 0.f : (u - 1.f / 3.f) * 1.5f;
                const AT e =
                    AT::translation(-w * v, -jumpHeight * std::sin(v * kPi)).after(about(c, AT::scaling(s, s)));
                cv.whole(f.out, e);
            } else {
                const float u = (p - 0.5f) * 2.f;
                const float v = u < 2.f / 3.f ? u * 1.5f : 1.f;
                const float s = u < 2.f / 3.f ? 0.5f : 0.5f + 1.5f * (u - 2.f / 3.f);
                const AT e =
                    AT::translation(w * (1.f - v), -jumpHeight * std::sin(v * kPi)).after(about(c, AT::scaling(s, s)));
                cv.whole(f.in, e);
            }
            break;
        }
        case TransitionKind::RotoZoom: {
            const bool first = p < 0.5f;
            const float q = first ? p * 2.f : (1.f - p) * 2.f;
            const float s = 1.f - q;
            if (s > 1e-3f)
                cv.whole(first ? f.out : f.in, about(c, rotation(kRotoZoomDegrees * q).after(AT::scaling(s, s))));
            break;
        }
        default: {  // ShrinkGrow
            const float e = easeOut(p);
            if (1.f - e > 1e-3f) cv.whole(f.out, about({w / 3.f, c.y}, AT::scaling(1.f - e, 1.f - e)));
            if (e > 1e-3f) cv.whole(f.in, about({w * 2.f / 3.f, c.y}, AT::scaling(e, e)));
            break;
        }
    }
}

// --- the kinds ------------------------------------------------------------------------

/// The scene a look draws first, whole and untouched (at full opacity,
/// where it lies), and never again.
enum class Base { None, Outgoing, Incoming };

/// One row per kind, in the kinds' order: its name, the family that draws
/// it, and the scene it lays down first.
struct KindRow {
    TransitionKind kind;
    const char* name;
    void (*draw)(const Frame&);
    Base base = Base::None;
};

constexpr std::array<KindRow, TransitionScene::kKindCount> kLooks = {{
    {TransitionKind::CrossFade, "CrossFade", fades},
    {TransitionKind::Fade, "Fade", fades},
    {TransitionKind::FadeBL, "FadeBL", tiles},
    {TransitionKind::FadeDown, "FadeDown", tiles},
    {TransitionKind::FadeTR, "FadeTR", tiles},
    {TransitionKind::FadeUp, "FadeUp", tiles},
    {TransitionKind::FlipAngular, "FlipAngular", flips},
    {TransitionKind::FlipX, "FlipX", flips},
    {TransitionKind::FlipY, "FlipY", flips},
    {TransitionKind::JumpZoom, "JumpZoom", zooms},
    {TransitionKind::MoveInB, "MoveInB", moveIns},
    {TransitionKind::MoveInL, "MoveInL", moveIns},
    {TransitionKind::MoveInR, "MoveInR", moveIns},
    {TransitionKind::MoveInT, "MoveInT", moveIns},
    {TransitionKind::PageTurn, "PageTurn", pageTurn, Base::Incoming},
    {TransitionKind::Progress, "Progress", progressWipes, Base::Outgoing},
    {TransitionKind::ProgressHorizontal, "ProgressHorizontal", progressWipes, Base::Outgoing},
    {TransitionKind::ProgressInOut, "ProgressInOut", progressWipes, Base::Outgoing},
    {TransitionKind::ProgressOutIn, "ProgressOutIn", progressWipes, Base::Incoming},
    {TransitionKind::ProgressRadialCCW, "ProgressRadialCCW", progressWipes, Base::Outgoing},
    {TransitionKind::ProgressRadialCW, "ProgressRadialCW", progressWipes, Base::Outgoing},
    {TransitionKind::ProgressVertical, "ProgressVertical", progressWipes, Base::Outgoing},
    {TransitionKind::RotoZoom, "RotoZoom", zooms},
    {TransitionKind::ShrinkGrow, "ShrinkGrow", zooms},
    {TransitionKind::SlideInB, "SlideInB", moveIns},
    {TransitionKind::SlideInL, "SlideInL", moveIns},
    {TransitionKind::SlideInR, "SlideInR", moveIns},
    {TransitionKind::SlideInT, "SlideInT", moveIns},
    {TransitionKind::SplitCols, "SplitCols", splits, Base::Incoming},
    {TransitionKind::SplitRows, "SplitRows", splits, Base::Incoming},
    {TransitionKind::TurnOffTiles, "TurnOffTiles", tiles},
    {TransitionKind::ZoomFlipAngular, "ZoomFlipAngular", flips},
    {TransitionKind::ZoomFlipX, "ZoomFlipX", flips},
    {TransitionKind::ZoomFlipY, "ZoomFlipY", flips},
}};

// The table is indexed by kind: a row out of place would draw another look.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < kLooks.size(); ++i) {
        if (static_cast<std::size_t>(kLooks[i].kind) != i || kLooks[i].draw == nullptr) return false;
    }
    return true;
}
static_assert(rowsInKindOrder(), "kLooks must hold one row per kind, in the kinds' order");

}  // namespace

// --- public functions ---------------------------------------------------------------

bool TransitionScene::kindFromInt(int value, TransitionKind& kind) {
    if (value < 0 || value >= kKindCount) return false;
    kind = static_cast<TransitionKind>(value);
    return true;
}

const char* TransitionScene::kindName(TransitionKind kind) {
    const int v = static_cast<int>(kind);
    return (v >= 0 && v < kKindCount) ? kLooks[static_cast<std::size_t>(v)].name : "?";
}

TransitionScene* TransitionScene::create(TransitionKind kind, float duration, Scene* incoming) {
    auto* t = new TransitionScene();
    if (!t->initWith(kind, duration, incoming)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

bool TransitionScene::initWith(TransitionKind kind, float duration, Scene* incoming) {
    const int v = static_cast<int>(kind);
    if (v < 0 || v >= kKindCount) {
        log("TransitionScene: unknown kind %d", v);
        return false;
    }
    if (!incoming) {
        log("TransitionScene: no incoming scene");
        return false;
    }
    if (!Scene::init()) return false;
    m_kind = kind;
    m_duration = (std::isfinite(duration) && duration > 0.f) ? duration : 0.f;
    m_incoming = incoming;
    m_incoming->retain();
    m_outgoing = Director::instance().getRunningScene();
    if (m_outgoing == incoming) m_outgoing = nullptr;  // never draw one scene as both
    if (m_outgoing) m_outgoing->retain();
    return true;
}

TransitionScene::~TransitionScene() {
    if (m_incoming) m_incoming->release();
    if (m_outgoing) m_outgoing->release();
    if (m_inTexture) m_inTexture->release();
    if (m_outTexture) m_outTexture->release();
}

float TransitionScene::getProgress() const {
    if (m_duration <= 0.f) return 1.f;
    return static_cast<float>(std::clamp(m_elapsed / m_duration, 0.0, 1.0));
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    TouchDispatcher& touches = Director::instance().touchDispatcher();
    if (!m_blockingTouches) {
        m_dispatchWasOn = touches.isDispatchEvents();
        m_blockingTouches = true;
    }
    touches.setDispatchEvents(false);
    scheduleUpdate();
}

void TransitionScene::onExit() {
    if (m_blockingTouches) {
        Director::instance().touchDispatcher().setDispatchEvents(m_dispatchWasOn);
        m_blockingTouches = false;
    }
    Scene::onExit();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // Replaced before its end: the incoming scene never entered, but its
    // set-up may have started actions and timers that hold on to its nodes.
    if (!m_finished && m_incoming) m_incoming->cleanup();
}

void TransitionScene::update(float dt) {
    if (m_finished) return;
    m_elapsed += dt;
    if (m_elapsed + kTimeEpsilon >= m_duration) finish();
}

void TransitionScene::finish() {
    m_finished = true;
    Director& director = Director::instance();
    if (director.getRunningScene() != this) return;
    // The ordinary replace: the incoming scene takes the view factor, enters
    // next, and this transition leaves and lets go of both scenes.
    director.replaceScene(m_incoming);
}

bool TransitionScene::grab(Renderer& renderer, Scene* scene, Texture2D*& texture, const AffineTransform& transform,
                           int w, int h) {
    if (!scene) return false;
    if (!texture || texture->pixelsWide() != w || texture->pixelsHigh() != h) {
        if (texture) texture->release();
        texture = Texture2D::createEmpty(w, h);
        if (!texture) {
            logOnce("TransitionScene:grab", "TransitionScene: no " + std::to_string(w) + "x" + std::to_string(h) +
                                                " texture for a scene; drawing nothing");
            return false;
        }
        texture->retain();
    }
    // Scenes draw over opaque black, as they would into the frame.
    renderer.pushBlackTarget(*texture);
    scene->visit(renderer, transform);
    renderer.popTarget();
    return true;
}

void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!m_visible) return;
    if (dynamic_cast<NullRenderer*>(&renderer)) return;  // nothing would come of it
    const Size target = renderer.targetSize();
    const int w = static_cast<int>(target.width), h = static_cast<int>(target.height);
    if (w <= 0 || h <= 0) return;
    const AffineTransform t = parentTransform.after(nodeToParentTransform());
    // The scene a look lays down first, whole, goes straight into a target
    // that is still all black: the very pixels its grab would have copied
    // there, without a grab and a copy of the whole screen.
    const Base base = kLooks[static_cast<std::size_t>(m_kind)].base;
    const bool direct = base != Base::None && renderer.untouchedBlack();
    const auto scene = [&](Scene* s, Texture2D*& texture, Base role) {
        if (direct && base == role) {
            if (s) s->visit(renderer, t);
            return;
        }
        if (!grab(renderer, s, texture, t, w, h) && texture) {
            texture->release();
            texture = nullptr;
        }
    };
    scene(m_outgoing, m_outTexture, Base::Outgoing);
    scene(m_incoming, m_inTexture, Base::Incoming);
    composite(renderer, getProgress(), w, h, direct && base == Base::Outgoing, direct && base == Base::Incoming);
}

void TransitionScene::composite(Renderer& renderer, float p, int wPx, int hPx, bool outDrawn, bool inDrawn) {
    const Canvas cv{renderer, static_cast<float>(wPx), static_cast<float>(hPx)};
    const Texture2D* out = m_outgoing && !outDrawn ? m_outTexture : nullptr;
    const Texture2D* in = inDrawn ? nullptr : m_inTexture;
    const Frame frame{cv, out, in, p, m_kind, m_fadeColor};
    kLooks[static_cast<std::size_t>(m_kind)].draw(frame);
}

}  // namespace engine
