// The spa: the guest at the wash basin and the six tools.
//
// The character's pictures are drawn in grid space from the positions the spa scene puts
// them at, so chair, basin, towel, head and hair line up; the tools are drawn in pixel
// space around the points the scene holds them by (their anchors).
#include <array>

#include "Hair.h"
#include "Pictures.h"

namespace gen {
namespace {

// The spa hair is messy enough to want a wash, and brown, since it is never tinted.
constexpr double kSpaHairProgress = 0.5;
// The hair, the conditioner coat and the dirt mask build their shape from the same style, progress
// and seed. They have to change together, or the coat and the dirt would no longer fit the hair
// beneath them.
constexpr std::uint64_t kSpaHairSeed = 77;

// Common entry for the three hair pictures: they share the pair 0.5, 0.97 and differ in position
// and size. Each position has to match the one the scene uses, or that layer slides off the head.
void spaHairSpace(cairo_t* cr, double x, double y, const PictureRow& row) {
    enterSpriteSpace(cr, x, y, row.w, row.h, 0.5, 0.97);
}

// Paints the current path as shiny metal and outlines it, so the caller must have built a path
// first; none is left afterwards. The light runs from x0 to x1, brightest at 40 % of the way, so
// these should be the left and right edges of the shape.
void chrome(cairo_t* cr, double x0, double x1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.62, 0.66, 0.72);
    cairo_pattern_add_color_stop_rgb(p, 0.4, 0.97, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.6, 0.68);
    // The pattern is fixed to the coordinates in force here, so under a rotation the shine turns
    // with the shape. The context holds its own reference, which is why the pattern can be
    // destroyed before the stroke.
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 3);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
}

}  // namespace

// ---------------------------------------------------------------------------------
// The guest

void drawChair(cairo_t* cr, const PictureRow& row) {
    enterSpriteSpace(cr, 385, 487, row.w, row.h);
    // Posts down to the floor behind the basin, then the padded back.
    for (int side : {-1, 1}) {
        // Heights grow upwards in this space. The posts span x 223 to 247 and 523 to 547 and run
        // from 195 up to 335; the back starts at 300 and is painted later, so it hides their upper
        // ends.
        cairo_rectangle(cr, 385 + side * 150 - 12, 195, 24, 140);
        chrome(cr, 385 + side * 150 - 12, 385 + side * 150 + 12);
    }
    roundRectPath(cr, 185, 300, 400, 478, 90);
    // The final true keeps the path after filling, so that the stroke below can outline the same
    // shape. The other gradient fills here rely on it in the same way.
    fillVertical(cr, 778, 300, rgb(190, 120, 230), rgb(130, 70, 190), true);
    cairo_set_line_width(cr, 5);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // The seam lies 25 units inside the edge of the back on all four sides.
    roundRectPath(cr, 210, 325, 350, 428, 70);
    cairo_set_line_width(cr, 3);
    setColor(cr, withAlpha(ink::white, 0.35));
    cairo_stroke(cr);
    for (int y = 0; y < 4; ++y) {  // tufting buttons
        for (int x = 0; x < 3; ++x) {
            // The columns fall at x 270, 385 and 500, centred on the chair's 385, and the rows
            // climb from 380 to 710, within the seam.
            circlePath(cr, 270 + x * 115 + (y % 2) * 0, 380 + y * 110, 7);
            setColor(cr, withAlpha(ink::outline, 0.45));
            cairo_fill(cr);
        }
    }
}

void drawBasinBack(cairo_t* cr, const PictureRow& row) {
    enterSpriteSpace(cr, 383, 155, row.w, row.h);
    // The floor shadow goes first, so that the cabinet standing on it covers its upper part.
    ellipsePath(cr, 383, 66, 230, 14);
    setColor(cr, grey(0, 0.2));
    cairo_fill(cr);
    cairo_new_path(cr);
    // The cabinet tapers towards the floor, from 440 wide at the top to 380 at the bottom, and
    // stays centred on x 383.
    cairo_move_to(cr, 163, 250);
    cairo_line_to(cr, 603, 250);
    cairo_line_to(cr, 573, 70);
    cairo_line_to(cr, 193, 70);
    cairo_close_path(cr);
    fillVertical(cr, 250, 70, rgb(240, 250, 255), rgb(175, 205, 225), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    for (double x : {290.0, 476.0}) {  // cabinet doors
        roundRectPath(cr, x - 78, 88, 156, 140, 14);
        cairo_set_line_width(cr, 3);
        setColor(cr, withAlpha(ink::outline, 0.5));
        cairo_stroke(cr);
        // The knob moves towards the middle on either door: 290 + 62 = 352 and 476 - 62 = 414,
        // each 31 from the centre line at 383. The comparison must use that same centre.
        circlePath(cr, x + (x < 383 ? 62 : -62), 158, 6);
        setColor(cr, ink::outline);
        cairo_fill(cr);
    }
}

void drawBasin(cairo_t* cr, const PictureRow& row) {
    enterSpriteSpace(cr, 378, 232, row.w, row.h);
    cairo_new_path(cr);
    cairo_move_to(cr, 180, 290);
    // A curve does not reach its control points: the bowl's lowest point is 0.25 x 290 + 0.75 x
    // 160 = 192.5, not 160. The shading runs on to 150, so the bowl stops about 70 % of the way to
    // the darker colour.
    cairo_curve_to(cr, 190, 160, 566, 160, 576, 290);
    cairo_close_path(cr);
    fillVertical(cr, 290, 150, rgb(255, 255, 255), rgb(190, 215, 235), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // The rim is 2 units wider than the bowl on each side and is painted over it, which hides the
    // straight line that closes the bowl's path.
    ellipsePath(cr, 378, 290, 200, 26);
    fillStroke(cr, rgb(250, 253, 255), ink::outline, 4);
    // The water shares the rim's centre but is smaller, leaving a white lip of 22 units at the
    // sides and 10 at the front and back.
    ellipsePath(cr, 378, 290, 178, 16);
    fillStroke(cr, rgb(160, 215, 245), withAlpha(ink::outline, 0.6), 2);
    ellipsePath(cr, 330, 292, 50, 5);
    setColor(cr, withAlpha(ink::white, 0.7));
    cairo_fill(cr);
}

void drawTowel(cairo_t* cr, const PictureRow& row) {
    enterSpriteSpace(cr, 397, 609, row.w, row.h);
    // A rolled towel on the headrest, seen around the top of the head.
    roundRectPath(cr, 222, 530, 350, 160, 70);
    fillVertical(cr, 690, 530, rgb(190, 245, 225), rgb(120, 210, 190), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        // The stripes start at heights 560, 605 and 650 and bow upwards by about 11 units in the
        // middle. The highest reaches some 661, clear of the towel's top edge at 690.
        cairo_move_to(cr, 240, 560 + i * 45);
        cairo_curve_to(cr, 330, 575 + i * 45, 460, 575 + i * 45, 555, 560 + i * 45);
        cairo_set_line_width(cr, 9);
        setColor(cr, withAlpha(ink::white, 0.7));
        cairo_stroke(cr);
    }
}

void drawSpaHead(cairo_t* cr, const PictureRow& row) {
    enterSpriteSpace(cr, 376, 476, row.w, row.h);
    const HeadGeom& g = kSpaHead;
    // Painted from back to front: neck, ears, then face. The face has to come last, because it
    // covers the top of the neck and the inner edges of the ears.
    roundRectPath(cr, g.face.x - 30, 330, 60, 110, 18);
    fillStroke(cr, ink::skinShade, ink::outline, 3);
    for (int side : {-1, 1}) {
        // The ear's centre lies 2 units inside the face's edge and its half width is 13, so 11
        // units stick out at each side. Tying it to faceRx keeps the ears attached if the face
        // changes width.
        ellipsePath(cr, g.face.x + side * (g.faceRx - 2), g.face.y - 2, 13, 19);
        fillStroke(cr, ink::skin, ink::outline, 3);
    }
    drawFace(cr, g.face, g.faceRx, g.faceRy, true);
}

void drawSpaHair(cairo_t* cr, const PictureRow& row) {
    spaHairSpace(cr, 378, 568, row);
    // Only this picture paints the hair itself. The coat and the mask are separate layers of the
    // same outline, laid out to fit over it.
    drawHair(cr, kSpaHead, HairStyle::LongStraight, kSpaHairProgress, kSpaHairSeed, kBrownHair);
}

void drawConditionerCoat(cairo_t* cr, const PictureRow& row) {
    spaHairSpace(cr, 381, 559, row);
    // The coat is built on a layer of its own, so the face opening is cut out of the finished coat
    // and the result is painted in one go.
    cairo_push_group(cr);
    hairSilhouettePath(cr, kSpaHead, HairStyle::LongStraight, kSpaHairProgress, kSpaHairSeed);
    cairo_save(cr);
    // The clip keeps the path, which the fill just below still needs. It also confines the swirls,
    // whose centres are spread over a plain rectangle, to the outline of the hair.
    cairo_clip_preserve(cr);
    setColor(cr, rgb(255, 246, 236, 0.9));
    cairo_fill(cr);
    Rng rng(5);
    for (int i = 0; i < 40; ++i) {  // creamy swirls
        const double x = rng.range(230, 525), y = rng.range(135, 580), r = rng.range(8, 18);
        cairo_new_path(cr);
        // Draws named one by one so that every compiler takes them in this order.
        const double endAngle = rng.range(7, 10);
        // The end angle is at least 7 and the start at most 6, so an arc spans between 1 and 10
        // radians; from about 6.3 on it is a full ring. Drawing the two in the other order would
        // change every swirl.
        const double startAngle = rng.range(0, 6);
        cairo_arc(cr, x, y, r, startAngle, endAngle);
        cairo_set_line_width(cr, 3);
        setColor(cr, rgb(255, 215, 230, 0.9));
        cairo_stroke(cr);
    }
    // Drops the clip before the opening is cut, so that the cut is not limited by the hair's
    // outline.
    cairo_restore(cr);
    cutFaceOpening(cr, kSpaHead);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void drawDirtMask(cairo_t* cr, const PictureRow& row) {
    spaHairSpace(cr, 378, 561, row);
    cairo_push_group(cr);
    hairSilhouettePath(cr, kSpaHead, HairStyle::LongStraight, kSpaHairProgress, kSpaHairSeed);
    // Here the outline serves only as a clip and is used up by it. Nothing is filled as a base, so
    // the hair shows between the smudges.
    cairo_clip(cr);
    Rng rng(9);
    for (int i = 0; i < 34; ++i) {  // smudges and flecks of dirt
        const double x = rng.range(235, 520), y = rng.range(140, 575);
        // The height is drawn before the width, and the opacity comes last, inside the colour
        // call. That order decides how the dirt looks, so it belongs to the picture as much as the
        // ranges do.
        const double ry = rng.range(10, 24);
        const double rx = rng.range(14, 34);
        ellipsePath(cr, x, y, rx, ry);
        // Each smudge is see-through, so places where several overlap look dirtier.
        setColor(cr, rgb(95, 80, 60, rng.range(0.25, 0.45)));
        cairo_fill(cr);
    }
    // The flecks continue with the same generator, so changing the number of smudges above also
    // moves every fleck.
    for (int i = 0; i < 90; ++i) {
        const double r = rng.range(1.5, 3.5);
        const double y = rng.range(140, 575);
        const double x = rng.range(235, 520);
        circlePath(cr, x, y, r);
        setColor(cr, rgb(70, 55, 40, 0.6));
        cairo_fill(cr);
    }
    // Lifts the hair clip so that the opening can be cut freely. Popping the group brings back the
    // drawing state from before it was pushed.
    cairo_reset_clip(cr);
    cutFaceOpening(cr, kSpaHead);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void drawLather(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // Each row holds centre x, centre y and radius. The radius is a fraction of the width alone,
    // so bubbles stay round in a picture that is not square. Across, the circles reach from 0.04
    // to 0.98 of the width, which leaves a little room for their outline. Later rows are painted
    // over earlier ones.
    static constexpr std::array<std::array<double, 3>, 8> kFoam{{{0.5, 0.55, 0.3},
                                                                 {0.27, 0.6, 0.22},
                                                                 {0.73, 0.58, 0.23},
                                                                 {0.4, 0.32, 0.2},
                                                                 {0.62, 0.3, 0.18},
                                                                 {0.18, 0.38, 0.14},
                                                                 {0.85, 0.38, 0.13},
                                                                 {0.5, 0.8, 0.15}}};
    for (auto [fx, fy, fr] : kFoam) {
        const double x = fx * w, y = fy * h, r = fr * w;
        circlePath(cr, x, y, r);
        // The bright centre is shifted up and to the left by 0.3 of the radius, on the same side
        // as the white glint below, so all bubbles seem lit from one direction.
        cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, r * 0.1, x, y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.82, 0.9, 1.0, 1);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        cairo_set_line_width(cr, 1.5);
        setColor(cr, rgb(150, 185, 220));
        cairo_stroke(cr);
        circlePath(cr, x - r * 0.35, y - r * 0.35, r * 0.18);
        setColor(cr, ink::white);
        cairo_fill(cr);
    }
}

void drawWaterDrop(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2, 1.5);
    // The first control point lies well below the tip and keeps it pointed; the second is level
    // with the bottom, which makes the base round. The side reaches 0.84 of the width at its
    // widest, short of the control points at 0.95. The next curve mirrors this one back to the
    // tip.
    cairo_curve_to(cr, w * 0.95, h * 0.55, w * 0.95, h - 1.5, w / 2, h - 1.5);
    cairo_curve_to(cr, w * 0.05, h - 1.5, w * 0.05, h * 0.55, w / 2, 1.5);
    fillVertical(cr, 0, h, rgb(190, 230, 255), rgb(70, 160, 240), true);
    cairo_set_line_width(cr, 1.5);
    setColor(cr, rgb(40, 110, 190));
    cairo_stroke(cr);
    ellipsePath(cr, w * 0.38, h * 0.62, w * 0.12, h * 0.12);
    setColor(cr, withAlpha(ink::white, 0.9));
    cairo_fill(cr);
}

void drawShelf(cairo_t* cr, const PictureRow& row) {
    const double w = row.w;
    // The brackets are placed from both ends, so they follow the picture's width, while all
    // heights are fixed. They start at y 18 and the board covers down to 20, hiding their top
    // edges.
    for (double x : {34.0, w - 34.0}) {  // brackets
        cairo_new_path(cr);
        polyPath(cr, {{x - 10, 18}, {x + 10, 18}, {x, 38}});
        fillStroke(cr, grey(0.85), ink::outline, 2.5);
    }
    roundRectPath(cr, 3, 4, w - 6, 16, 7);
    fillVertical(cr, 4, 20, rgb(250, 215, 175), rgb(205, 150, 105), true);
    cairo_set_line_width(cr, 3);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    cairo_rectangle(cr, 12, 8, w - 24, 3);
    setColor(cr, withAlpha(ink::white, 0.5));
    cairo_fill(cr);
}

// ---------------------------------------------------------------------------------
// Tools

void drawShampoo(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // Pump head with its spout to the right: the nozzle is where the hit box sits.
    roundRectPath(cr, 38, 26, 16, 24, 4);
    fillStroke(cr, grey(0.95), ink::outline, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 12);
    cairo_line_to(cr, 60, 12);
    // The spout ends at x 80, between y 16 and 24. Moving it also means moving the point the scene
    // treats as the nozzle.
    cairo_line_to(cr, 80, 16);
    cairo_line_to(cr, 80, 24);
    cairo_line_to(cr, 60, 24);
    cairo_line_to(cr, 60, 28);
    cairo_line_to(cr, 30, 28);
    cairo_close_path(cr);
    fillStroke(cr, ink::white, ink::outline, 3);
    // Body and label stretch with the picture's size, but the pump and the bubbles stay at fixed
    // places. A new width would need those moved by hand to stay centred.
    roundRectPath(cr, 12, 46, w - 24, h - 50, 20);
    fillVertical(cr, 46, h, rgb(255, 170, 210), rgb(235, 80, 150), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    roundRectPath(cr, 20, 70, w - 40, 50, 10);
    fillStroke(cr, ink::white, withAlpha(ink::outline, 0.6), 2);
    for (auto [x, y, r] :
         std::array<std::array<double, 3>, 4>{{{36, 92, 9}, {52, 86, 7}, {56, 102, 8}, {42, 108, 5}}}) {
        circlePath(cr, x, y, r);
        fillStroke(cr, rgb(200, 235, 255), ink::sky, 2);
    }
    // The shine is painted last, since it crosses the left edge of the label as well as the body.
    roundRectPath(cr, 18, 54, 8, 60, 4);
    setColor(cr, withAlpha(ink::white, 0.5));
    cairo_fill(cr);
}

void drawConditioner(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    roundRectPath(cr, 26, 10, 38, 34, 8);  // flip cap
    fillStroke(cr, ink::purple, ink::outline, 3);
    roundRectPath(cr, 40, 4, 10, 10, 3);
    fillStroke(cr, ink::lilac, ink::outline, 2);
    cairo_new_path(cr);
    // Runs clockwise from the shoulder. The outline is mirrored about x = 45: 24 pairs with 66, 12
    // with 78 and 14 with 76, so a change on one side needs its partner on the other. The label
    // and heart are placed from the width and line up with it when that is 90.
    cairo_move_to(cr, 24, 44);
    cairo_line_to(cr, 66, 44);
    cairo_curve_to(cr, 80, 52, 80, 60, 78, 80);
    cairo_line_to(cr, 76, h - 10);
    cairo_curve_to(cr, 76, h - 4, 70, h - 4, 64, h - 4);
    cairo_line_to(cr, 26, h - 4);
    cairo_curve_to(cr, 20, h - 4, 14, h - 4, 14, h - 10);
    cairo_line_to(cr, 12, 80);
    cairo_curve_to(cr, 10, 60, 10, 52, 24, 44);
    cairo_close_path(cr);
    fillVertical(cr, 44, h, rgb(225, 205, 255), rgb(160, 120, 230), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    roundRectPath(cr, 20, 72, w - 40, 46, 10);
    fillStroke(cr, ink::white, withAlpha(ink::outline, 0.6), 2);
    heartPath(cr, w / 2, 96, 30);
    fillStroke(cr, ink::pink, ink::outline, 2);
    roundRectPath(cr, 18, 58, 7, 58, 3.5);
    setColor(cr, withAlpha(ink::white, 0.5));
    cairo_fill(cr);
}

void drawShower(cairo_t* cr, const PictureRow& row) {
    // Held near the top left (anchor 0.1, 0.85) by its head; the handle runs down to the right.
    const bool running = row.a == 1;
    cairo_new_path(cr);
    // The hose goes first because its upper end lies under the thick handle, which stops at nearly
    // the same point.
    cairo_move_to(cr, 112, 150);
    cairo_curve_to(cr, 126, 160, 130, 170, 132, 180);
    strokeOutlined(cr, grey(0.6), 8, ink::outline, 2);
    cairo_new_path(cr);
    cairo_move_to(cr, 46, 48);
    cairo_line_to(cr, 110, 148);
    strokeOutlined(cr, rgb(120, 215, 225), 22, ink::outline, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, 58, 66);
    cairo_line_to(cr, 104, 138);
    cairo_set_line_width(cr, 5);
    setColor(cr, withAlpha(ink::white, 0.6));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 34, 36);
    // 0.75 radians is about 43 degrees, clockwise on screen since y points down. The plate, 10 px
    // along the turned axis, therefore faces down and to the left, with its centre near (27, 43).
    cairo_rotate(cr, 0.75);
    ellipsePath(cr, 0, 0, 32, 22);
    chrome(cr, -32, 32);
    ellipsePath(cr, 0, 10, 26, 10);
    fillStroke(cr, running ? rgb(150, 215, 255) : rgb(200, 225, 240), ink::outline, 2.5);
    for (int i = -2; i <= 2; ++i) {
        // The holes sit at -18, -9, 0, 9 and 18 along the plate, inside its half width of 26.
        circlePath(cr, i * 9, 10, 2.2);
        setColor(cr, ink::outline);
        cairo_fill(cr);
    }
    // Ends the rotation, so the drops below are placed in plain picture coordinates and stay
    // upright.
    cairo_restore(cr);
    if (running) {  // water leaving the head
        Rng rng(3);
        for (int i = 0; i < 7; ++i) {
            const double x = rng.range(4, 40), y = rng.range(52, 120);
            ellipsePath(cr, x, y, 3.5, 6);
            fillStroke(cr, withAlpha(ink::water, 0.85), withAlpha(ink::white, 0.9), 1.2);
        }
    }
}

void drawSteamer(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    // Nozzle to the top left, where the steam comes out.
    cairo_new_path(cr);
    cairo_move_to(cr, 52, 44);
    cairo_curve_to(cr, 36, 30, 26, 24, 16, 14);
    strokeOutlined(cr, grey(0.92), 14, ink::outline, 3);
    ellipsePath(cr, 14, 12, 11, 8);
    fillStroke(cr, grey(0.8), ink::outline, 3);
    cairo_new_path(cr);  // handle
    // With y pointing down, the arc from -pi/2 to pi/2 goes from top to bottom by way of the
    // right, so the open side faces the body.
    cairo_arc(cr, w - 26, h * 0.58, 22, -kPi / 2, kPi / 2);
    strokeOutlined(cr, ink::purple, 9, ink::outline, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, 30, h - 8);
    // The dome stays well below its control points at 40 and 30: in a picture 120 px high its
    // middle is near y 54.
    cairo_curve_to(cr, 28, 40, 110, 30, 108, h - 8);
    cairo_close_path(cr);
    fillVertical(cr, 30, h, rgb(220, 255, 245), rgb(110, 210, 190), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // The base plate starts 10 px above the flat bottom of the body and hides the line that closes
    // it.
    roundRectPath(cr, 26, h - 18, 86, 14, 6);
    fillStroke(cr, ink::purple, ink::outline, 3);
    circlePath(cr, 70, 72, 7);
    fillStroke(cr, ink::green, ink::outline, 2);
    ellipsePath(cr, 54, 56, 12, 6);
    setColor(cr, withAlpha(ink::white, 0.6));
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {  // a wisp of steam
        // The circles lie at (8, 6), (14, 5) and (20, 4) with radii 5, 6 and 7, close enough to
        // merge into one cloud over the nozzle's mouth.
        circlePath(cr, 8 + i * 6, 6 - i * 1.0, 5 + i);
        setColor(cr, withAlpha(ink::white, 0.7));
        cairo_fill(cr);
    }
}

// All coordinates are fixed and the row is not consulted, so a different size in the table would
// crop or pad the dryer instead of scaling it.
void drawDryer(cairo_t* cr, const PictureRow&) {
    // Held at (0.73, 0.86): by the barrel near the nozzle, which points up and to the right
    // where the air stream goes.
    cairo_new_path(cr);  // handle
    cairo_move_to(cr, 62, 96);
    cairo_line_to(cr, 28, 140);
    strokeOutlined(cr, ink::purple, 28, ink::outline, 3);
    circlePath(cr, 46, 120, 5);
    fillStroke(cr, ink::yellow, ink::outline, 2);
    cairo_save(cr);
    cairo_translate(cr, 66, 76);
    // Turns the barrel about 41 degrees anticlockwise, so it can be drawn lying flat from x 0 to
    // 104. The middle of its mouth lands near (144, 7) in the picture.
    cairo_rotate(cr, -0.72);
    cairo_new_path(cr);  // barrel
    cairo_move_to(cr, 0, -30);
    cairo_line_to(cr, 104, -20);
    cairo_line_to(cr, 104, 20);
    cairo_line_to(cr, 0, 30);
    cairo_close_path(cr);
    // The gradient is set inside the rotation, so the shading runs across the barrel, from one
    // long side to the other.
    fillVertical(cr, -30, 30, rgb(255, 170, 215), rgb(225, 80, 150), true);
    cairo_set_line_width(cr, 3.5);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    ellipsePath(cr, 104, 0, 8, 20);
    fillStroke(cr, rgb(90, 60, 100), ink::outline, 3);
    cairo_rectangle(cr, 10, -22, 86, 6);
    setColor(cr, withAlpha(ink::white, 0.5));
    cairo_fill(cr);
    cairo_restore(cr);
    // Painted after the handle and the barrel because it covers the ends of both and joins them
    // into one body.
    circlePath(cr, 60, 80, 40);  // motor housing with a vent
    fillVertical(cr, 40, 120, rgb(255, 185, 225), rgb(215, 90, 160), true);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    cairo_new_path(cr);
    for (int q = 0; q <= 50; ++q) {
        // Sixteen steps make a turn, so 50 steps wind a little over three times. The radius
        // shrinks from 26 to about 2.8, which keeps the spiral well inside the housing's 40 and
        // stops it short of the centre.
        const double a = q * kPi / 8, r = 26 * (1 - q / 56.0);
        const double x = 60 + std::cos(a) * r, y = 80 + std::sin(a) * r;
        if (q == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_set_line_width(cr, 2.5);
    setColor(cr, withAlpha(ink::outline, 0.7));
    cairo_stroke(cr);
    ellipsePath(cr, 46, 60, 12, 7);
    setColor(cr, withAlpha(ink::white, 0.6));
    cairo_fill(cr);
}

void drawPerfume(cairo_t* cr, const PictureRow& row) {
    const double w = row.w, h = row.h;
    const bool pressed = row.a == 1;
    // How far the spray head sinks, in pixels. The nozzle hole and the near end of the tube use it
    // as well, so they stay attached, while the neck, the bulb's centre and the bottle do not
    // move.
    const double press = pressed ? 6 : 0;
    // The spray head sits at 0.35 of the width, 42 px above the middle, where the mist starts.
    cairo_new_path(cr);  // tube to the squeeze bulb
    cairo_move_to(cr, 44, 34 + press);
    cairo_curve_to(cr, 58, 30, 66, 28, 72, 34);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    // A squeezed bulb is narrower, 9 instead of 12, but keeps its height.
    ellipsePath(cr, 76, 40, pressed ? 9 : 12, 13);
    fillStroke(cr, ink::pink, ink::outline, 3);
    roundRectPath(cr, 22, 34, 20, 18, 4);  // neck
    fillStroke(cr, ink::yellow, ink::outline, 3);
    // At rest the head ends at y 34, just where the neck begins. Pressed, it reaches 40 and hides
    // 6 px of the neck, so it must be painted after it.
    roundRectPath(cr, 18, 12 + press, 28, 22, 6);  // spray head
    fillStroke(cr, rgb(255, 230, 120), ink::outline, 3);
    circlePath(cr, 18, 22 + press, 3);
    setColor(cr, ink::outline);
    cairo_fill(cr);
    // Glass body.
    ellipsePath(cr, w * 0.45, h * 0.68, w * 0.4, h * 0.27);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, h * 0.4, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.8, 0.92, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.85, 0.4, 0.75, 0.95);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 4);
    setColor(cr, ink::outline);
    cairo_stroke(cr);
    heartPath(cr, w * 0.45, h * 0.7, 30);
    fillStroke(cr, withAlpha(ink::white, 0.8), withAlpha(ink::outline, 0.5), 1.5);
    ellipsePath(cr, w * 0.3, h * 0.58, 7, 11);
    setColor(cr, withAlpha(ink::white, 0.7));
    cairo_fill(cr);
    if (pressed) {  // a puff of scent at the nozzle
        for (int i = 0; i < 4; ++i) {
            // The puffs move from (10, 12) to (4, 24) while their radius grows from 4 to 7, so the
            // scent spreads as it drifts left and down.
            circlePath(cr, 10 - i * 2.0, 16 + i * 4.0 - 4, 4 + i);
            setColor(cr, withAlpha(ink::rose, 0.75));
            cairo_fill(cr);
        }
    }
}

}  // namespace gen
