// The character and her hair. Hair is drawn in design-grid space (points of the
// 768 x 1024 portrait grid, y up), so every stage picture lines up with the character
// picture exactly where the scenes place them; a picture is a window onto that space.
#pragma once

#include <cstdint>

#include "Paint.h"

namespace gen {

enum class HairStyle { LongStraight, Bun, TwoBraids, SidePonytail, SideBraid, Curly };

// One hair design: where its scene puts the hair sprites and how big every stage picture
// is (all stages of a design share one size, so changing the picture keeps the layout).
struct HairDesignRow {
    int design;                 // 1..6
    HairStyle style;            // what the finished design looks like
    double cx, cy;              // grid centre of the hair sprite
    int w, h;                   // size of every stage picture
    int firstStage, lastStage;  // Hair_DesignN_first.png .. Hair_DesignN_last.png
    double underCx, underCy;    // grid centre of the picture below the hair (designs 2 and 5)
    int underW, underH;         // its size; 0 when the design has none
};

// Sizes are chosen so that every picture covers all the strokes of its design (they run
// over x 150..630, y 110..800) around the face at (383, 500).
inline constexpr HairDesignRow kHairDesigns[] = {
    // design style                    cx   cy    w    h  first last  underCx underCy underW underH
    {1, HairStyle::LongStraight, 400, 425, 500, 790, 1, 11, 0, 0, 0, 0},
    {2, HairStyle::Bun, 386, 471, 488, 762, 1, 18, 385, 480, 300, 660},
    {3, HairStyle::TwoBraids, 388, 402, 484, 836, 1, 20, 0, 0, 0, 0},
    {4, HairStyle::SidePonytail, 438, 455, 576, 730, 1, 19, 0, 0, 0, 0},
    {5, HairStyle::SideBraid, 322, 385, 616, 870, 2, 17, 334, 405, 592, 830},
    {6, HairStyle::Curly, 388, 343, 500, 954, 1, 20, 0, 0, 0, 0},
};

[[nodiscard]] constexpr const HairDesignRow& hairDesign(int design) { return kHairDesigns[design - 1]; }

struct HairPalette {
    Rgb fill, shade, strand, outline, shine;
};

// Light greys: the scenes tint the hair, and a tint multiplies these tones.
inline constexpr HairPalette kGreyHair{grey(0.94), grey(0.80), grey(0.70), grey(0.46), grey(1.0)};
// What the grey hair looks like under the tint the design scenes start with.
inline constexpr Rgb kStartTint = rgb(227, 185, 136);
inline constexpr HairPalette kBlondHair{multiply(grey(0.94), kStartTint), multiply(grey(0.80), kStartTint),
                                        multiply(grey(0.70), kStartTint), multiply(grey(0.46), kStartTint),
                                        multiply(grey(1.0), kStartTint)};
// The spa hair is not tinted, so it carries its own colour.
inline constexpr HairPalette kBrownHair{rgb(150, 96, 62), rgb(120, 74, 46), rgb(98, 58, 36), rgb(62, 36, 22),
                                        rgb(205, 150, 110)};

// Where the head is, in grid points, and how the hair falls around it.
struct HeadGeom {
    Pt face;                                // centre of the face
    double faceRx, faceRy;                  // face half-width and half-height
    Pt crown;                               // centre of the hair cap
    double crownRx, crownTop, crownBottom;  // half-width, upper and lower half-heights of the cap
    double hairline;                        // top of the face opening (the fringe hangs below it)
    double outerTop, outerBottom;           // outer edge of the side hair, from the face centre, at top and tips
    double innerGap, innerGapLow;           // inner edge of the side hair beside the face and below the chin
    double volumeScale;                     // how much a messy stage puffs up (the spa picture is tight)
    bool chinCurtain;                       // hair also hangs in front below the chin (head bent into the basin)
};

// The design scenes' character, whose picture is centred at (384, 404).
inline constexpr HeadGeom kDesignHead{{383, 500}, 82, 100, {383, 552}, 142, 160, 70, 566, 138, 150, 74, 62, 1.0, false};
// The spa character at the basin.
inline constexpr HeadGeom kSpaHead{{376, 468}, 70, 80, {377, 505}, 122, 68, 40, 530, 120, 138, 62, 50, 0.3, true};

// Maps grid points onto a picture whose top-left corner is at grid (left, top).
void enterGridSpace(cairo_t* cr, double left, double top);
// The same for a picture of size w x h centred at grid (cx, cy) with anchor (ax, ay).
void enterSpriteSpace(cairo_t* cr, double cx, double cy, int w, int h, double ax = 0.5, double ay = 0.5);

// A cartoon face in grid space; closed eyes for a relaxed spa guest.
void drawFace(cairo_t* cr, Pt c, double rx, double ry, bool eyesClosed);
// The design character (body in a salon cape, neck, ears, face), in grid space.
void drawDesignBody(cairo_t* cr);

enum class HairLayer { Front, Under };
// Hair of the given style at progress t (0 messy .. 1 finished), in grid space.
void drawHair(cairo_t* cr, const HeadGeom& g, HairStyle style, double t, std::uint64_t seed, const HairPalette& pal,
              HairLayer layer = HairLayer::Front);
// Fills the same outline as drawHair (for the conditioner coat and the dirt over the spa hair).
void hairSilhouettePath(cairo_t* cr, const HeadGeom& g, HairStyle style, double t, std::uint64_t seed);
// Cuts the face opening out of whatever was drawn (the face shows through the hair).
void cutFaceOpening(cairo_t* cr, const HeadGeom& g);

// The character with the finished design (tinted blond), fitted into a box in pixel space.
void drawPortrait(cairo_t* cr, int design, double x, double y, double w, double h);

}  // namespace gen
