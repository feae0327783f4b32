/*
 * Builds shapes as cairo paths and paints them flat, outlined or glossy, in coordinates where y
 * grows downward. The path builders only append to the context's current path, so a caller can
 * combine several before one fill or stroke. The painters consume that path, or build their own
 * and paint it in layers from back to front. Colour, line width, joins and font stay changed on
 * the context afterwards.
 */
#include "Paint.h"

#include <algorithm>
#include <string>

namespace gen {

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The path outlives cairo_restore, but the scale does not, so a later stroke has even width around
// the ellipse. Zero or negative radii add nothing; a zero scale would put the context into an
// error state.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void circlePath(cairo_t* cr, double cx, double cy, double r) { ellipsePath(cr, cx, cy, r, r); }

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side: a 40 x 20 box asked for 15 gets 10, giving
    // half-round ends.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    // cairo_arc draws a line from the current point to its start, so the four corners in this
    // order also produce the straight edges.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

namespace {
// Catmull-Rom segment p1 -> p2 as a cubic Bezier.
void catmullSegment(cairo_t* cr, Pt p0, Pt p1, Pt p2, Pt p3) {
    // The curve's tangent at p1 is (p2 - p0) / 2 and a Bezier handle is a third of that, hence
    // 1/6. The current point must already be p1.
    const Pt c1 = p1 + (p2 - p0) * (1.0 / 6.0);
    const Pt c2 = p2 - (p3 - p1) * (1.0 / 6.0);
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p2.x, p2.y);
}
}  // namespace

void smoothClosedPath(cairo_t* cr, const Poly& pts) {
    const std::size_t n = pts.size();
    if (n < 3) return;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbours wrap around the ring; adding n before subtracting 1 keeps the unsigned index
        // from underflowing at i = 0.
        catmullSegment(cr, pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]);
    }
    cairo_close_path(cr);
}

void smoothOpenPath(cairo_t* cr, const Poly& pts) {
    const std::size_t n = pts.size();
    if (n < 2) return;
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The end points stand in for their missing neighbours, so two points give a straight
        // line.
        const Pt p0 = i == 0 ? pts[0] : pts[i - 1];
        const Pt p3 = i + 2 < n ? pts[i + 2] : pts[n - 1];
        catmullSegment(cr, p0, pts[i], pts[i + 1], p3);
    }
}

void polyPath(cairo_t* cr, const Poly& pts) {
    if (pts.empty()) return;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points, double rot) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // With rot 0 the first tip points up. Outer and inner corners alternate, so 5 points make
        // 10 corners, 36 degrees apart.
        const double a = rot - kPi / 2 + i * kPi / points;
        const double r = (i % 2 == 0) ? rOuter : rInner;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void heartPath(cairo_t* cr, double cx, double cy, double s) {
    const double k = s / 2;
    cairo_new_sub_path(cr);
    // Starts at the bottom tip, goes up the left lobe to the notch and back down the right. For s
    // = 100 the tip is 45 below cy and the notch 22.5 above.
    cairo_move_to(cr, cx, cy + 0.9 * k);
    cairo_curve_to(cr, cx - 1.25 * k, cy + 0.05 * k, cx - 1.05 * k, cy - 1.05 * k, cx, cy - 0.45 * k);
    cairo_curve_to(cr, cx + 1.05 * k, cy - 1.05 * k, cx + 1.25 * k, cy + 0.05 * k, cx, cy + 0.9 * k);
    cairo_close_path(cr);
}

void fillStroke(cairo_t* cr, Rgb fill, Rgb line, double lw) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    if (lw > 0) {
        cairo_set_line_width(cr, lw);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, line);
        cairo_stroke(cr);
    } else {
        // Without a stroke to consume it, the preserved path would leak into the next shape.
        cairo_new_path(cr);
    }
}

// y0 and y1 are positions in user space, not relative to the shape; beyond them the end colours
// continue. Pass preserve when an outline is to follow.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    // Drops only this function's reference; the context keeps its own while the pattern is its
    // source.
    cairo_pattern_destroy(p);
}

void strokeOutlined(cairo_t* cr, Rgb colour, double lw, Rgb line, double outlineW) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (outlineW > 0) {
        // The wider line goes underneath: lw 10 with outlineW 2 strokes 14, leaving 2 visible on
        // each side and around the ends.
        cairo_set_line_width(cr, lw + 2 * outlineW);
        setColor(cr, line);
        cairo_stroke_preserve(cr);
    }
    cairo_set_line_width(cr, lw);
    setColor(cr, colour);
    cairo_stroke(cr);
}

void glossyDisc(cairo_t* cr, double cx, double cy, double r, Rgb base) {
    // Drop shadow, body with a light from the top left, rim, and a highlight.
    circlePath(cr, cx + r * 0.04, cy + r * 0.07, r);
    setColor(cr, grey(0, 0.22));
    cairo_fill(cr);
    circlePath(cr, cx, cy, r);
    // The light's centre sits up and left of the disc's, and the outer circle reaches slightly
    // past the rim. The stops ignore alpha, so the body is opaque even for a translucent base.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r * 1.05);
    const Rgb hi = tone(base, 1.45), lo = tone(base, 0.72);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 0.6, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    // The minimum keeps small discs outlined: r = 20 would give 1.4 and gets 2.
    cairo_set_line_width(cr, std::max(2.0, r * 0.07));
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    circlePath(cr, cx, cy, r * 0.86);
    setColor(cr, withAlpha(ink::white, 0.35));
    cairo_set_line_width(cr, std::max(1.5, r * 0.04));
    cairo_stroke(cr);
    ellipsePath(cr, cx - r * 0.28, cy - r * 0.5, r * 0.38, r * 0.18);
    setColor(cr, withAlpha(ink::white, 0.55));
    cairo_fill(cr);
}

void glossyPanel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb base, double lw) {
    roundRectPath(cr, x + 3, y + 5, w - 3, h - 5, radius);
    setColor(cr, grey(0, 0.2));
    cairo_fill(cr);
    // Insetting by half the line keeps the outline inside the box, and 3 and 5 units stay free for
    // the shadow. With w = 100 and lw = 4 the outline spans 0..97 and the shadow 3..100.
    roundRectPath(cr, x + lw / 2, y + lw / 2, w - lw - 3, h - lw - 5, radius);
    fillVertical(cr, y, y + h, tone(base, 1.35), tone(base, 0.85), true);
    cairo_set_line_width(cr, lw);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    roundRectPath(cr, x + lw * 2, y + lw * 2, w - lw * 4 - 3, (h - lw * 4) * 0.42, radius * 0.8);
    setColor(cr, withAlpha(ink::white, 0.22));
    cairo_fill(cr);
}

void sparkle(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - r);
    // Both control points coincide near the centre, which pulls each side inward and leaves four
    // thin tips.
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
}

namespace {
void selectLabelFont(cairo_t* cr, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
}
}  // namespace

// Measures the inked width, so leading and trailing spaces do not count. Uses the same font setup
// as label, so the two agree.
double labelWidth(cairo_t* cr, std::string_view text, double size) {
    selectLabelFont(cr, size);
    // A string_view need not end in a null, which cairo requires.
    const std::string s(text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    return ext.width;
}

void label(cairo_t* cr, std::string_view text, double cx, double cy, double size, Rgb fill, Rgb line, double lineW) {
    selectLabelFont(cr, size);
    const std::string s(text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_new_path(cr);
    // Centres the ink rather than the text origin: width 40 and x_bearing 2 at cx = 100 put the
    // origin at 78 and the ink at 80..120.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr, s.c_str());
    if (lineW > 0) {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The fill drawn next covers the inner half of the stroke, so doubling leaves lineW
        // visible outside the letters.
        cairo_set_line_width(cr, lineW * 2);
        setColor(cr, line);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
}

}  // namespace gen
