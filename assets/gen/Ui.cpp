// Backgrounds, buttons, panels, guides and small pieces of the menus and design scenes.
// Everything here is drawn in pixel space (y down) of the picture.
#include <array>
#include <string>

#include "Hair.h"
#include "Pictures.h"

namespace gen {
namespace {

// Paints the backgrounds, buttons, icons, cards, panels, accessories, combing guides and particle
// textures of a hair salon game with Cairo. A public draw function gets a context and a
// PictureRow, takes the picture size from the row and, where one function serves several pictures,
// picks the variant from the row's a or b. Helpers in the unnamed namespaces build shapes, icons
// and text that the public functions combine. Painting runs from back to front, so the order of
// calls decides what covers what. The Cairo context is the shared state: path, line width, cap,
// join, dash and fill rule last beyond the call that sets them. Scattered details come from
// generators with fixed seeds, so their positions repeat from run to run.
constexpr std::array<Rgb, 7> kButtonColours{ink::pink,  ink::purple, ink::teal, ink::orange,
                                            ink::green, ink::red,    ink::sky};

// Ring of soft sparkles and dots scattered over a background.
void scatterSparkles(cairo_t* cr, double w, double h, int count, std::uint64_t seed, double alpha) {
    // The seed fixes the whole scatter. Three numbers are drawn per item in the order x, y, r, for
    // dots as well as sparkles, so one draw more or less would move the items that follow.
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(5, 14);
        // Items 0, 3, 6 and so on become dots, the rest sparkles: a count of 60 gives 20 dots and
        // 40 sparkles.
        if (i % 3 == 0) {
            // A dot is drawn at less than half the size of a sparkle and a bit fainter, as a full
            // disc looks heavier than a thin star: r = 14 gives a dot of radius 6.3.
            circlePath(cr, x, y, r * 0.45);
            setColor(cr, withAlpha(ink::white, alpha * 0.7));
            cairo_fill(cr);
        } else {
            sparkle(cr, x, y, r, withAlpha(ink::white, alpha));
        }
    }
}

// Covers the picture from the top left corner with a gradient that reaches its end colours exactly
// at y = 0 and y = h. Callers run it first, because it paints over whatever is there.
void paintVertical(cairo_t* cr, double w, double h, Rgb top, Rgb bottom) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillVertical(cr, 0, h, top, bottom);
}

// Builds a bubble from three layers of white: a faint body, a stronger rim and a small highlight
// at the upper left. The alpha argument scales them together: 0.8 gives 0.2 for the body, 0.64 for
// the rim and 0.8 for the highlight.
void bubble(cairo_t* cr, double x, double y, double r, double alpha) {
    circlePath(cr, x, y, r);
    setColor(cr, withAlpha(ink::white, alpha * 0.25));
    // Keeps the circle as the current path, so that the rim can be stroked along the same edge.
    cairo_fill_preserve(cr);
    // The rim grows with the bubble but stays at least 1.5 px wide, so small bubbles keep a
    // visible edge: r = 16 would give 1.28 and gets 1.5, r = 26 gets 2.08.
    cairo_set_line_width(cr, std::max(1.5, r * 0.08));
    setColor(cr, withAlpha(ink::white, alpha * 0.8));
    cairo_stroke(cr);
    ellipsePath(cr, x - r * 0.35, y - r * 0.4, r * 0.25, r * 0.15);
    setColor(cr, withAlpha(ink::white, alpha));
    cairo_fill(cr);
}

// Big bubbly word with a white rim and a dark outline.
void bubblyWord(cairo_t* cr, std::string_view text, double cx, double cy, double size, Rgb top, Rgb bottom) {
    // The face is looked up by name on the machine that runs this. Without DejaVu Sans another
    // font is substituted, and the letters and their measured size change.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    // A string_view need not end in a zero byte, but the Cairo text calls need a C string, hence
    // the copy.
    const std::string s(text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_new_path(cr);
    // Centres the inked box of the word rather than its advance width. The bearings are the offset
    // from the pen position to that box, so they are subtracted: with cx = 360, width 400 and
    // x_bearing 10 the pen starts at 150, and the ink runs from 160 to 560.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr, s.c_str());
    // Round joins keep the wide strokes below from growing long spikes at sharp letter corners.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Widest stroke first, narrower ones on top. A stroke lies half outside the letter edge: at
    // size 118 the dark one reaches about 13 px out and the white one about 7 px, which leaves a
    // dark rim of about 6 px around the white. In another order the wide stroke would hide the
    // narrow one.
    cairo_set_line_width(cr, size * 0.22);
    setColor(cr, ink::outline);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, size * 0.12);
    setColor(cr, ink::white);
    cairo_stroke_preserve(cr);
    // The fill comes last, because it has to cover the inner halves of both strokes. The gradient
    // spans the height of the ink, so both colours are reached within the letters.
    fillVertical(cr, cy - ext.height / 2, cy + ext.height / 2, top, bottom, false);
}

// ---------------------------------------------------------------------------------
// Icons, drawn white with an outline inside a box of half-size s around (cx, cy).

void finishIcon(cairo_t* cr, double s) { fillStroke(cr, ink::white, ink::outline, std::max(2.0, s * 0.1)); }

// Draws a block arrow that points left for dir = 1 and right for dir = -1. The factor d multiplies
// the x offsets alone, so the shape is mirrored about cx: with cx = 50 and s = 40 the tip lies at
// x = 18 or at x = 82.
void arrowShape(cairo_t* cr, double cx, double cy, double s, int dir) {
    const double d = dir;
    Poly p{{cx - 0.8 * s * d, cy},
           {cx - 0.05 * s * d, cy - 0.72 * s},
           {cx - 0.05 * s * d, cy - 0.3 * s},
           {cx + 0.75 * s * d, cy - 0.3 * s},
           {cx + 0.75 * s * d, cy + 0.3 * s},
           {cx - 0.05 * s * d, cy + 0.3 * s},
           {cx - 0.05 * s * d, cy + 0.72 * s}};
    cairo_new_path(cr);
    polyPath(cr, p);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    finishIcon(cr, s);
}

// Draws an open ring of 261 degrees and puts an arrowhead on its end. With y pointing down,
// growing angles turn clockwise on screen, which decides the signs below.
void rotateShape(cairo_t* cr, double cx, double cy, double s, bool clockwise) {
    const double r = 0.62 * s;
    // The two starts are mirror images about the vertical axis. Clockwise runs from 198 to 459
    // degrees, counterclockwise from -18 to -279, so both end near the bottom of the ring with the
    // gap beside the arrowhead.
    const double a0 = clockwise ? kPi * 1.1 : -kPi * 0.1;
    const double sweep = kPi * 1.45;
    const double a1 = clockwise ? a0 + sweep : a0 - sweep;
    cairo_new_path(cr);
    // The direction needs its own call. cairo_arc raises the end angle until it is past the start,
    // so for the counterclockwise case it would turn -279 into 81 degrees and draw the 99 degree
    // gap instead of the ring.
    if (clockwise)
        cairo_arc(cr, cx, cy, r, a0, a1);
    else
        cairo_arc_negative(cr, cx, cy, r, a0, a1);
    strokeOutlined(cr, ink::white, 0.26 * s, ink::outline, std::max(2.0, s * 0.1));
    // Arrowhead along the direction of turning.
    const Pt end{cx + r * std::cos(a1), cy + r * std::sin(a1)};
    // Unit vector from the centre to the end of the arc. Turned by 90 degrees it gives the
    // direction of travel, and the sign of that turn depends on the direction of rotation.
    const Pt radial{std::cos(a1), std::sin(a1)};
    const Pt dir = clockwise ? Pt{-radial.y, radial.x} : Pt{radial.y, -radial.x};
    cairo_new_path(cr);
    // The base of the arrowhead lies across the band and is 0.68 s wide against the band's 0.26 s,
    // so it sticks out on both sides; the tip lies 0.42 s ahead along the tangent.
    polyPath(cr, {end + radial * (0.34 * s), end + dir * (0.42 * s), end - radial * (0.34 * s)});
    finishIcon(cr, s);
}

// Draws the left and the right half with the same code, mirrored by side, and then the knot. It
// uses its own pinks instead of the white of the other icons, and it serves both the Bow icon and
// the first hair accessory.
void bowShape(cairo_t* cr, double cx, double cy, double s) {
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx, cy);
        // A single curve that starts and ends at the knot and so makes a closed teardrop. A curve
        // does not touch its control points: the loop reaches about 0.88 s sideways although they
        // lie at 1.1 s and 1.25 s.
        cairo_curve_to(cr, cx + side * s * 1.1, cy - s * 0.9, cx + side * s * 1.25, cy + s * 0.75, cx, cy);
        fillStroke(cr, ink::rose, ink::outline, std::max(2.0, s * 0.1));
        cairo_new_path(cr);  // ribbon tails
        polyPath(cr, {{cx, cy}, {cx + side * s * 0.55, cy + s * 0.95}, {cx + side * s * 0.2, cy + s * 0.85}});
        fillStroke(cr, ink::pink, ink::outline, std::max(2.0, s * 0.08));
    }
    // Drawn last, because it hides the point where loops and tails meet.
    circlePath(cr, cx, cy, s * 0.26);
    fillStroke(cr, ink::pink, ink::outline, std::max(2.0, s * 0.1));
}

// Draws one symbol, chosen by an icon constant, around (cx, cy). An unknown value draws nothing.
// The round join set here, and the round cap some branches set, stay on the context after the
// return.
void drawIcon(cairo_t* cr, int which, double cx, double cy, double s) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (which) {
        case icon::Gear: {
            cairo_new_path(cr);
            const int teeth = 8;
            for (int i = 0; i < teeth * 4; ++i) {
                // Four points per tooth, in steps of a quarter of the tooth pitch; i / 4 is an
                // integer division and gives the tooth number. With a pitch of 45 degrees, points
                // 0 to 3 lie at about -5.6, 5.6, 16.9 and 28.1 degrees with the middle two on the
                // outer radius, so tops, flanks and valleys take equal angles.
                const double a = 2 * kPi * (i / 4 + (i % 4) * 0.25 - 0.125) / teeth;
                const double r = (i % 4 == 1 || i % 4 == 2) ? 0.95 * s : 0.7 * s;
                const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
                if (i == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
            // The hole joins the same path as the teeth. Under the even-odd rule a point inside
            // both outlines counts as outside, so the middle stays clear whichever way round the
            // two outlines run.
            circlePath(cr, cx, cy, 0.3 * s);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            finishIcon(cr, s);
            // The fill rule is part of the context and would otherwise stay even-odd for later
            // shapes, for example the crossing bars of the Plus icon.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            break;
        }
        case icon::SoundOn:
        case icon::SoundOff: {
            // The speaker sits left of the centre to leave room on its right. With sound on its
            // front edge is at cx + 0.1 s and the waves reach about cx + s; with sound off the
            // cross spans cx + 0.34 s to cx + 0.9 s.
            const double ox = which == icon::SoundOn ? -0.2 * s : -0.25 * s;
            cairo_new_path(cr);
            polyPath(cr, {{cx + ox - 0.55 * s, cy - 0.28 * s},
                          {cx + ox - 0.15 * s, cy - 0.28 * s},
                          {cx + ox + 0.3 * s, cy - 0.72 * s},
                          {cx + ox + 0.3 * s, cy + 0.72 * s},
                          {cx + ox - 0.15 * s, cy + 0.28 * s},
                          {cx + ox - 0.55 * s, cy + 0.28 * s}});
            finishIcon(cr, s);
            if (which == icon::SoundOn) {
                for (double r : {0.55, 0.9}) {
                    cairo_new_path(cr);
                    // The waves are centred on the front edge of the speaker and open to the
                    // right, as angle 0 points right and 0.8 rad is about 46 degrees to each side.
                    // Without the new path Cairo would join the arc to a leftover point by a
                    // straight line.
                    cairo_arc(cr, cx + ox + 0.3 * s, cy, r * s, -0.8, 0.8);
                    strokeOutlined(cr, ink::white, 0.16 * s, ink::outline, std::max(2.0, s * 0.08));
                }
            } else {
                const double x = cx + 0.62 * s, k = 0.28 * s;
                // The two values of d flip the slope, which gives both diagonals of the cross.
                for (int d : {-1, 1}) {
                    cairo_new_path(cr);
                    cairo_move_to(cr, x - k, cy - k * d);
                    cairo_line_to(cr, x + k, cy + k * d);
                    strokeOutlined(cr, ink::white, 0.18 * s, ink::outline, std::max(2.0, s * 0.08));
                }
            }
            break;
        }
        case icon::Share: {
            const Pt a{cx - 0.5 * s, cy}, b{cx + 0.48 * s, cy - 0.55 * s}, c{cx + 0.48 * s, cy + 0.55 * s};
            // The links come before the three nodes, so the discs cover the ends of the lines.
            for (Pt p : {b, c}) {
                cairo_new_path(cr);
                cairo_move_to(cr, a.x, a.y);
                cairo_line_to(cr, p.x, p.y);
                strokeOutlined(cr, ink::white, 0.16 * s, ink::outline, std::max(2.0, s * 0.08));
            }
            for (Pt p : {a, b, c}) {
                cairo_new_path(cr);
                circlePath(cr, p.x, p.y, 0.27 * s);
                finishIcon(cr, s);
            }
            break;
        }
        case icon::Back:
            arrowShape(cr, cx, cy, s, 1);
            break;
        case icon::Next:
            arrowShape(cr, cx, cy, s, -1);
            break;
        case icon::Levels: {
            cairo_new_path(cr);
            for (int i = 0; i < 4; ++i) {
                // The parity of i picks the column and i < 2 the row. Squares of 0.7 s starting at
                // -0.78 s and 0.08 s leave a gap of 0.16 s around the centre.
                const double x = cx + (i % 2 == 0 ? -0.78 : 0.08) * s, y = cy + (i < 2 ? -0.78 : 0.08) * s;
                roundRectPath(cr, x, y, 0.7 * s, 0.7 * s, 0.16 * s);
            }
            finishIcon(cr, s);
            break;
        }
        case icon::RotateLeft:
            rotateShape(cr, cx, cy, s, false);
            break;
        case icon::RotateRight:
            rotateShape(cr, cx, cy, s, true);
            break;
        case icon::Minus:
        case icon::Plus: {
            cairo_new_path(cr);
            roundRectPath(cr, cx - 0.72 * s, cy - 0.19 * s, 1.44 * s, 0.38 * s, 0.12 * s);
            // Both bars go into one path and are painted by a single call. They come from the same
            // helper and run the same way round, so the winding rule fills the crossing, where
            // even-odd would leave a hole.
            if (which == icon::Plus) roundRectPath(cr, cx - 0.19 * s, cy - 0.72 * s, 0.38 * s, 1.44 * s, 0.12 * s);
            finishIcon(cr, s);
            if (which == icon::Plus) {  // hide the seam in the middle
                roundRectPath(cr, cx - 0.17 * s, cy - 0.17 * s, 0.34 * s, 0.34 * s, 0.05 * s);
                setColor(cr, ink::white);
                cairo_fill(cr);
            }
            break;
        }
        case icon::Close: {
            for (int d : {-1, 1}) {
                cairo_new_path(cr);
                cairo_move_to(cr, cx - 0.55 * s, cy - 0.55 * s * d);
                cairo_line_to(cr, cx + 0.55 * s, cy + 0.55 * s * d);
                strokeOutlined(cr, ink::white, 0.32 * s, ink::outline, std::max(2.0, s * 0.1));
            }
            break;
        }
        case icon::Trash: {
            cairo_new_path(cr);
            // The bin narrows from 0.5 s to 0.4 s on each side of the centre. The lid and the
            // handle follow as separate shapes above it, each with an outline of its own.
            polyPath(cr, {{cx - 0.5 * s, cy - 0.35 * s},
                          {cx + 0.5 * s, cy - 0.35 * s},
                          {cx + 0.4 * s, cy + 0.85 * s},
                          {cx - 0.4 * s, cy + 0.85 * s}});
            finishIcon(cr, s);
            roundRectPath(cr, cx - 0.72 * s, cy - 0.62 * s, 1.44 * s, 0.24 * s, 0.08 * s);
            finishIcon(cr, s);
            roundRectPath(cr, cx - 0.2 * s, cy - 0.82 * s, 0.4 * s, 0.2 * s, 0.06 * s);
            finishIcon(cr, s);
            // Three ribs at i = -1, 0 and 1. Their offset shrinks from 0.22 s to 0.18 s on the way
            // down, so the outer ones follow the taper of the bin.
            for (int i = -1; i <= 1; ++i) {
                cairo_new_path(cr);
                cairo_move_to(cr, cx + i * 0.22 * s, cy - 0.15 * s);
                cairo_line_to(cr, cx + i * 0.18 * s, cy + 0.68 * s);
                cairo_set_line_width(cr, std::max(2.0, s * 0.09));
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                setColor(cr, ink::outline);
                cairo_stroke(cr);
            }
            break;
        }
        case icon::Bow:
            bowShape(cr, cx, cy, s);
            break;
        case icon::Play: {
            cairo_new_path(cr);
            // The corners lie at -0.42 s and 0.78 s, not at equal distances, because a triangle
            // looks centred when its centre of mass is: (-0.42 - 0.42 + 0.78) / 3 is only -0.02.
            polyPath(cr, {{cx - 0.42 * s, cy - 0.72 * s}, {cx + 0.78 * s, cy}, {cx - 0.42 * s, cy + 0.72 * s}});
            finishIcon(cr, s);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Buttons

void drawIconButton(cairo_t* cr, const PictureRow& row) {
    const double cx = row.w / 2.0, cy = row.h / 2.0;
    // Leaves a margin of 4 percent of the width but at least 3 px: a 100 px button gets a radius
    // of 46, and below 75 px width the minimum applies.
    const double r = std::min(row.w, row.h) / 2.0 - std::max(3.0, row.w * 0.04);
    // b is used directly as an index into the seven button colours, so a row must hold 0 to 6; the
    // array access has no range check.
    glossyDisc(cr, cx, cy - r * 0.03, r, kButtonColours[static_cast<std::size_t>(row.b)]);
    if (row.a == icon::Play) {  // the big play button gets a ring of dots around its icon
        for (int i = 0; i < 16; ++i) {
            // Sixteen dots lie 22.5 degrees apart at 0.78 r. The icon inside is drawn at 0.5 r and
            // shifted right by 0.05 r, so its tip ends at 0.44 r and stays clear of the ring.
            const double a = 2 * kPi * i / 16;
            circlePath(cr, cx + std::cos(a) * r * 0.78, cy + std::sin(a) * r * 0.78, r * 0.04);
            setColor(cr, withAlpha(ink::white, 0.8));
            cairo_fill(cr);
        }
        drawIcon(cr, row.a, cx + r * 0.05, cy, r * 0.5);
        return;
    }
    drawIcon(cr, row.a, cx, cy, r * 0.56);
}

void drawLock(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    roundRectPath(cr, 3, 3, w - 6, h - 6, 14);
    fillStroke(cr, withAlpha(ink::purple, 0.85), ink::outline, 3);
    cairo_new_path(cr);
    // From pi to 2 pi the arc passes over the top, because y points down. The line that follows
    // continues from its right end, while the left leg needs a move of its own.
    cairo_arc(cr, w / 2, h * 0.42, w * 0.17, kPi, 2 * kPi);
    cairo_line_to(cr, w / 2 + w * 0.17, h * 0.5);
    cairo_move_to(cr, w / 2 - w * 0.17, h * 0.5);
    cairo_line_to(cr, w / 2 - w * 0.17, h * 0.42);
    strokeOutlined(cr, grey(0.85), w * 0.07, ink::outline, 2);
    // The body starts at 0.46 h and the legs of the shackle end at 0.5 h, so painting it
    // afterwards hides their open ends.
    roundRectPath(cr, w * 0.24, h * 0.46, w * 0.52, h * 0.36, 6);
    fillStroke(cr, ink::yellow, ink::outline, 3);
    circlePath(cr, w / 2, h * 0.6, w * 0.06);
    setColor(cr, ink::outline);
    cairo_fill(cr);
    // The slot starts at the centre of the round hole, so the two shapes merge into one keyhole.
    cairo_rectangle(cr, w / 2 - 2, h * 0.6, 4, h * 0.12);
    cairo_fill(cr);
}

void drawPlayPill(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // A corner radius of half the inner height makes the ends full half circles: a height of 100
    // gives a panel of 88 with radius 44.
    glossyPanel(cr, 6, 6, w - 12, h - 12, (h - 12) / 2, ink::orange, 6);
    cairo_new_path(cr);
    polyPath(cr, {{w * 0.17, h * 0.3}, {w * 0.29, h * 0.5}, {w * 0.17, h * 0.7}});
    fillStroke(cr, ink::white, ink::outline, 4);
    label(cr, "PLAY", w * 0.6, h * 0.49, h * 0.42, ink::white, ink::outline, 4);
}

void drawTitle(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // Ribbon with the subtitle.
    const double ry = h * 0.78;
    // The ribbon's place follows the picture size, but its thickness, the text sizes and the
    // outlines are fixed in pixels. A row with another size therefore needs these numbers adapted,
    // or text and ribbon no longer match.
    cairo_new_path(cr);
    polyPath(cr, {{w * 0.14, ry - 28},
                  {w * 0.86, ry - 28},
                  {w * 0.93, ry + 2},
                  {w * 0.86, ry + 30},
                  {w * 0.14, ry + 30},
                  {w * 0.07, ry + 2}});
    fillStroke(cr, ink::purple, ink::outline, 4);
    label(cr, "HAIR SALON", w / 2, ry + 1, 36, ink::white, ink::outline, 2.5);
    bubblyWord(cr, "Tavolin", w / 2, h * 0.36, 118, rgb(255, 200, 230), ink::pink);
    sparkle(cr, w * 0.07, h * 0.18, 16, ink::yellow);
    sparkle(cr, w * 0.94, h * 0.12, 20, ink::yellow);
    sparkle(cr, w * 0.9, h * 0.55, 11, ink::white);
    sparkle(cr, w * 0.12, h * 0.58, 10, ink::white);
}

// ---------------------------------------------------------------------------------
// Full-screen pictures

void drawSplash(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    paintVertical(cr, w, h, rgb(150, 90, 220), rgb(255, 140, 190));
    // Inside the inner radius of 40 px the glow has its full strength, and from there it fades to
    // clear at 0.7 w. Painting it over the whole picture leaves no visible border.
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h * 0.5, 40, w / 2, h * 0.5, w * 0.7);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    // The context took its own reference when the pattern became the source. Our reference has to
    // be dropped here, or the pattern would leak.
    cairo_pattern_destroy(glow);
    scatterSparkles(cr, w, h, 60, 11, 0.8);
    label(cr, "elvora", w / 2, 62, 34, withAlpha(ink::white, 0.95), ink::outline, 2);
    bubblyWord(cr, "Tavolin", w / 2, 175, 124, rgb(255, 210, 235), ink::pink);
    label(cr, "HAIR SALON", w / 2, 275, 40, ink::yellow, ink::outline, 3);
    circlePath(cr, w / 2, 560, 250);
    setColor(cr, withAlpha(ink::white, 0.28));
    cairo_fill(cr);
    // An x of w / 2 - 250 with a width of 500 centres the portrait on the pale disc drawn just
    // before it.
    drawPortrait(cr, 3, w / 2 - 250, 320, 500, 480);
    // The play button is painted over the floor at grid (398, 177).
    cairo_rectangle(cr, 0, h - 150, w, 150);
    // The shade starts fully clear, so the top of the band shows no edge, and grows to 45 percent
    // purple at the bottom.
    fillVertical(cr, h - 150, h, withAlpha(ink::purple, 0.0), withAlpha(ink::purple, 0.45));
}

void drawMainBackground(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    paintVertical(cr, w, h, rgb(255, 205, 230), rgb(255, 165, 200));
    for (int i = 0; i < 12; ++i) {  // wallpaper stripes
        // The last stripe ends at 11 * 70 + 40 = 810 px. A picture wider than that would have a
        // plain strip at the right and needs a higher count.
        cairo_rectangle(cr, i * 70 + 10, 0, 30, h);
        setColor(cr, withAlpha(ink::white, 0.18));
        cairo_fill(cr);
    }
    // Floor.
    cairo_rectangle(cr, 0, h - 150, w, 150);
    fillVertical(cr, h - 150, h, rgb(210, 120, 170), rgb(170, 90, 150));
    for (int i = 0; i < 12; ++i) {
        cairo_rectangle(cr, i * 70, h - 150, 35, 150);
        setColor(cr, withAlpha(ink::white, 0.08));
        cairo_fill(cr);
    }
    // The height passed in ends 10 px above the floor, which keeps the centres of the sparkles on
    // the wall.
    scatterSparkles(cr, w, h - 160, 45, 21, 0.85);
    // The guest waiting for her new hair, at the lower right.
    circlePath(cr, 600, 790, 170);
    setColor(cr, withAlpha(ink::white, 0.35));
    cairo_fill(cr);
    drawPortrait(cr, 1, 440, 600, 330, 420);
    // The precedence gives 14 + (i % 3) * 6, so the radii run 14, 20, 26 and repeat, while y
    // alternates between 120 and 180.
    for (int i = 0; i < 6; ++i) bubble(cr, 60 + i * 120, 120 + (i % 2) * 60, 14 + i % 3 * 6, 0.8);
}

void drawLevelBackground(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    paintVertical(cr, w, h, rgb(170, 230, 255), rgb(200, 170, 250));
    Rng rng(31);
    for (int y = 0; y < 16; ++y) {  // polka dots
        for (int x = 0; x < 12; ++x) {
            // Odd rows are shifted by 35 px, half the spacing of 70, which staggers the dots.
            circlePath(cr, x * 70 + (y % 2) * 35 + 10, y * 70 + 20, 9);
            setColor(cr, withAlpha(ink::white, 0.22));
            cairo_fill(cr);
        }
    }
    for (int i = 0; i < 14; ++i) {
        // One draw per statement, radius first: every compiler then makes the same picture.
        const double r = rng.range(12, 34);
        const double y = rng.range(20, h - 20);
        const double x = rng.range(20, w - 20);
        bubble(cr, x, y, r, 0.7);
    }
    scatterSparkles(cr, w, h, 40, 32, 0.8);
}

void drawSpaRoom(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    paintVertical(cr, w, h, rgb(190, 240, 240), rgb(150, 215, 225));
    // Tiles.
    cairo_set_line_width(cr, 2);
    // The tile lines are collected in one path and stroked once. Stroked one by one, the
    // half-clear white would add up and show brighter spots at the crossings.
    setColor(cr, withAlpha(ink::white, 0.55));
    for (int x = 0; x <= w; x += 64) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, h - 110);
    }
    // The wall lines stop at h - 110, where the floor begins. The band and the floor are painted
    // later and cover what lies beneath them.
    for (int y = 0; y <= h - 110; y += 64) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
    }
    cairo_stroke(cr);
    // A band of darker tiles at chair height, and the floor.
    cairo_rectangle(cr, 0, 560, w, 40);
    setColor(cr, withAlpha(ink::teal, 0.35));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 110, w, 110);
    fillVertical(cr, h - 110, h, rgb(235, 205, 170), rgb(205, 165, 125));
    // The floor joints lean 40 px to the left on their way down. Their stroke sets a colour but no
    // width and relies on the 2 px set for the tiles.
    for (int x = 0; x < w; x += 96) {
        cairo_move_to(cr, x, h - 110);
        cairo_line_to(cr, x - 40, h);
    }
    setColor(cr, withAlpha(ink::outline, 0.2));
    cairo_stroke(cr);
    // Sign between the two buttons.
    glossyPanel(cr, 214, 40, 340, 110, 40, ink::teal, 5);
    // The sign has a fixed place from x = 214 to 554, with its middle at 384, while the text is
    // centred on w / 2. The two agree at a width of 768; for another width the panel has to move
    // too.
    label(cr, "Hair Spa", w / 2, 92, 50, ink::white, ink::outline, 3.5);
    Rng rng(41);
    for (int i = 0; i < 16; ++i) {
        const double r = rng.range(8, 26);
        // The largest bubble has a radius of 26, so with its centre at h - 140 or higher it ends
        // above the floor at h - 110. At the top, a centre at 160 may let a bubble overlap the
        // lower edge of the sign.
        const double y = rng.range(160, h - 140);
        const double x = rng.range(10, w - 10);
        bubble(cr, x, y, r, 0.8);
    }
}

void drawSalonBackground(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    paintVertical(cr, w, h, rgb(255, 215, 235), rgb(250, 180, 215));
    for (int i = 0; i < 11; ++i) {
        cairo_rectangle(cr, i * 76, 0, 38, h);
        setColor(cr, withAlpha(ink::white, 0.2));
        cairo_fill(cr);
    }
    // Mirror behind the character, with a frame of lights.
    const double mx = w / 2, my = 430, rx = 300, ry = 380;
    // The frame is a full ellipse, 26 px larger than the glass on each side. The glass painted
    // over it leaves the golden ring.
    ellipsePath(cr, mx, my, rx + 26, ry + 26);
    fillStroke(cr, rgb(255, 205, 90), ink::outline, 5);
    ellipsePath(cr, mx, my, rx, ry);
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(mx - rx, my - ry, mx + rx, my + ry);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.95, 1.0);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.65, 0.80, 0.95);
        cairo_set_source(cr, p);
        // Keeps the ellipse for the outline below, after the pattern has been used and released.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        setColor(cr, ink::outline);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    cairo_save(cr);
    ellipsePath(cr, mx, my, rx, ry);
    // The reflections are straight strokes that run past the glass, so they are clipped to it. The
    // surrounding save and restore is needed to lift the clip again, or the lamps and the floor
    // would be cut as well.
    cairo_clip(cr);
    for (int i = 0; i < 3; ++i) {  // reflections
        cairo_new_path(cr);
        // Each further reflection moves 70 px right and 40 px up and gets thinner, with widths of
        // 26, 19 and 12.
        cairo_move_to(cr, mx - rx + i * 70, my - ry * 0.2 - i * 40);
        cairo_line_to(cr, mx - rx * 0.2 + i * 70, my - ry - i * 40);
        cairo_set_line_width(cr, 26 - i * 7);
        setColor(cr, withAlpha(ink::white, 0.4));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    for (int i = 0; i < 18; ++i) {
        const double a = 2 * kPi * i / 18;
        // Adding 13 px, half the frame's 26, puts the lamps on the middle line of the frame. A
        // radius of 9 plus the outline still fits inside it.
        circlePath(cr, mx + (rx + 13) * std::cos(a), my + (ry + 13) * std::sin(a), 9);
        fillStroke(cr, rgb(255, 250, 210), ink::outline, 2);
    }
    cairo_rectangle(cr, 0, h - 120, w, 120);
    fillVertical(cr, h - 120, h, rgb(215, 140, 185), rgb(180, 100, 160));
    // Limited to the top 140 px, and painted after the mirror, so that sparkles may also lie over
    // the upper edge of its frame.
    scatterSparkles(cr, w, 140, 14, 51, 0.8);
}

// Covers the whole surface with black at 62 percent. cairo_paint needs no rectangle, so the size
// in the row is not used.
void drawDimmer(cairo_t* cr, const PictureRow&) {
    setColor(cr, grey(0, 0.62));
    cairo_paint(cr);
}

void drawMainShower(cairo_t* cr, const PictureRow& row) {
    const double w = row.w;
    // Pipe from the right edge down to the head; only the left half is on screen.
    cairo_new_path(cr);
    // Starts 10 px beyond the right edge, so the cut end of the pipe is not seen.
    cairo_move_to(cr, w + 10, 40);
    cairo_curve_to(cr, 160, 40, 120, 60, 110, 130);
    strokeOutlined(cr, grey(0.85), 18, ink::outline, 3);
    cairo_save(cr);
    // Moves the origin to the middle of the shower head and turns it by 0.5 rad, about 29 degrees
    // clockwise on screen. Face and holes can then be placed as if it hung straight.
    cairo_translate(cr, 95, 160);
    cairo_rotate(cr, 0.5);
    ellipsePath(cr, 0, 0, 58, 30);
    fillStroke(cr, grey(0.9), ink::outline, 4);
    ellipsePath(cr, 0, 12, 50, 16);
    fillStroke(cr, ink::sky, ink::outline, 3);
    for (int i = -3; i <= 3; ++i) {
        circlePath(cr, i * 12, 12, 2.5);
        setColor(cr, ink::outline);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Water falling down and to the left.
    Rng rng(61);
    for (int i = 0; i < 9; ++i) {
        const double x0 = 60 + i * 9, y0 = 190;
        cairo_new_path(cr);
        cairo_move_to(cr, x0, y0);
        // The streams lean left and draw closer together: the first falls from x = 60 to 30 and
        // the last from 132 to 70, so a spread of 72 px shrinks to 40.
        cairo_line_to(cr, x0 - 30 - i * 4, 360);
        cairo_set_line_width(cr, 4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, withAlpha(ink::water, 0.55));
        cairo_stroke(cr);
    }
    for (int i = 0; i < 12; ++i) {
        const double x = rng.range(10, 120), y = rng.range(200, 370);
        ellipsePath(cr, x, y, 5, 8);
        fillStroke(cr, withAlpha(ink::water, 0.8), withAlpha(ink::white, 0.9), 1.5);
    }
    bubble(cr, 40, 250, 16, 0.9);
    bubble(cr, 90, 320, 11, 0.9);
}

// ---------------------------------------------------------------------------------
// Cards of the mode and style choices

void drawModeCard(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // An a of 0 selects the spa card; any other value gives the hair style card.
    const bool spa = row.a == 0;
    glossyPanel(cr, 4, 4, w - 8, h - 8, 36, spa ? ink::teal : ink::pink, 6);
    // The white window ends at h - 86 and leaves a strip of the coloured panel below it for the
    // title.
    roundRectPath(cr, 24, 24, w - 48, h - 110, 26);
    setColor(cr, withAlpha(ink::white, 0.65));
    cairo_fill(cr);
    if (spa) {
        // A shampoo bottle in a cloud of bubbles.
        cairo_save(cr);
        cairo_translate(cr, w / 2 - 55, 50);
        cairo_scale(cr, 1.25, 1.25);
        // The bottle gets a row of its own, because its painter expects one. With the scale of
        // 1.25 the box of 90 by 140 becomes 112.5 by 175 px, and the shift of -55 places it nearly
        // in the middle of the card.
        PictureRow bottle{"", 90, 140, drawShampoo};
        drawShampoo(cr, bottle);
        cairo_restore(cr);
        // These places are pixels of the card, so the bubbles have to come after the restore that
        // ends the bottle's shift and scale.
        for (auto [x, y, r] : std::array<std::array<double, 3>, 6>{
                 {{60, 80, 20}, {205, 70, 16}, {215, 150, 26}, {58, 170, 14}, {180, 210, 12}, {78, 220, 18}}}) {
            circlePath(cr, x, y, r);
            fillStroke(cr, withAlpha(ink::white, 0.8), ink::sky, 3);
        }
    } else {
        drawPortrait(cr, 3, 30, 28, w - 60, h - 118);
    }
    label(cr, spa ? "Hair Spa" : "Hair Styles", w / 2, h - 52, spa ? 40 : 34, ink::white, ink::outline, 3.5);
}

void drawStyleCard(cairo_t* cr, const PictureRow& row) {
    static constexpr std::array<Rgb, 6> kCardColours{ink::pink,   ink::purple, ink::teal,
                                                     ink::orange, ink::sky,    ink::green};
    const double w = row.w, h = row.h;
    // Designs count from 1. The number goes to the portrait and the texts as it is, while the
    // colour array needs design - 1, so a row must hold 1 to 6; 0 would turn into a huge index.
    const int design = row.a;
    glossyPanel(cr, 4, 4, w - 8, h - 8, 36, kCardColours[static_cast<std::size_t>(design - 1)], 6);
    roundRectPath(cr, 22, 22, w - 44, h - 100, 28);
    setColor(cr, withAlpha(ink::white, 0.7));
    // The rounded window stays the current path and serves as the clip for the portrait, so that
    // hair reaching past the frame is cut off at its edge.
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    drawPortrait(cr, design, 22, 22, w - 44, h - 100);
    cairo_restore(cr);
    // Comes after the restore, because the badge touches the window's edge at x = 22 and the clip
    // would cut its outline there.
    circlePath(cr, 52, 52, 30);
    fillStroke(cr, ink::yellow, ink::outline, 4);
    label(cr, std::to_string(design), 52, 52, 36, ink::outline, ink::white, 0);
    label(cr, "Style " + std::to_string(design), w / 2, h - 42, 40, ink::white, ink::outline, 3.5);
}

// ---------------------------------------------------------------------------------
// Accessory and colour panels

void drawAccessoryPanel(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    glossyPanel(cr, 4, 4, w - 8, h - 8, 40, ink::lilac, 6);
    sparkle(cr, 60, 60, 20, ink::white);
    sparkle(cr, w - 60, 70, 14, ink::yellow);
    sparkle(cr, w / 2, 48, 10, ink::white);
    label(cr, "Decorate", w / 2, h - 58, 36, ink::white, ink::outline, 3.5);
}

void drawClipArtPanel(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    roundRectPath(cr, 6, 6, w - 12, h - 12, 40);
    // The fill is partly clear, so what lies behind the panel shines through.
    fillStroke(cr, withAlpha(ink::white, 0.78), ink::pink, 6);
    roundRectPath(cr, 20, 20, w - 40, h - 40, 30);
    cairo_set_line_width(cr, 3);
    const double dash[] = {10, 10};
    cairo_set_dash(cr, dash, 2, 0);
    setColor(cr, withAlpha(ink::rose, 0.9));
    cairo_stroke(cr);
    // A count of 0 switches dashing off. The dash pattern belongs to the context and would break
    // up later strokes.
    cairo_set_dash(cr, nullptr, 0, 0);
}

void drawColourPopup(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    glossyPanel(cr, 4, 4, w - 8, h - 8, 50, rgb(255, 235, 245), 6);
    label(cr, "Hair Colours", w / 2, 70, 46, ink::pink, ink::outline, 3.5);
    // The popup covers grid x 24..744, y 72..952; bottles stand in rows at grid y 770..290.
    for (double gy : {770.0, 610.0, 450.0, 290.0}) {
        // Grid y grows upwards and picture y downwards, hence the subtraction: 770, 610, 450 and
        // 290 become 254, 414, 574 and 734, so the highest row in the grid gets the topmost shelf.
        const double y = 952 - (gy - 72);
        roundRectPath(cr, 40, y, w - 80, 18, 9);
        fillStroke(cr, rgb(230, 190, 220), ink::outline, 3);
    }
    for (int i = 0; i < 6; ++i) {
        // Six dots 116 px apart run from 70 to 650. Their middle is 360, half of the 720 px that
        // the popup is wide.
        const double x = 70 + i * 116;
        circlePath(cr, x, 128, 9);
        setColor(cr, std::array<Rgb, 6>{ink::red, ink::orange, ink::yellow, ink::green, ink::sky,
                                        ink::purple}[static_cast<std::size_t>(i)]);
        cairo_fill(cr);
    }
}

namespace {
// A dye bottle in grey tones (the tint gives it its colour); the cap sits in the top 40 px.
void bottlePath(cairo_t* cr, double w, double h) {
    // Lays down the outline without painting it, so the caller decides what to do with it. It
    // starts at the left of the neck and runs clockwise. Widths scale with w, but neck and
    // shoulders have fixed heights down to y = 84, so h must be well above 98 or the sides would
    // run backwards.
    cairo_new_path(cr);
    cairo_move_to(cr, w * 0.36, 34);
    cairo_line_to(cr, w * 0.64, 34);
    cairo_line_to(cr, w * 0.64, 50);
    cairo_curve_to(cr, w * 0.86, 56, w * 0.9, 66, w * 0.9, 84);
    cairo_line_to(cr, w * 0.9, h - 14);
    cairo_curve_to(cr, w * 0.9, h - 4, w * 0.84, h - 4, w * 0.78, h - 4);
    cairo_line_to(cr, w * 0.22, h - 4);
    cairo_curve_to(cr, w * 0.16, h - 4, w * 0.1, h - 4, w * 0.1, h - 14);
    cairo_line_to(cr, w * 0.1, 84);
    cairo_curve_to(cr, w * 0.1, 66, w * 0.14, 56, w * 0.36, 50);
    cairo_close_path(cr);
}
}  // namespace

void drawGreyBottle(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    bottlePath(cr, w, h);
    {
        // The gradient runs across the body from its left to its right side, with white at 35
        // percent, which is x = 0.38 w. This makes the flat shape look round and lit from the
        // left.
        cairo_pattern_t* p = cairo_pattern_create_linear(w * 0.1, 0, w * 0.9, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.78, 0.78, 0.78);
        cairo_pattern_add_color_stop_rgb(p, 0.35, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.7, 0.7, 0.7);
        cairo_set_source(cr, p);
        // The bottle's path is kept for the dark outline that follows.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    cairo_set_line_width(cr, 3.5);
    setColor(cr, grey(0.3));
    cairo_stroke(cr);
    // Label with a drop.
    roundRectPath(cr, w * 0.2, h * 0.52, w * 0.6, h * 0.3, 8);
    fillStroke(cr, grey(0.97), grey(0.4), 2);
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2, h * 0.56);
    // The drop consists of two mirrored curves: down the right side from the tip at 0.56 h to 0.77
    // h, then back up the left side.
    cairo_curve_to(cr, w * 0.62, h * 0.66, w * 0.62, h * 0.76, w / 2, h * 0.77);
    cairo_curve_to(cr, w * 0.38, h * 0.76, w * 0.38, h * 0.66, w / 2, h * 0.56);
    fillStroke(cr, grey(0.62), grey(0.3), 2);
    roundRectPath(cr, w * 0.18, 70, w * 0.1, h * 0.34, 5);
    setColor(cr, withAlpha(ink::white, 0.8));
    cairo_fill(cr);
}

void drawBottleCap(cairo_t* cr, const PictureRow& row) {
    const double w = row.w;
    // Only the cap is drawn; the rest of the box is clear, so the whole bottle answers a tap.
    roundRectPath(cr, w * 0.3, 4, w * 0.4, 40, 8);
    // The last argument keeps the path, because the outline below is stroked along the same shape;
    // bubblyWord passes false, as nothing follows its fill.
    fillVertical(cr, 4, 44, rgb(250, 250, 255), rgb(170, 170, 190), true);
    cairo_set_line_width(cr, 3);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // Four ridges in steps of 0.08 w split the cap, which is 0.4 w wide, into five equal parts.
    for (int i = 1; i < 5; ++i) {
        cairo_move_to(cr, w * 0.3 + i * w * 0.08, 10);
        cairo_line_to(cr, w * 0.3 + i * w * 0.08, 38);
    }
    cairo_set_line_width(cr, 1.5);
    setColor(cr, withAlpha(ink::outline, 0.5));
    cairo_stroke(cr);
}

void drawColourBottle(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    cairo_save(cr);
    // Shifts the bottle down by 4 px and makes it 4 px shorter, so its lower edge stays at h - 4
    // while the neck moves to y = 38.
    cairo_translate(cr, 0, 4);
    bottlePath(cr, w, h - 4);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    static constexpr std::array<Rgb, 6> kBands{ink::red, ink::orange, ink::yellow, ink::green, ink::sky, ink::purple};
    for (std::size_t i = 0; i < kBands.size(); ++i) {
        // The area below y = 40 is split into six equal bands. Each is 1 px taller than its share
        // and the next one paints over the excess, so no hairline gap shows at fractional heights.
        cairo_rectangle(cr, 0, 40 + i * (h - 40) / 6.0, w, (h - 40) / 6.0 + 1);
        setColor(cr, kBands[i]);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    roundRectPath(cr, w * 0.18, 72, w * 0.1, h * 0.4, 5);
    setColor(cr, withAlpha(ink::white, 0.6));
    cairo_fill(cr);
    cairo_restore(cr);
    // Drawn in unshifted coordinates after the restore. The cap reaches down to y = 42 and so
    // covers the top of the neck, which starts at 38.
    roundRectPath(cr, w * 0.3, 2, w * 0.4, 40, 8);
    fillStroke(cr, ink::white, ink::outline, 3.5);
    sparkle(cr, w * 0.84, 22, 12, ink::yellow);
}

// ---------------------------------------------------------------------------------
// Accessories (placed on the finished hair, also the list thumbnails)

void drawAccessory(cairo_t* cr, const PictureRow& row) {
    // Shapes are designed in a box of 100 by 100 units: s is the size of one unit and c the
    // middle. For a picture 200 px wide s is 2 and c is 100. Only the width is read, so the
    // picture has to be square, and the outline widths do not scale.
    const double c = row.w / 2.0, s = row.w / 100.0;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (row.a) {
        case 1:
            bowShape(cr, c, c - 4 * s, 40 * s);
            break;  // bow
        case 2: {   // daisy
            for (int i = 0; i < 10; ++i) {
                // Save and restore around each petal make its turn start from zero. Without them
                // the angles would add up and the ten petals would not stand 36 degrees apart.
                cairo_save(cr);
                cairo_translate(cr, c, c);
                cairo_rotate(cr, i * kPi / 5);
                ellipsePath(cr, 0, -26 * s, 11 * s, 22 * s);
                fillStroke(cr, ink::white, ink::outline, 2.5);
                cairo_restore(cr);
            }
            // Petals reach from 4 to 48 units from the middle; the yellow disc of 17 units comes
            // last and hides their crowded inner ends.
            circlePath(cr, c, c, 17 * s);
            fillStroke(cr, ink::yellow, ink::outline, 3);
            break;
        }
        case 3:  // star clip
            starPath(cr, c, c + 3 * s, 44 * s, 20 * s, 5);
            fillStroke(cr, ink::yellow, ink::outline, 4);
            sparkle(cr, c - 10 * s, c - 6 * s, 9 * s, ink::white);
            break;
        case 4:  // heart clip
            heartPath(cr, c, c + 2 * s, 84 * s);
            fillStroke(cr, ink::red, ink::outline, 4);
            ellipsePath(cr, c - 18 * s, c - 14 * s, 9 * s, 6 * s);
            setColor(cr, withAlpha(ink::white, 0.7));
            cairo_fill(cr);
            break;
        case 5: {  // butterfly
            for (int side : {-1, 1}) {
                ellipsePath(cr, c + side * 22 * s, c - 14 * s, 22 * s, 24 * s);
                fillStroke(cr, ink::sky, ink::outline, 3);
                ellipsePath(cr, c + side * 18 * s, c + 20 * s, 15 * s, 16 * s);
                fillStroke(cr, ink::lilac, ink::outline, 3);
                circlePath(cr, c + side * 24 * s, c - 16 * s, 7 * s);
                setColor(cr, ink::white);
                cairo_fill(cr);
            }
            // The body follows the wings and covers their inner edges, which touch the middle line
            // at the top and stay 3 units away from it at the bottom.
            ellipsePath(cr, c, c, 6 * s, 30 * s);
            fillStroke(cr, ink::purple, ink::outline, 3);
            break;
        }
        case 6: {  // tiara
            cairo_new_path(cr);
            polyPath(cr, {{10 * s, 80 * s},
                          {16 * s, 40 * s},
                          {32 * s, 60 * s},
                          {50 * s, 18 * s},
                          {68 * s, 60 * s},
                          {84 * s, 40 * s},
                          {90 * s, 80 * s}});
            fillStroke(cr, ink::yellow, ink::outline, 4);
            for (double x : {16.0, 50.0, 84.0}) {
                // Sets a pearl on each of three peaks of the outline above: the middle one at
                // height 18, the outer two at 40. If the polygon changes, these numbers have to
                // follow.
                circlePath(cr, x * s, (x == 50 ? 18 : 40) * s, 7 * s);
                fillStroke(cr, ink::pink, ink::outline, 2.5);
            }
            circlePath(cr, 50 * s, 64 * s, 9 * s);
            fillStroke(cr, ink::sky, ink::outline, 2.5);
            break;
        }
        case 7: {  // cherries
            for (int side : {-1, 1}) {
                cairo_new_path(cr);
                cairo_move_to(cr, c + side * 20 * s, 62 * s);
                cairo_curve_to(cr, c + side * 14 * s, 40 * s, c, 24 * s, c + 8 * s, 14 * s);
                strokeOutlined(cr, ink::green, 4 * s, ink::outline, 1.5);
                // The stem ends at y = 62 and the cherry covers 48 to 88, so painting the fruit
                // afterwards hides the stem's end.
                circlePath(cr, c + side * 20 * s, 68 * s, 20 * s);
                fillStroke(cr, ink::red, ink::outline, 3);
                circlePath(cr, c + side * 20 * s - 7 * s, 61 * s, 5 * s);
                setColor(cr, withAlpha(ink::white, 0.8));
                cairo_fill(cr);
            }
            // The leaf spans 5 to 35 units right of the middle and covers the point at 8 where
            // both stems meet, so it has to come last.
            ellipsePath(cr, c + 20 * s, 16 * s, 15 * s, 7 * s);
            fillStroke(cr, ink::green, ink::outline, 2.5);
            break;
        }
        case 8: {  // pearl clip
            roundRectPath(cr, 8 * s, 40 * s, 84 * s, 22 * s, 10 * s);
            fillStroke(cr, ink::lilac, ink::outline, 3);
            for (int i = 0; i < 5; ++i) {
                // The pearls stand 16 units apart with a radius of 9, so each overlaps the one
                // before it by 2 units and looks strung on a row.
                circlePath(cr, (18 + i * 16) * s, 51 * s, 9 * s);
                fillStroke(cr, rgb(255, 248, 240), ink::outline, 2.5);
                circlePath(cr, (15 + i * 16) * s, 48 * s, 3 * s);
                setColor(cr, ink::white);
                cairo_fill(cr);
            }
            break;
        }
        case 9: {  // ladybug
            circlePath(cr, c, 28 * s, 14 * s);
            fillStroke(cr, rgb(60, 40, 60), ink::outline, 3);
            // Painted after the head, whose lower part disappears behind it: the head spans 14 to
            // 42 and the body starts at 30.
            ellipsePath(cr, c, 60 * s, 34 * s, 30 * s);
            fillStroke(cr, ink::red, ink::outline, 4);
            cairo_move_to(cr, c, 32 * s);
            cairo_line_to(cr, c, 90 * s);
            cairo_set_line_width(cr, 3);
            setColor(cr, ink::outline);
            cairo_stroke(cr);
            for (auto [dx, dy] :
                 std::array<std::array<double, 2>, 6>{{{-16, 50}, {16, 50}, {-20, 70}, {20, 70}, {-8, 80}, {8, 80}}}) {
                circlePath(cr, c + dx * s, dy * s, 6 * s);
                setColor(cr, rgb(60, 40, 60));
                cairo_fill(cr);
            }
            break;
        }
        // Also catches any number outside 1 to 9, so an unexpected row still gives a picture.
        default: {  // diamond
            cairo_new_path(cr);
            polyPath(cr, {{26 * s, 20 * s}, {74 * s, 20 * s}, {92 * s, 40 * s}, {50 * s, 90 * s}, {8 * s, 40 * s}});
            fillStroke(cr, rgb(170, 230, 255), ink::outline, 4);
            cairo_new_path(cr);
            // The facet lines form one path of three pieces, the horizontal edge, the lower V and
            // the upper zigzag, and one stroke draws them in equal width.
            cairo_move_to(cr, 8 * s, 40 * s);
            cairo_line_to(cr, 92 * s, 40 * s);
            cairo_move_to(cr, 36 * s, 40 * s);
            cairo_line_to(cr, 50 * s, 90 * s);
            cairo_line_to(cr, 64 * s, 40 * s);
            cairo_move_to(cr, 26 * s, 20 * s);
            cairo_line_to(cr, 36 * s, 40 * s);
            cairo_line_to(cr, 50 * s, 20 * s);
            cairo_line_to(cr, 64 * s, 40 * s);
            cairo_line_to(cr, 74 * s, 20 * s);
            cairo_set_line_width(cr, 2.5);
            setColor(cr, ink::outline);
            cairo_stroke(cr);
            sparkle(cr, 30 * s, 30 * s, 10 * s, ink::white);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------
// Combing guides

void drawStraightArrow(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h, cy = h / 2;
    // Points left: the tail is where the stroke starts.
    cairo_new_path(cr);
    // The head always takes the 76 px from x = 6 to 82, and the shaft takes the rest, so a wider
    // picture gets a longer shaft and not a bigger head. The barbs reach 34 px from the middle,
    // which sets the least height.
    polyPath(
        cr,
        {{6, cy}, {82, cy - 34}, {82, cy - 14}, {w - 10, cy - 14}, {w - 10, cy + 14}, {82, cy + 14}, {82, cy + 34}});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillStroke(cr, withAlpha(ink::white, 0.92), ink::pink, 5);
    cairo_new_path(cr);
    // Runs from the tail to the head, so the dash pattern begins where the stroke begins.
    cairo_move_to(cr, w - 24, cy);
    cairo_line_to(cr, 92, cy);
    const double dash[] = {12, 12};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 5);
    setColor(cr, withAlpha(ink::pink, 0.8));
    cairo_stroke(cr);
    // Back to solid lines, since the dash setting would outlast this function.
    cairo_set_dash(cr, nullptr, 0, 0);
}

void drawCurvedArrow(cairo_t* cr, const PictureRow& row) {
    // The heights are fixed and suit a centre at y = 55. The ends lie at 84, and halfway the curve
    // is at 0.25 * 84 - 0.5 * 10 + 0.25 * 84 = 37, which is 18 above that centre.
    const double w = row.w;
    // Chord 29 px below the centre, bow 18 px above it, as the curved strokes run.
    const Pt tail{w - 12, 84}, ctrl{w / 2, -10}, head{14, 84};
    // The shaft stops at 80 percent of the curve to leave room for the head. For w = 300 this
    // point is about (68, 54), while the tip is at (14, 84).
    const Pt shaftEnd = quadPoint(tail, ctrl, head, 0.8);
    cairo_new_path(cr);
    cairo_move_to(cr, tail.x, tail.y);
    for (int i = 1; i <= 40; ++i) {
        // Walks the curve in 40 short lines. The last step gives exactly 0.8, so the line ends in
        // shaftEnd, where the head is attached.
        const Pt p = quadPoint(tail, ctrl, head, 0.8 * i / 40);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 38);
    setColor(cr, ink::pink);
    // One path is stroked three times. White 28 px wide over pink 38 px leaves a pink rim of 5 px
    // on each side, and the dashes go on top.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 28);
    setColor(cr, withAlpha(ink::white, 0.95));
    cairo_stroke_preserve(cr);
    const double dash[] = {12, 12};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 5);
    setColor(cr, withAlpha(ink::pink, 0.8));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Head along the end of the curve.
    const Pt d = head - shaftEnd;
    // The lower bound of 1 prevents a division by zero if the head and the end of the shaft fall
    // together.
    const double len = std::max(1.0, length(d));
    const Pt along = d * (1 / len), across{-along.y, along.x};
    cairo_new_path(cr);
    // The base is 64 px wide and lies 6 px back over the shaft, so no gap opens between them, and
    // the head covers the round end of the shaft. The tip goes 4 px past the end of the curve.
    polyPath(cr, {head + along * 4, shaftEnd + across * 32 - along * 6, shaftEnd - across * 32 - along * 6});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillStroke(cr, withAlpha(ink::white, 0.95), ink::pink, 5);
}

void drawHitBox(cairo_t* cr, const PictureRow& row) {
    // Hidden in play; seen only when hit areas are drawn for debugging.
    static constexpr std::array<Rgb, 4> kColours{ink::sky, ink::water, ink::orange, ink::green};
    // The corner radius follows the shorter side, so narrow boxes keep their rounded shape. Below,
    // a selects the colour and has to be 0 to 3.
    roundRectPath(cr, 1, 1, row.w - 2, row.h - 2, std::min(row.w, row.h) * 0.3);
    fillStroke(cr, withAlpha(kColours[static_cast<std::size_t>(row.a)], 0.35),
               withAlpha(kColours[static_cast<std::size_t>(row.a)], 0.8), 2);
}

void drawTargetDot(cairo_t* cr, const PictureRow& row) {
    const double c = row.w / 2.0;
    // The radius is 2 px short of the edge to keep the outer half of the 3 px outline, 1.5 px,
    // inside the picture.
    circlePath(cr, c, c, c - 2);
    fillStroke(cr, withAlpha(ink::yellow, 0.5), withAlpha(ink::orange, 0.9), 3);
    circlePath(cr, c, c, c * 0.35);
    setColor(cr, withAlpha(ink::orange, 0.9));
    cairo_fill(cr);
}

void drawBrushDot(cairo_t* cr, const PictureRow& row) {
    // A soft round stamp: stamped one point apart it draws a smooth white trail.
    const double c = row.w / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.95);
    // The stamp stays nearly solid up to 60 percent of its radius and then fades to nothing
    // exactly at the rim, so overlapping stamps show no edges.
    cairo_pattern_add_color_stop_rgba(p, 0.6, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    circlePath(cr, c, c, c);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void drawComb(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    cairo_new_path(cr);
    const int teeth = 20;
    const double x0 = 12, x1 = w - 12, top = 26;
    for (int i = 0; i < teeth; ++i) {
        // The width is split into 20 equal pitches with the tooth taking the middle 60 percent.
        // For w = 224 a pitch is 10 px, and the first tooth runs from 14 to 20.
        const double x = x0 + (x1 - x0) * (i + 0.2) / teeth;
        roundRectPath(cr, x, top, (x1 - x0) / teeth * 0.6, h - top - 4, 3);
    }
    fillStroke(cr, ink::rose, ink::outline, 2.5);
    // The back of the comb covers y = 4 to 36 and is painted after the teeth, whose tops at 26
    // vanish behind it.
    roundRectPath(cr, 4, 4, w - 8, top + 6, 14);
    fillStroke(cr, ink::pink, ink::outline, 3.5);
    roundRectPath(cr, 18, 9, w - 36, 7, 3.5);
    setColor(cr, withAlpha(ink::white, 0.6));
    cairo_fill(cr);
}

// ---------------------------------------------------------------------------------
// Particle textures: white, so that the particle colours tint them.

void drawParticleTexture(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h, cx = w / 2, cy = h / 2;
    switch (row.a) {
        case tex::Star: {
            starPath(cr, cx, cy + 1, w * 0.48, w * 0.2, 5);
            setColor(cr, ink::white);
            cairo_fill(cr);
            break;
        }
        case tex::Dot:
        case tex::Puff: {
            cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w / 2);
            // Dot and Puff share one radial gradient. Dot starts fully solid and holds 0.7 up to
            // 45 percent of the radius; Puff starts at 0.8, reaches 0.7 at 30 percent and so looks
            // softer.
            cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, row.a == tex::Dot ? 1.0 : 0.8);
            cairo_pattern_add_color_stop_rgba(p, row.a == tex::Dot ? 0.45 : 0.3, 1, 1, 1, 0.7);
            cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
            cairo_set_source(cr, p);
            // Paints the whole picture without a path. Beyond the radius the gradient keeps its
            // last, clear stop, so the corners stay empty.
            cairo_paint(cr);
            cairo_pattern_destroy(p);
            break;
        }
        case tex::Drop: {
            cairo_new_path(cr);
            cairo_move_to(cr, cx, 1);
            // Two mirrored curves join the tip at y = 1 to the round bottom at h - 1, which leaves
            // 1 px free above and below.
            cairo_curve_to(cr, cx + w * 0.45, h * 0.5, cx + w * 0.5, h - 1, cx, h - 1);
            cairo_curve_to(cr, cx - w * 0.5, h - 1, cx - w * 0.45, h * 0.5, cx, 1);
            setColor(cr, withAlpha(ink::white, 0.95));
            cairo_fill(cr);
            break;
        }
        case tex::Heart:
            heartPath(cr, cx, cy + 1, w * 0.92);
            setColor(cr, ink::white);
            cairo_fill(cr);
            break;
        default:
            // Other values give a sparkle, with a small disc that thickens its middle.
            sparkle(cr, cx, cy, w * 0.48, ink::white);
            circlePath(cr, cx, cy, w * 0.12);
            setColor(cr, ink::white);
            cairo_fill(cr);
            break;
    }
}

}  // namespace gen
