// The character and the hair of the design scenes and the spa.
//
// A stage picture is drawn from the design's style and its progress t (0 for the first,
// tangled picture, 1 for the finished style). Three things change with t, so that each
// stage is visibly more combed than the one before:
//   - messiness: stray locks, tangles, a ragged puffed-up outline and crossing strands all
//     shrink with (1 - t); the random pattern is re-drawn per stage;
//   - combing: strand lines turn neat one group at a time (each has its own threshold);
//   - the style itself forms: braids grow down, the ponytail and the bun gather the side
//     hair, ringlets appear one by one, and the finished pictures get a shine.
#include <algorithm>
#include <array>

#include "Hair.h"
#include "Pictures.h"

namespace gen {

// Draws the salon character, her hair at a given stage of a design, and small portraits of the
// finished designs, with cairo. A picture routine first moves into grid space, y pointing up, and
// all drawing code then uses grid coordinates. For the front hair, the style, progress and seed
// become a Look, the Look becomes a Layout of outline pieces and features, and a fixed series of
// paint passes turns that into one group which is painted at the end. One random generator runs
// through all these steps, so the order and number of draws decide the picture: adding or moving a
// draw changes the later ones for the same seed.
void enterGridSpace(cairo_t* cr, double left, double top) {
    cairo_translate(cr, -left, top);
    cairo_scale(cr, 1, -1);
}

// Finds the grid point at the picture's top-left corner from its anchor. The fractions ax and ay
// count from the bottom-left, hence 1 - ay for the top. A 200 by 100 picture anchored at its
// middle on (384, 404) gets left 284 and top 454.
void enterSpriteSpace(cairo_t* cr, double cx, double cy, int w, int h, double ax, double ay) {
    enterGridSpace(cr, cx - ax * w, cy + (1 - ay) * h);
}

namespace {

// ---------------------------------------------------------------------------------
// Polygons

double signedArea(const Poly& p) {
    // Shoelace sum: positive when the points run counter-clockwise in y-up space, negative when
    // clockwise. The square (0,0), (1,0), (1,1), (0,1) gives +1. The modulo closes the polygon
    // from its last point to its first.
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Pt& u = p[i];
        const Pt& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

// Every hair piece runs counter-clockwise, so that overlapping pieces fill as one mass.
void makeCounterClockwise(Poly& p) {
    // outwardNormal also relies on this direction: with a clockwise polygon it would point into
    // the hair, and roughen would swap its locks and notches.
    if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
}

// Takes the chord from the previous point to the next and turns it a quarter clockwise. On a
// counter-clockwise outline the bottom edge runs in +x, so (1, 0) becomes (0, -1), which points
// out. If both neighbours coincide, the floor on the length avoids a division by zero and the
// result is a zero vector. The polygon must not be empty.
Pt outwardNormal(const Poly& p, std::size_t i) {
    const Pt a = p[(i + p.size() - 1) % p.size()], b = p[(i + 1) % p.size()];
    const Pt d = b - a;
    const double len = std::max(1e-6, length(d));
    return {d.y / len, -d.x / len};
}

// A ragged outline: every other point pushed out into a lock, the ones between pulled in.
void roughen(Poly& p, double jag, Rng& rng) {
    // A combed stage has no raggedness left, so its outline stays as built and no random numbers
    // are drawn for it.
    if (jag <= 0.01) return;
    // The normals are taken from the untouched p while the moved points go into a copy; moving
    // points in place would tilt the normal of each following point.
    Poly out = p;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // With jag 24, an even point moves out by 8.4 to 24 and an odd one moves in by 0 to 9.6,
        // so locks stand out further than the notches cut in.
        const double d = (i % 2 == 0) ? jag * rng.range(0.35, 1.0) : -jag * rng.range(0.0, 0.4);
        out[i] = p[i] + outwardNormal(p, i) * d;
    }
    p = out;
}

// Resamples a closed polygon so that roughening has enough points to bite on.
Poly densify(const Poly& p, double step) {
    Poly out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Pt a = p[i], b = p[(i + 1) % p.size()];
        // The count is rounded down, so the pieces are no shorter than step once an edge is split:
        // an edge of 45 with step 14 gives 3 pieces of 15. An edge shorter than step still
        // contributes its start point.
        const int n = std::max(1, static_cast<int>(length(b - a) / step));
        // The end point b is left out because the next edge starts with it; a doubled point would
        // upset the even and odd pattern in roughen.
        for (int k = 0; k < n; ++k) out.push_back(lerp(a, b, static_cast<double>(k) / n));
    }
    return out;
}

// ---------------------------------------------------------------------------------
// What one stage looks like

struct Look {
    double t = 0, m = 1;      // progress and messiness
    double vol = 0;           // how far a tangled stage puffs out
    double jag = 0;           // raggedness of the outline
    int strays = 0;           // locks sticking out
    int tangles = 0;          // knots inside the hair
    double fringeBottom = 0;  // lowest point of the fringe
    double partX = 0;         // where the parting sits on the crown
};

// Makes a single random draw, for the parting, whatever the style. hairSilhouettePath and drawHair
// both call this first with a fresh generator, and so enter layoutFor with the generator in the
// same state.
Look lookFor(const HeadGeom& g, HairStyle style, double t, Rng& rng) {
    Look k;
    k.t = clamp01(t);
    k.m = 1 - k.t;
    // At t = 0.25 and volumeScale 1, m is 0.75, so the hair puffs out by 27 and the outline is
    // ragged by 18. Both reach 0 at t = 1.
    k.vol = 36 * k.m * g.volumeScale;
    // The floor of 0.5 keeps a tangled outline visibly ragged on a head whose volumeScale leaves
    // little room for puffing out.
    k.jag = 24 * k.m * std::max(0.5, g.volumeScale);
    if (style == HairStyle::Curly) {
        k.vol += 10 * g.volumeScale;
        // Replaces the raggedness set above instead of adding to it. Finished curls keep a jag of
        // 5 and a puff of 10 times volumeScale, so this outline never becomes smooth.
        k.jag = 38 * k.m + 5;
    }
    // Rounded to the nearest whole, halves upwards: t = 0.5 gives 15 strays and, from 5.5, 6
    // tangles.
    k.strays = static_cast<int>(std::lround(30 * k.m));
    k.tangles = static_cast<int>(std::lround(11 * k.m));
    // The fringe covers the eyes at first and is lifted by the first strokes.
    const double tidyFringe = g.hairline - 16;
    // The factor 3.2 brings the argument of smooth to 1 at t = 0.3125, so the fringe is up after
    // about the first third. The parting below uses 1.6 and settles later, at t = 0.625.
    k.fringeBottom = lerp(g.face.y - 0.32 * g.faceRy, tidyFringe, smooth(k.t * 3.2));
    // The bun and the curls are parted in the middle; the other styles settle 38 units towards
    // smaller x.
    const double tidyPart = (style == HairStyle::Bun || style == HairStyle::Curly) ? g.face.x : g.face.x - 38;
    k.partX = lerp(g.face.x + rng.signedUnit() * 40, tidyPart, smooth(k.t * 1.6));
    return k;
}

// ---------------------------------------------------------------------------------
// Pieces of the hair mass

Poly crownPiece(const HeadGeom& g, double vol) {
    Poly p;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double s = std::sin(a);
        // The upper and lower halves use different heights, and only the upper one puffs out. They
        // join without a step because s is 0 where they meet.
        const double ry = s > 0 ? g.crownTop + vol : g.crownBottom;
        p.push_back({g.crown.x + (g.crownRx + vol * 0.8) * std::cos(a), g.crown.y + ry * s});
    }
    return p;
}

// Side hair from yTop down to bottom on side -1 (left) or +1 (right).
Poly sidePiece(const HeadGeom& g, int side, double yTop, double bottom, double vol, double outerExtra = 0) {
    const double fx = g.face.x;
    const double chin = g.face.y - g.faceRy;
    const double outerTop = g.outerTop + vol * 0.5 + outerExtra;
    // Puffing counts in full at the bottom and by half at the top, so tangled hair spreads most
    // near its tips.
    const double outerBot = g.outerBottom + vol + outerExtra;
    auto outerAt = [&](double y) {
        // The floor of 1 keeps the division defined when the side hair is gathered up almost to
        // yTop. The square root below makes the edge spread early: a quarter of the way down it
        // has already covered half the extra width.
        const double u = clamp01((yTop - y) / std::max(1.0, yTop - bottom));
        return fx + side * lerp(outerTop, outerBot, std::sqrt(u));
    };
    auto innerAt = [&](double y) {
        // The inner edge keeps innerGap down to 20 above the chin, then moves to innerGapLow over
        // the next 60 units. The blend starts at 0 there, so the edge has no jump.
        const double gap = y > chin + 20 ? g.innerGap : lerp(g.innerGap, g.innerGapLow, clamp01((chin + 20 - y) / 60));
        return fx + side * gap;
    };
    Poly p;
    const int n = 10;
    for (int i = 0; i <= n; ++i) {  // outer edge, top to bottom
        // The long edges stop 6 above the bottom, leaving the last stretch to the tip points that
        // join them.
        const double y = lerp(yTop, bottom + 6, static_cast<double>(i) / n);
        p.push_back({outerAt(y), y});
    }
    // Tips: three rounded ends along the bottom.
    const double xo = outerAt(bottom), xi = innerAt(bottom);
    for (int i = 1; i <= 5; ++i) {
        const double u = i / 6.0;
        // Points 1, 3 and 5 hang 4 below the bottom and points 2 and 4 rise 10 above it, which
        // smoothing turns into the three lobes.
        const double y = (i % 2 == 1) ? bottom - 4 : bottom + 10;
        p.push_back({lerp(xo, xi, u), y});
    }
    for (int i = 0; i <= n; ++i) {  // inner edge, bottom to top
        const double y = lerp(bottom + 6, yTop, static_cast<double>(i) / n);
        p.push_back({innerAt(y), y});
    }
    return p;
}

// Hair hanging forward under the chin into the basin (spa only).
Poly chinPiece(const HeadGeom& g, double bottom) {
    const double fx = g.face.x, chin = g.face.y - g.faceRy;
    const double w = g.outerBottom - 4;
    // The upper edge dips from chin + 40 at the sides to chin - 10 in the middle, so the piece
    // hangs below the chin and leaves the face free. The points run clockwise; layoutFor turns
    // them round with the other pieces.
    Poly p{{fx - w, chin + 40},    {fx - w * 0.55, chin + 8},   {fx, chin - 10},          {fx + w * 0.55, chin + 8},
           {fx + w, chin + 40},    {fx + w + 2, bottom + 30},   {fx + w * 0.6, bottom},   {fx + w * 0.2, bottom + 12},
           {fx - w * 0.2, bottom}, {fx - w * 0.6, bottom + 12}, {fx - w - 2, bottom + 30}};
    return p;
}

// A lock gathered at `top` hanging down to `tip` (ponytail, loose braid tail).
Poly lockPiece(Pt top, Pt tip, double width, double curl) {
    const Pt d = tip - top;
    // The floor avoids a division by zero when top and tip coincide.
    const double len = std::max(1.0, length(d));
    const Pt along = d * (1 / len);
    // This is the direction along the lock turned a quarter counter-clockwise. For a lock hanging
    // straight down it is +x, so a positive curl bends the lock towards larger x.
    const Pt across{-along.y, along.x};
    Poly p;
    const int n = 8;
    for (int i = 0; i <= n; ++i) {  // one side down
        const double u = static_cast<double>(i) / n;
        // The sine starts part of the way up its curve and ends at zero, so the lock begins with
        // about 0.28 of width on each side of its axis, swells, and closes to a point at the tip.
        const double half = width * 0.5 * std::sin(kPi * (0.18 + 0.82 * u)) * (1.05 - 0.75 * u);
        // The bend is zero at both ends and half of curl in the middle, so the gathering point
        // stays where the caller put it.
        const double bend = curl * std::sin(kPi * u) * 0.5;
        p.push_back(top + d * u + across * (half + bend));
    }
    p.push_back(tip + across * curl * 0.6 + along * 6);  // the curled tip
    for (int i = n; i >= 0; --i) {                       // other side up
        const double u = static_cast<double>(i) / n;
        const double half = width * 0.5 * std::sin(kPi * (0.18 + 0.82 * u)) * (1.05 - 0.75 * u);
        const double bend = curl * std::sin(kPi * u) * 0.5;
        // Minus (half - bend) is bend - half, so this edge moves by the same bend as the first one
        // and a curl does not change the thickness of the lock.
        p.push_back(top + d * u - across * (half - bend));
    }
    return p;
}

// ---------------------------------------------------------------------------------
// The layout of one stage: mass pieces plus the features drawn on top of them.

struct Braid {
    Pt a, c, b;      // quadratic path from the scalp (a) to the tip (b)
    double braided;  // 0..1 of the path already plaited, from the top
    double width;
};

// at is the middle of the top coil; paintRinglet hangs the other coils below it. size is the
// half-width of that top coil.
struct Ringlet {
    Pt at;
    double size;
};

// Filled by layoutFor and then only read. The pieces in mass are already dense, counter-clockwise
// and roughened, which the clips, the tangles and the stray locks rely on.
struct Layout {
    std::vector<Poly> mass;
    std::vector<Braid> braids;
    std::vector<Ringlet> ringlets;
    std::vector<Pt> ties;  // hair ties (gathering points)
    // One size for all ties of the stage. paintTie draws nothing below 1, so a tie can be listed
    // before it is big enough to show.
    double tieSize = 0;
    bool headband = false;
    bool fringe = true;
    // paintStrands tests just x against 0, so a real gathering point must not have x = 0.
    Pt gather{0, 0};  // where crown strands lead (0,0 = down to the sides)
};

// Ringlet spots of the curly design, in the order they form.
constexpr std::array<Pt, 18> kRingletSpots{{{-150, 160},
                                            {150, 160},
                                            {-100, 130},
                                            {100, 130},
                                            {-45, 110},
                                            {45, 110},
                                            {-190, 240},
                                            {190, 240},
                                            {-175, 320},
                                            {175, 320},
                                            {-200, 400},
                                            {200, 400},
                                            {-128, 200},
                                            {128, 200},
                                            {0, 100},
                                            {-215, 480},
                                            {215, 480},
                                            {-60, 170}}};

// Starts with two ragged-tip draws for every style, then the switch adds pieces without drawing,
// and the closing loop roughens them in list order. The order in which pieces are added therefore
// decides which random numbers each one gets.
Layout layoutFor(const HeadGeom& g, HairStyle style, const Look& k, Rng& rng) {
    Layout L;
    const double s = smooth(k.t);
    const double longTips = 150;
    // Moves each side's tips up or down by at most 28 at t = 0, shrinking to nothing at t = 1, so
    // tangled hair ends unevenly left and right.
    const double raggedL = rng.range(-1, 1) * 28 * k.m, raggedR = rng.range(-1, 1) * 28 * k.m;
    L.mass.push_back(crownPiece(g, k.vol));
    // Starting 4 above the hairline makes the side pieces overlap the crown, so that the shared
    // fill leaves no gap between them.
    const double yTop = g.hairline + 4;
    switch (style) {
        case HairStyle::LongStraight: {
            const double tips = g.chinCurtain ? 140 : longTips;
            L.mass.push_back(sidePiece(g, -1, yTop, tips + raggedL, k.vol));
            L.mass.push_back(sidePiece(g, +1, yTop, tips + raggedR, k.vol));
            if (g.chinCurtain) L.mass.push_back(chinPiece(g, 140));
            // Tips flick outwards once the hair is nearly done.
            const double flick = 24 * smooth((k.t - 0.55) / 0.45);
            // The flick starts to grow past t = 0.55, and a tiny one is skipped. A head with the
            // chin curtain gets none, because its hair hangs into the basin.
            if (flick > 1 && !g.chinCurtain) {
                for (int side : {-1, 1}) {
                    const double x = g.face.x + side * (g.outerBottom + 4);
                    L.mass.push_back(lockPiece({x - side * 10, tips + 40}, {x + side * flick * 1.4, tips + 10 + flick},
                                               30, side * flick * 0.6));
                }
            }
            L.headband = k.t >= 0.99 && !g.chinCurtain;
            break;
        }
        case HairStyle::Bun: {
            // The side hair is gathered up towards the bun, shorter at every stage.
            const double tips = lerp(longTips, g.face.y - 30, s);
            L.mass.push_back(sidePiece(g, -1, yTop, tips + raggedL, k.vol));
            L.mass.push_back(sidePiece(g, +1, yTop, tips + raggedR, k.vol));
            // This point lies inside the bun that paintUnder draws: the bun's middle is 28 above
            // the crown top with radius 62, so the strand ends, at 10 above, appear to run into
            // it.
            L.gather = {g.face.x, g.crown.y + g.crownTop + 10};
            if (k.t > 0.6) {  // two soft tendrils in front of the ears
                for (int side : {-1, 1}) {
                    const double x = g.face.x + side * (g.faceRx + 10);
                    L.mass.push_back(lockPiece({x, g.face.y + 30}, {x + side * 6, g.face.y - 70 * s}, 16, side * 8));
                }
            }
            break;
        }
        case HairStyle::TwoBraids: {
            // The side hair ends at the split and each plait starts 14 above it, so the two
            // overlap. The plait path runs on from there with its control point at half height,
            // which keeps it nearly straight.
            const double split = g.face.y - 60;  // where the plaits start
            for (int side : {-1, 1}) {
                L.mass.push_back(sidePiece(g, side, yTop, split, k.vol));
                const Pt a{g.face.x + side * 112, split + 14};
                const Pt b{g.face.x + side * 118, 175 + (side < 0 ? raggedL : raggedR) * 0.4};
                const Pt c{g.face.x + side * 122, (a.y + b.y) / 2};
                L.braids.push_back({a, c, b, s, 64});
            }
            break;
        }
        case HairStyle::SidePonytail: {
            const double tips = lerp(longTips, g.face.y - 30, s);
            L.mass.push_back(sidePiece(g, -1, yTop, tips + raggedL, k.vol));
            L.mass.push_back(sidePiece(g, +1, yTop, tips + raggedR, k.vol));
            const Pt top{g.face.x + 122, g.face.y - 20};
            // The ponytail grows from 30 to 320 long while the side hair above is shortened by the
            // same s, so hair seems to move from the sides into the tail.
            const double len = 30 + 290 * s;
            // The first picture gets no tail and no tie, though the gathering point below is set
            // even then and the crown strands already lead to it.
            if (k.t > 0.02) {
                L.mass.push_back(lockPiece(top, {top.x + 18, top.y - len}, 56 + 34 * s, -26 * s));
                L.ties.push_back(top + Pt{0, 6});
                // The tie begins to grow at t = 0.1 and its argument reaches 1 at t = 0.6, for a
                // full size of 16.
                L.tieSize = 16 * smooth((k.t - 0.1) / 0.5);
            }
            L.gather = top;
            break;
        }
        case HairStyle::SideBraid: {
            const double tips = lerp(longTips, g.face.y - 30, s);
            L.mass.push_back(sidePiece(g, -1, yTop, tips + raggedL, k.vol));
            L.mass.push_back(sidePiece(g, +1, yTop, tips + raggedR, k.vol));
            const Pt a{g.face.x - 96, g.face.y - 24};
            const Pt b{g.face.x - 48, 135};
            // The control point lies further out than both ends, so the single braid bows away
            // from the neck before its tip comes back in.
            const Pt c{g.face.x - 150, 300};
            L.braids.push_back({a, c, b, s, 70});
            break;
        }
        case HairStyle::Curly: {
            const double extra = 36;
            L.mass.push_back(sidePiece(g, -1, yTop, 140 + raggedL, k.vol, extra));
            L.mass.push_back(sidePiece(g, +1, yTop, 140 + raggedR, k.vol, extra));
            // With s = 0.5, 9 of the 18 spots are filled. The table lists mirrored spots next to
            // each other, so the curls appear roughly evenly on both sides.
            const int n = static_cast<int>(std::lround(s * kRingletSpots.size()));
            // The table's x is relative to the face but its y is a plain grid height: subtracting
            // face.y cancels the one added with g.face. The first spot lands 150 left of the face
            // middle at height 160.
            for (int i = 0; i < n; ++i)
                L.ringlets.push_back({g.face + Pt{kRingletSpots[i].x, kRingletSpots[i].y - g.face.y}, 17});
            L.headband = k.t >= 0.99;
            break;
        }
    }
    for (Poly& p : L.mass) {
        // The order of these three steps matters: densify gives roughen points to move, and the
        // direction must be settled before roughen asks for outward normals.
        p = densify(p, 14);
        // sidePiece mirrors its points for the right side, which makes that piece clockwise while
        // the left one already runs the other way; without this, overlaps could cancel to holes
        // under the winding rule.
        makeCounterClockwise(p);
        roughen(p, k.jag, rng);
    }
    return L;
}

// ---------------------------------------------------------------------------------
// Painting

void massPath(cairo_t* cr, const std::vector<Poly>& mass) {
    cairo_new_path(cr);
    // All pieces go into one path, so a fill or clip treats them as a single shape. Any path that
    // was current before is dropped.
    for (const Poly& p : mass) smoothClosedPath(cr, p);
}

// The mass with its outline: a wide outline stroke under the union fill hides the inner seams.
void paintMass(cairo_t* cr, const std::vector<Poly>& mass, const HairPalette& pal, double lw) {
    massPath(cr, mass);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Half of the stroke lies inside the shape and is covered by the fill, so doubling the width
    // leaves lw visible: 3.2 is stroked at 6.4.
    cairo_set_line_width(cr, lw * 2);
    setColor(cr, pal.outline);
    cairo_stroke_preserve(cr);
    setColor(cr, pal.fill);
    cairo_fill(cr);
}

double faceHalfWidthAt(const HeadGeom& g, double y) {
    // Solves the ellipse for x: at v = 0.6 the half-width is 0.8 of faceRx. Above the face the
    // answer is 0; y must not lie below the chin, where the root would be taken of a negative
    // number.
    const double v = (y - g.face.y) / g.faceRy;
    return v >= 1 ? 0 : g.faceRx * std::sqrt(1 - v * v);
}

void strand(cairo_t* cr, const Poly& pts, Rgb c, double lw) {
    cairo_new_path(cr);
    smoothOpenPath(cr, pts);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, lw);
    setColor(cr, c);
    cairo_stroke(cr);
}

// Strand lines over the mass: combed ones follow the flow, the others wander and cross.
void paintStrands(cairo_t* cr, const HeadGeom& g, const Layout& L, const Look& k, const HairPalette& pal, Rng& rng) {
    // Expects the caller to have clipped to the hair mass, because messy strands can wander well
    // outside it.
    const Pt part{k.partX, g.crown.y + g.crownTop - 6};
    const double sideY = g.face.y + 10;
    const Poly ends{{g.face.x - g.faceRx - 34, sideY},
                    {g.face.x - g.faceRx + 12, g.hairline + 2},
                    {g.face.x + g.faceRx - 12, g.hairline + 2},
                    {g.face.x + g.faceRx + 34, sideY}};
    auto along = [&](double u) {  // a point along the face-side line of strand ends
        const double seg = u * 3;
        // The cap at 2 matters for u = 1, where seg is 3 and ends[i + 1] would read past the four
        // points. u = 0.5 gives seg 1.5: the middle of the second stretch.
        const int i = std::min(2, static_cast<int>(seg));
        return lerp(ends[i], ends[i + 1], seg - i);
    };
    const int crownStrands = 16;
    for (int i = 0; i < crownStrands; ++i) {
        const double u = (i + 0.5) / crownStrands;
        // Stepping by the golden ratio and keeping the fraction scatters the thresholds, so
        // strands turn neat all over the head and not from one side to the other. Strand 1 starts
        // at about 0.56 and strand 2 at about 0.21.
        const double threshold = std::fmod(i * 0.618034, 1.0) * 0.9;
        // Each strand takes 0.2 of progress from wild to neat after its threshold.
        const double neat = clamp01((k.t - threshold) * 5);
        const double mess = k.jag * 1.8 * (1 - neat) + 3 * k.m;
        // Combed away from the parting, or up towards the gathering point of an updo.
        const bool gathered = L.gather.x != 0;
        const Pt start = gathered ? along(u) : part;
        const Pt end = gathered ? L.gather : along(u);
        const Pt mid = lerp(start, end, 0.5);
        const Pt out = mid - g.crown;
        // Pushes the inner points 28 away from the middle of the crown, so the strand follows the
        // round head and does not cut straight across it.
        const Pt bulge = out * (28 / std::max(1.0, length(out)));
        Poly pts{start, lerp(start, end, 0.33) + bulge, lerp(start, end, 0.66) + bulge * 0.8, end};
        // Starts at 1, so the first point stays put and the strands still spring from the parting.
        // The draws are made even when mess is 0, so combing does not change how many numbers this
        // pass uses.
        for (std::size_t j = 1; j < pts.size(); ++j) pts[j] = pts[j] + Pt{rng.signedUnit(), rng.signedUnit()} * mess;
        strand(cr, pts, withAlpha(pal.strand, 0.85), 2.2);
        if (i % 2 == 0) {
            for (Pt& p : pts) p = p + Pt{5, -3};
            strand(cr, pts, withAlpha(pal.shine, 0.45), 1.6);
        }
    }
    // Side hair strands, straight down from the crown to the tips.
    for (int side : {-1, 1}) {
        for (int j = 0; j < 5; ++j) {
            const double f = (j + 0.7) / 5.6;
            // The right side continues the sequence 5 steps further on, so matching strands left
            // and right are combed at different moments.
            const double threshold = std::fmod((j + (side > 0 ? 5 : 0)) * 0.381966 + 0.2, 1.0) * 0.9;
            const double neat = clamp01((k.t - threshold) * 5);
            const double mess = k.jag * 1.5 * (1 - neat) + 2 * k.m;
            const double x0 = g.face.x + side * lerp(g.innerGap + 6, g.outerTop, f);
            const double x1 = g.face.x + side * lerp(g.innerGapLow + 4, g.outerBottom, f);
            Poly pts;
            for (int q = 0; q <= 4; ++q) {
                const double v = q / 4.0;
                // The strands run to height 120 whatever the style; where the hair is gathered up
                // shorter, the clip cuts them off at its tips.
                const double y = lerp(g.hairline + 10, 120, v);
                pts.push_back(Pt{lerp(x0, x1, v) + std::sin(v * kPi * 2) * 4 * side, y} +
                              Pt{rng.signedUnit(), rng.signedUnit() * 0.5} * mess);
            }
            strand(cr, pts, withAlpha(pal.strand, 0.8), 2.0);
        }
    }
}

void paintFringe(cairo_t* cr, const HeadGeom& g, const Look& k, const HairPalette& pal, Rng& rng) {
    const double top = g.hairline + 24;
    const double half = faceHalfWidthAt(g, g.hairline) + 14;
    const int locks = 6;
    Poly p{{g.face.x + half + 6, top}, {g.face.x - half - 6, top}};
    for (int i = 0; i < locks; ++i) {  // left to right along the bottom
        const double u0 = static_cast<double>(i) / locks, u1 = (i + 0.5) / locks;
        const double x0 = g.face.x - half + 2 * half * u0, x1 = g.face.x - half + 2 * half * u1;
        const double sweep = 26 * k.t * u1;  // a tidy fringe is swept to one side
        const double tip = k.fringeBottom + sweep + rng.signedUnit() * k.jag * 1.1;
        // The points between locks are kept at least 10 above the tip, so a large random tip
        // cannot turn a notch into another lock.
        p.push_back({x0, std::max(tip + 10, k.fringeBottom + 14 + 8 * k.m) + sweep});
        p.push_back({x1 - 4 * k.t, tip});
    }
    p.push_back({g.face.x + half, k.fringeBottom + 30});
    makeCounterClockwise(p);
    cairo_new_path(cr);
    smoothClosedPath(cr, p);
    fillStroke(cr, pal.fill, pal.outline, 3);
    cairo_save(cr);
    cairo_new_path(cr);
    smoothClosedPath(cr, p);
    cairo_clip(cr);
    for (int i = 0; i < locks; ++i) {
        const double x = g.face.x - half + 2 * half * (i + 0.5) / locks;
        strand(cr, {{x - 10, top + 4}, {x - 4, (top + k.fringeBottom) / 2}, {x - 2, k.fringeBottom}},
               withAlpha(pal.strand, 0.8), 2);
    }
    cairo_restore(cr);
}

void paintBraid(cairo_t* cr, const Braid& b, const HairPalette& pal, const Look& k, Rng& rng) {
    // Plaited part: overlapping tilted lobes; the rest of the lock still hangs loose.
    const double total = length(b.b - b.a) * 1.05;
    // The straight distance plus 5 percent stands in for the length of the curved path, with one
    // lobe per 30 units and at least one.
    const int lobes = std::max(1, static_cast<int>(total / 30));
    // With 8 lobes and braided = 0.5, lobes 0 to 3 are plaited and the lower half hangs loose.
    const int plaited = static_cast<int>(std::lround(b.braided * lobes));
    if (plaited < lobes) {
        const double u0 = static_cast<double>(plaited) / lobes;
        // The loose part starts a little above the last plait, by 0.04 of the path. It is painted
        // first, so the lobes cover the join.
        const Pt from = quadPoint(b.a, b.c, b.b, std::max(0.0, u0 - 0.04));
        Poly loose = densify(lockPiece(from, b.b + Pt{0, -10}, b.width * 1.15, 12 * k.m), 14);
        makeCounterClockwise(loose);
        roughen(loose, k.jag * 0.8, rng);
        paintMass(cr, {loose}, pal, 3);
        cairo_save(cr);
        massPath(cr, {loose});
        cairo_clip(cr);
        for (int j = -2; j <= 2; ++j) {
            const Pt d{j * b.width * 0.16, 0};
            strand(cr, {from + d, lerp(from, b.b, 0.5) + d + Pt{rng.signedUnit() * k.jag, 0}, b.b + d * 0.5},
                   withAlpha(pal.strand, 0.8), 2);
        }
        cairo_restore(cr);
    }
    for (int i = plaited - 1; i >= 0; --i) {  // bottom lobes first, so upper ones overlap them
        const double u = (i + 0.5) / lobes;
        const Pt p = quadPoint(b.a, b.c, b.b, u);
        // The direction is measured between two path points just before and after u, held within 0
        // and 1 so that neither leaves the path at its ends.
        const Pt tangent =
            quadPoint(b.a, b.c, b.b, std::min(1.0, u + 0.01)) - quadPoint(b.a, b.c, b.b, std::max(0.0, u - 0.01));
        // For a path going straight down, atan2 gives minus a quarter turn and this sum is 0, so a
        // lobe's long axis lies across the plait. The alternating tilt of 0.42 radians then makes
        // the lobes interlock.
        const double angle = std::atan2(tangent.y, tangent.x) + kPi / 2;
        const double tilt = (i % 2 == 0 ? 1 : -1) * 0.42;
        cairo_save(cr);
        cairo_translate(cr, p.x + std::cos(angle + kPi / 2) * (i % 2 == 0 ? 5 : -5), p.y);
        cairo_rotate(cr, angle + tilt);
        ellipsePath(cr, 0, 0, b.width * 0.42, 22);
        fillStroke(cr, pal.fill, pal.outline, 3);
        cairo_new_path(cr);
        cairo_move_to(cr, -b.width * 0.28, 2);
        cairo_curve_to(cr, -b.width * 0.1, -8, b.width * 0.1, -8, b.width * 0.28, 2);
        cairo_set_line_width(cr, 2);
        setColor(cr, withAlpha(pal.strand, 0.9));
        cairo_stroke(cr);
        ellipsePath(cr, -b.width * 0.12, 8, b.width * 0.14, 5);
        setColor(cr, withAlpha(pal.shine, 0.6));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Rounding can reach this slightly before progress is complete: with 8 lobes, from braided =
    // 0.9375.
    if (plaited == lobes) {  // finished: a tie and a little tuft
        const Pt end = quadPoint(b.a, b.c, b.b, 1.0);
        for (int j = -3; j <= 3; ++j) {
            cairo_new_path(cr);
            cairo_move_to(cr, end.x, end.y + 6);
            cairo_curve_to(cr, end.x + j * 4, end.y - 10, end.x + j * 7, end.y - 20, end.x + j * 8, end.y - 30);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            // Each hair of the tuft is stroked 9 wide in the outline colour and then 5 wide in the
            // fill colour, which leaves an edge of 2 on both sides.
            cairo_set_line_width(cr, 9);
            setColor(cr, pal.outline);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 5);
            setColor(cr, pal.fill);
            cairo_stroke(cr);
        }
        ellipsePath(cr, end.x, end.y + 8, 14, 8);
        fillStroke(cr, ink::rose, ink::outline, 2.5);
    }
}

void paintRinglet(cairo_t* cr, const Ringlet& r, const HairPalette& pal) {
    // Paints the lowest coil first so that higher ones overlap it. With size 17 the lowest sits
    // 27.2 below the top one and is 12.9 in half-width instead of 17.
    for (int i = 2; i >= 0; --i) {
        const double y = r.at.y - i * r.size * 0.8;
        const double x = r.at.x + (i % 2 == 0 ? -2 : 2);
        ellipsePath(cr, x, y, r.size * (1 - i * 0.12), r.size * 0.62);
        fillStroke(cr, pal.fill, pal.outline, 2.6);
        cairo_new_path(cr);
        cairo_arc(cr, x, y, r.size * 0.45, 0.3, kPi * 1.6);
        cairo_set_line_width(cr, 2);
        setColor(cr, withAlpha(pal.strand, 0.9));
        cairo_stroke(cr);
    }
}

void paintTie(cairo_t* cr, Pt at, double size) {
    if (size < 1) return;
    // A little bow.
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, at.x, at.y);
        cairo_curve_to(cr, at.x + side * size * 1.4, at.y + size * 1.1, at.x + side * size * 1.6, at.y - size * 1.0,
                       at.x, at.y);
        fillStroke(cr, ink::pink, ink::outline, 2.5);
    }
    circlePath(cr, at.x, at.y, size * 0.38);
    fillStroke(cr, ink::rose, ink::outline, 2.5);
}

void paintHeadband(cairo_t* cr, const HeadGeom& g) {
    cairo_new_path(cr);
    const double rx = g.crownRx - 22, ry = g.crownTop - 40;
    cairo_save(cr);
    cairo_translate(cr, g.crown.x, g.crown.y + 6);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, kPi * 0.12, kPi * 0.88);
    // The scale turns the unit circle into the band's ellipse and is undone before stroking;
    // otherwise the line would be stretched along with it.
    cairo_restore(cr);
    strokeOutlined(cr, ink::pink, 14, ink::outline, 2.5);
    for (int i = 0; i < 5; ++i) {
        // Spreads the five sparkles from 45 to 135 degrees, across the top of the band.
        const double a = kPi * (0.25 + 0.125 * i);
        sparkle(cr, g.crown.x + rx * std::cos(a), g.crown.y + 6 + ry * std::sin(a), 7, ink::white);
    }
}

void paintStraysAndTangles(cairo_t* cr, const Layout& L, const Look& k, const HairPalette& pal, Rng& rng) {
    // Without a piece to pick from, the modulo below would divide by zero.
    if (L.mass.empty()) return;
    cairo_save(cr);
    massPath(cr, L.mass);
    cairo_clip(cr);
    for (int i = 0; i < k.tangles; ++i) {
        const Poly& piece = L.mass[rng.next() % L.mass.size()];
        const std::size_t v = rng.next() % piece.size();
        // Starts from an outline point and goes 18 to 40 inwards, so the knot sits in the hair;
        // the clip cuts what still reaches over the edge.
        const Pt c = piece[v] - outwardNormal(piece, v) * rng.range(18, 40);
        const double r = rng.range(5, 10);
        cairo_new_path(cr);
        for (int q = 0; q <= 40; ++q) {
            // Forty steps of a tenth of a half turn make two full turns, while the radius grows
            // from 0.4 r to r and the middle drifts 12 to the side, giving a scribble and not a
            // closed ring.
            const double a = q * kPi / 10;
            const double rr = r * (0.4 + 0.6 * q / 40.0);
            const Pt p = c + Pt{std::cos(a) * rr + q * 0.3, std::sin(a) * rr};
            if (q == 0)
                cairo_move_to(cr, p.x, p.y);
            else
                cairo_line_to(cr, p.x, p.y);
        }
        cairo_set_line_width(cr, 2);
        setColor(cr, pal.outline);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // Drawn after the clip is lifted, since a stray lock has to stick out beyond the mass.
    for (int i = 0; i < k.strays; ++i) {
        const Poly& piece = L.mass[rng.next() % L.mass.size()];
        const std::size_t v = rng.next() % piece.size();
        const Pt n = outwardNormal(piece, v);
        const double turn = rng.range(-0.7, 0.7);
        // Rotates the outward normal by up to 0.7 radians, about 40 degrees, either way.
        const Pt dir{n.x * std::cos(turn) - n.y * std::sin(turn), n.x * std::sin(turn) + n.y * std::cos(turn)};
        const Pt side{-dir.y, dir.x};
        const double len = rng.range(18, 46) * (0.6 + 0.6 * k.m);
        const double hook = rng.signedUnit();
        // The root lies 6 inside the outline, so the lock looks attached even where smoothing has
        // pulled the edge in.
        const Pt p0 = piece[v] - n * 6;
        Poly pts{p0, p0 + dir * (len * 0.45) + side * (len * 0.3 * hook), p0 + dir * len + side * (len * 0.05 * hook),
                 p0 + dir * (len * 1.08) - side * (len * 0.2 * hook)};
        cairo_new_path(cr);
        smoothOpenPath(cr, pts);
        strokeOutlined(cr, pal.fill, 2.4, pal.outline, 1.4);
    }
}

void paintShine(cairo_t* cr, const HeadGeom& g, const Layout& L, const Look& k, const HairPalette& pal) {
    // The power holds the shine back in early stages: t = 0.5 gives about 0.21 of opacity and t =
    // 1 gives 0.6. Below about t = 0.1 nothing is drawn.
    const double a = 0.6 * std::pow(k.t, 1.5);
    if (a < 0.02) return;
    cairo_save(cr);
    massPath(cr, L.mass);
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, g.crown.x, g.crown.y);
    cairo_scale(cr, g.crownRx - 30, g.crownTop - 34);
    cairo_arc(cr, 0, 0, 1, kPi * 0.58, kPi * 0.86);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 12);
    setColor(cr, withAlpha(pal.shine, a));
    cairo_stroke(cr);
    cairo_restore(cr);
    if (k.t > 0.97) {
        sparkle(cr, g.crown.x - g.crownRx * 0.55, g.crown.y + g.crownTop * 0.72, 13, withAlpha(ink::white, 0.95));
        sparkle(cr, g.crown.x + g.crownRx * 0.62, g.crown.y + g.crownTop * 0.35, 9, withAlpha(ink::white, 0.9));
    }
}

// Things that sit behind the front hair: design 2's bun, design 5's long back hair.
void paintUnder(cairo_t* cr, const HeadGeom& g, HairStyle style, const HairPalette& pal) {
    if (style == HairStyle::Bun) {
        const Pt c{g.face.x, g.crown.y + g.crownTop + 28};
        circlePath(cr, c.x, c.y, 62);
        fillStroke(cr, pal.fill, pal.outline, 3.5);
        cairo_new_path(cr);
        // Sixty steps make two and a half turns while the radius falls from 52 to about 4.7.
        for (int q = 0; q <= 60; ++q) {  // the twist of the bun
            const double a = q * kPi / 12;
            const double r = 52 * (1 - q / 66.0);
            const Pt p = c + Pt{std::cos(a) * r, std::sin(a) * r * 0.85};
            if (q == 0)
                cairo_move_to(cr, p.x, p.y);
            else
                cairo_line_to(cr, p.x, p.y);
        }
        cairo_set_line_width(cr, 2.4);
        setColor(cr, withAlpha(pal.strand, 0.9));
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, 48, kPi * 0.55, kPi * 0.85);
        cairo_set_line_width(cr, 8);
        setColor(cr, withAlpha(pal.shine, 0.6));
        cairo_stroke(cr);
        ellipsePath(cr, c.x, c.y - 56, 46, 12);  // scrunchie
        fillStroke(cr, ink::rose, ink::outline, 3);
        return;
    }
    // Long hair falling behind the shoulders, a shade darker than the front hair.
    const HairPalette back{pal.shade, tone(pal.shade, 0.9), tone(pal.strand, 0.9), pal.outline, pal.fill};
    // Fixed puff values and no roughening: this layer uses neither progress nor random numbers, so
    // it looks the same behind each stage.
    std::vector<Poly> mass{crownPiece(g, 10), sidePiece(g, -1, g.hairline, 130, 14, 18),
                           sidePiece(g, +1, g.hairline, 130, 14, 18)};
    for (Poly& p : mass) {
        p = densify(p, 14);
        makeCounterClockwise(p);
    }
    paintMass(cr, mass, back, 3);
    cairo_save(cr);
    massPath(cr, mass);
    cairo_clip(cr);
    for (int side : {-1, 1}) {
        for (int j = 0; j < 6; ++j) {
            const double x = g.face.x + side * (g.innerGap + 12 + j * 14);
            strand(cr, {{x, g.hairline}, {x + side * 6, 400}, {x + side * 10, 250}, {x + side * 8, 130}},
                   withAlpha(back.strand, 0.8), 2);
        }
    }
    cairo_restore(cr);
    // There is no group here, so the cut erases whatever the target already holds inside the
    // opening. This layer therefore has to be painted before the face.
    cutFaceOpening(cr, g);
}

}  // namespace

void cutFaceOpening(cairo_t* cr, const HeadGeom& g) {
    cairo_save(cr);
    cairo_new_path(cr);
    // The rectangle ends at the hairline, so the part of the face ellipse above it is not cut and
    // the hair stays closed over the forehead.
    cairo_rectangle(cr, g.face.x - g.faceRx - 4, g.face.y - g.faceRy - 4, 2 * g.faceRx + 8,
                    g.hairline - (g.face.y - g.faceRy - 4));
    cairo_clip(cr);
    ellipsePath(cr, g.face.x, g.face.y, g.faceRx - 1, g.faceRy - 1);
    // This operator removes the target where the source is opaque, so the colour set next has no
    // effect, only its alpha. The restore at the end brings the normal operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    setColor(cr, grey(0, 1));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Leaves the outline as the current path and paints nothing. It repeats the first steps of
// drawHair in the same order, so equal arguments give exactly the outline that drawHair fills; a
// draw added to one must be added to the other.
void hairSilhouettePath(cairo_t* cr, const HeadGeom& g, HairStyle style, double t, std::uint64_t seed) {
    Rng rng(seed);
    const Look k = lookFor(g, style, t, rng);
    const Layout L = layoutFor(g, style, k, rng);
    massPath(cr, L.mass);
}

void drawHair(cairo_t* cr, const HeadGeom& g, HairStyle style, double t, std::uint64_t seed, const HairPalette& pal,
              HairLayer layer) {
    // The back layer ignores t and seed, which is why callers simply pass 1 and 0 for it.
    if (layer == HairLayer::Under) {
        paintUnder(cr, g, style, pal);
        return;
    }
    Rng rng(seed);
    const Look k = lookFor(g, style, t, rng);
    const Layout L = layoutFor(g, style, k, rng);

    // Everything is painted into a group so that the face opening can be cut out of it.
    cairo_push_group(cr);
    paintMass(cr, L.mass, pal, 3.2);
    cairo_save(cr);
    massPath(cr, L.mass);
    cairo_clip(cr);
    {
        // The shade runs from clear at the crown top to 0.75 opaque at height 120 and is painted
        // through the clip, so just the hair gets darker towards its tips.
        cairo_pattern_t* shade = cairo_pattern_create_linear(0, g.crown.y + g.crownTop, 0, 120);
        cairo_pattern_add_color_stop_rgba(shade, 0, pal.shade.r, pal.shade.g, pal.shade.b, 0);
        cairo_pattern_add_color_stop_rgba(shade, 1, pal.shade.r, pal.shade.g, pal.shade.b, 0.75);
        cairo_set_source(cr, shade);
        cairo_paint(cr);
        cairo_pattern_destroy(shade);
    }
    // Comes before the face is cut out, so strand lines that stray across the face disappear with
    // the opening.
    paintStrands(cr, g, L, k, pal, rng);
    cairo_restore(cr);

    cutFaceOpening(cr, g);
    // The edge of the opening gets an outline where it borders hair.
    cairo_save(cr);
    massPath(cr, L.mass);
    cairo_clip(cr);
    // A second clip narrows the first, so the ellipse stroke below shows just where hair and the
    // area under the hairline meet.
    cairo_rectangle(cr, g.face.x - g.faceRx - 6, g.face.y - g.faceRy - 6, 2 * g.faceRx + 12,
                    g.hairline - (g.face.y - g.faceRy - 6));
    cairo_clip(cr);
    ellipsePath(cr, g.face.x, g.face.y, g.faceRx, g.faceRy);
    cairo_set_line_width(cr, 3.2);
    setColor(cr, pal.outline);
    cairo_stroke(cr);
    cairo_restore(cr);

    // The fringe has to come after the cut, because it hangs over the face. It and the passes
    // below that take rng share its sequence, so changing their order changes the picture.
    if (L.fringe) paintFringe(cr, g, k, pal, rng);
    for (const Braid& b : L.braids) paintBraid(cr, b, pal, k, rng);
    for (const Ringlet& r : L.ringlets) paintRinglet(cr, r, pal);
    paintStraysAndTangles(cr, L, k, pal, rng);
    paintShine(cr, g, L, k, pal);
    for (const Pt& p : L.ties) paintTie(cr, p, L.tieSize);
    if (L.headband) paintHeadband(cr, g);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// ---------------------------------------------------------------------------------
// Faces and the design character

void drawFace(cairo_t* cr, Pt c, double rx, double ry, bool eyesClosed) {
    // Grid space is y up: "above" is +y and arcs turn counter-clockwise.
    ellipsePath(cr, c.x, c.y, rx, ry);
    {
        // The bright centre is moved up and to the left of the face middle, so the light seems to
        // fall from that side.
        cairo_pattern_t* p = cairo_pattern_create_radial(c.x - rx * 0.3, c.y + ry * 0.35, rx * 0.1, c.x, c.y, rx * 1.1);
        cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.92, 0.84);
        cairo_pattern_add_color_stop_rgb(p, 0.7, ink::skin.r, ink::skin.g, ink::skin.b);
        cairo_pattern_add_color_stop_rgb(p, 1, ink::skinShade.r, ink::skinShade.g, ink::skinShade.b);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    cairo_set_line_width(cr, 3);
    setColor(cr, ink::outline);
    cairo_stroke(cr);

    for (int side : {-1, 1}) {
        const Pt e{c.x + side * rx * 0.4, c.y + ry * 0.08};
        if (eyesClosed) {  // happy closed eyes
            cairo_new_path(cr);
            // With y up, angles between one and two half turns lie below the centre, so this is
            // the lower arc of the circle. The nose uses the same trick, and the brow takes the
            // upper arc.
            cairo_arc(cr, e.x, e.y + ry * 0.05, rx * 0.17, kPi * 1.1, kPi * 1.9);
            cairo_set_line_width(cr, 4);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, ink::outline);
            cairo_stroke(cr);
        } else {
            ellipsePath(cr, e.x, e.y, rx * 0.2, ry * 0.21);
            fillStroke(cr, ink::white, ink::outline, 2.5);
            circlePath(cr, e.x + side * rx * 0.02, e.y - ry * 0.03, rx * 0.14);
            {
                cairo_pattern_t* p = cairo_pattern_create_linear(0, e.y + ry * 0.12, 0, e.y - ry * 0.16);
                cairo_pattern_add_color_stop_rgb(p, 0, 0.30, 0.22, 0.55);
                cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.45, 0.90);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
            }
            circlePath(cr, e.x + side * rx * 0.02, e.y - ry * 0.03, rx * 0.07);
            setColor(cr, rgb(30, 20, 40));
            cairo_fill(cr);
            circlePath(cr, e.x - rx * 0.05, e.y + ry * 0.05, rx * 0.045);
            setColor(cr, ink::white);
            cairo_fill(cr);
            for (int l = 0; l < 3; ++l) {  // lashes on the outer corner
                // The right eye's lashes stand at 27, 50.4 and 73.8 degrees; the left eye's are
                // the mirror image, counted back from 153.
                const double a = kPi * (side > 0 ? 0.15 + l * 0.13 : 0.85 - l * 0.13);
                cairo_new_path(cr);
                cairo_move_to(cr, e.x + std::cos(a) * rx * 0.2, e.y + std::sin(a) * ry * 0.21);
                cairo_line_to(cr, e.x + std::cos(a) * rx * 0.3, e.y + std::sin(a) * ry * 0.3);
                cairo_set_line_width(cr, 2.5);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                setColor(cr, ink::outline);
                cairo_stroke(cr);
            }
        }
        // Brow.
        cairo_new_path(cr);
        cairo_arc(cr, e.x, e.y + ry * 0.12, rx * 0.22, kPi * 0.25, kPi * 0.75);
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, tone(ink::outline, 1.2));
        cairo_stroke(cr);
        // Cheek.
        ellipsePath(cr, c.x + side * rx * 0.58, c.y - ry * 0.26, rx * 0.15, ry * 0.08);
        setColor(cr, withAlpha(ink::cheek, 0.45));
        cairo_fill(cr);
    }
    // Nose.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y - ry * 0.1, rx * 0.07, kPi * 1.15, kPi * 1.85);
    cairo_set_line_width(cr, 2.5);
    setColor(cr, ink::skinShade);
    cairo_stroke(cr);
    // Open smile with a tongue.
    const Pt m{c.x, c.y - ry * 0.36};
    cairo_new_path(cr);
    cairo_move_to(cr, m.x - rx * 0.26, m.y);
    // The first curve sags deeply to form the lower lip and the second returns just below the
    // corners, so the closed shape between them is the open mouth.
    cairo_curve_to(cr, m.x - rx * 0.2, m.y - ry * 0.22, m.x + rx * 0.2, m.y - ry * 0.22, m.x + rx * 0.26, m.y);
    cairo_curve_to(cr, m.x + rx * 0.1, m.y - ry * 0.03, m.x - rx * 0.1, m.y - ry * 0.03, m.x - rx * 0.26, m.y);
    cairo_close_path(cr);
    fillStroke(cr, rgb(200, 60, 90), ink::outline, 2.5);
    ellipsePath(cr, m.x, m.y - ry * 0.12, rx * 0.1, ry * 0.04);
    setColor(cr, rgb(255, 140, 160));
    cairo_fill(cr);
}

void drawDesignBody(cairo_t* cr) {
    const HeadGeom& g = kDesignHead;
    const double fx = g.face.x;
    // Salon cape over the shoulders.
    cairo_new_path(cr);
    cairo_move_to(cr, fx - 48, 372);
    cairo_curve_to(cr, fx - 150, 350, fx - 240, 320, fx - 250, 200);
    cairo_line_to(cr, fx - 262, 0);
    cairo_line_to(cr, fx + 262, 0);
    cairo_line_to(cr, fx + 250, 200);
    cairo_curve_to(cr, fx + 240, 320, fx + 150, 350, fx + 48, 372);
    cairo_close_path(cr);
    // The outline stroke that follows uses the same path, so this fill has to leave it in place.
    fillVertical(cr, 372, 0, rgb(200, 175, 245), rgb(150, 110, 220), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // The fixed seed puts the dots in the same places in every picture, so the cape does not
    // flicker between stages.
    Rng dots(7);
    for (int i = 0; i < 26; ++i) {  // polka dots on the cape
        const double x = fx + dots.range(-230, 230), y = dots.range(20, 320);
        // Drops dots near the slanting edge, which allows 205 to either side at height 20 and 250
        // at 320, and above 300 anything further out than 160, where the shoulders curve in. A
        // dropped dot is not replaced, so fewer than 26 may appear.
        if (std::abs(x - fx) > 250 - (320 - y) * 0.15 || (y > 300 && std::abs(x - fx) > 160)) continue;
        circlePath(cr, x, y, dots.range(6, 10));
        setColor(cr, withAlpha(ink::white, 0.55));
        cairo_fill(cr);
    }
    // Neck and collar.
    roundRectPath(cr, fx - 34, 340, 68, 100, 20);
    fillStroke(cr, ink::skinShade, ink::outline, 3);
    ellipsePath(cr, fx, 362, 66, 20);
    fillStroke(cr, ink::white, ink::outline, 3);
    // Ears.
    for (int side : {-1, 1}) {
        ellipsePath(cr, fx + side * (g.faceRx - 2), g.face.y - 4, 15, 22);
        fillStroke(cr, ink::skin, ink::outline, 3);
    }
    // Comes last, so the face covers the top of the neck and the inner halves of the ears.
    drawFace(cr, g.face, g.faceRx, g.faceRy, false);
}

void drawPortrait(cairo_t* cr, int design, double x, double y, double w, double h) {
    // The part of the grid around the head and the hair.
    const double gx0 = 140, gx1 = 630, gy0 = 60, gy1 = 830;
    // The smaller ratio fits the whole 490 by 770 area into the box undistorted. A box of 245 by
    // 770 gives 0.5, and the line below then centres the result with 192.5 free above and beneath.
    const double scale = std::min(w / (gx1 - gx0), h / (gy1 - gy0));
    cairo_save(cr);
    cairo_translate(cr, x + (w - (gx1 - gx0) * scale) / 2, y + (h - (gy1 - gy0) * scale) / 2);
    cairo_scale(cr, scale, scale);
    enterGridSpace(cr, gx0, gy1);
    const HairDesignRow& d = hairDesign(design);
    // The back hair goes under the body, while the bun further down goes over the body but under
    // the front hair, which is why the two cases are separate.
    if (d.style == HairStyle::SideBraid) drawHair(cr, kDesignHead, d.style, 1, 0, kBlondHair, HairLayer::Under);
    drawDesignBody(cr);
    if (d.style == HairStyle::Bun) drawHair(cr, kDesignHead, d.style, 1, 0, kBlondHair, HairLayer::Under);
    // The seed depends just on the design, so a portrait is the same each time: design 3 uses
    // 3999.
    drawHair(cr, kDesignHead, d.style, 1, static_cast<std::uint64_t>(design) * 1000 + 999, kBlondHair);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------
// Picture routines

void drawDesignCharacter(cairo_t* cr, const PictureRow& row) {
    // Placed at grid (384, 404) by every design scene.
    enterSpriteSpace(cr, 384, 404, row.w, row.h);
    drawDesignBody(cr);
}

void drawHairStage(cairo_t* cr, const PictureRow& row) {
    const HairDesignRow& d = hairDesign(row.a);
    // The first stage gives 0 and the last gives 1; with stages 1 to 5, stage 3 gives 0.5. The two
    // ends must differ, or the division has no meaningful result.
    const double t = static_cast<double>(row.b - d.firstStage) / (d.lastStage - d.firstStage);
    enterSpriteSpace(cr, d.cx, d.cy, row.w, row.h);
    // Each stage of each design has its own seed, a = 2 and b = 3 giving 2003, so its tangles
    // differ from the neighbouring stages but come out the same on every run.
    drawHair(cr, kDesignHead, d.style, t, static_cast<std::uint64_t>(row.a) * 1000 + row.b, kGreyHair);
}

void drawHairUnder(cairo_t* cr, const PictureRow& row) {
    const HairDesignRow& d = hairDesign(row.a);
    // The back picture has its own centre in the design's row, separate from the one for the
    // stages, so the two can differ in size and still line up on the grid.
    enterSpriteSpace(cr, d.underCx, d.underCy, row.w, row.h);
    drawHair(cr, kDesignHead, d.style, 1, 0, kGreyHair, HairLayer::Under);
}

}  // namespace gen
