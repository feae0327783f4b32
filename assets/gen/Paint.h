// Small vector-drawing vocabulary shared by every picture of the placeholder art.
// All helpers draw with cairo into whatever user space the caller has set up; the
// pictures in pixel space (y down) and the character and hair in design-grid space
// (y up, see Hair.h) use the same calls.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gen {

inline constexpr double kPi = 3.14159265358979323846;

// A colour with straight (not premultiplied) alpha, channels 0..1.
struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

[[nodiscard]] constexpr Rgb rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
[[nodiscard]] constexpr Rgb grey(double v, double a = 1.0) { return {v, v, v, a}; }
[[nodiscard]] constexpr Rgb mix(Rgb x, Rgb y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// Darker (k < 1) or lighter towards white (k > 1) version of a colour.
[[nodiscard]] constexpr Rgb tone(Rgb c, double k) {
    if (k <= 1) return {c.r * k, c.g * k, c.b * k, c.a};
    const double t = k - 1;
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}
[[nodiscard]] constexpr Rgb withAlpha(Rgb c, double a) { return {c.r, c.g, c.b, a}; }
// Multiplies two colours, as the engine's tint does.
[[nodiscard]] constexpr Rgb multiply(Rgb c, Rgb tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a}; }

// The palette of the cartoon look.
namespace ink {
inline constexpr Rgb outline = rgb(74, 40, 84);
inline constexpr Rgb white = rgb(255, 255, 255);
inline constexpr Rgb pink = rgb(255, 120, 180);
inline constexpr Rgb rose = rgb(255, 170, 200);
inline constexpr Rgb purple = rgb(160, 100, 220);
inline constexpr Rgb lilac = rgb(200, 170, 240);
inline constexpr Rgb teal = rgb(60, 195, 200);
inline constexpr Rgb mint = rgb(150, 230, 210);
inline constexpr Rgb sky = rgb(120, 190, 255);
inline constexpr Rgb yellow = rgb(255, 215, 70);
inline constexpr Rgb orange = rgb(255, 150, 60);
inline constexpr Rgb green = rgb(90, 200, 110);
inline constexpr Rgb red = rgb(235, 70, 80);
inline constexpr Rgb skin = rgb(255, 222, 196);
inline constexpr Rgb skinShade = rgb(244, 186, 160);
inline constexpr Rgb cheek = rgb(255, 140, 150);
inline constexpr Rgb water = rgb(110, 190, 255);
}  // namespace ink

// Deterministic random numbers (splitmix64), so a picture is the same on every build.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uni() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uni(); }
    // Uniform in [-1, 1).
    double signedUnit() { return uni() * 2 - 1; }
};

struct Pt {
    double x = 0, y = 0;
};
[[nodiscard]] constexpr Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
[[nodiscard]] constexpr Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
[[nodiscard]] constexpr Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
[[nodiscard]] inline double length(Pt a) { return std::hypot(a.x, a.y); }
[[nodiscard]] inline Pt lerp(Pt a, Pt b, double t) { return a + (b - a) * t; }
[[nodiscard]] constexpr double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Point at u (0..1) on the quadratic Bezier from a through control c to b.
[[nodiscard]] inline Pt quadPoint(Pt a, Pt c, Pt b, double u) { return lerp(lerp(a, c, u), lerp(c, b, u), u); }
[[nodiscard]] constexpr double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
[[nodiscard]] constexpr double smooth(double v) {
    const double t = clamp01(v);
    return t * t * (3 - 2 * t);
}

using Poly = std::vector<Pt>;

void setColor(cairo_t* cr, Rgb c);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
void circlePath(cairo_t* cr, double cx, double cy, double r);
void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
// A closed smooth curve through the points (Catmull-Rom turned into Bezier segments).
void smoothClosedPath(cairo_t* cr, const Poly& pts);
// An open smooth curve through the points.
void smoothOpenPath(cairo_t* cr, const Poly& pts);
void polyPath(cairo_t* cr, const Poly& pts);
// n-pointed star, first point straight "up" in a y-down space (rot in radians).
void starPath(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points, double rot = 0);
// Heart of about size s across, tip pointing down in a y-down space.
void heartPath(cairo_t* cr, double cx, double cy, double s);

// Fills the current path, then strokes it with an outline of width lw (the path is consumed).
void fillStroke(cairo_t* cr, Rgb fill, Rgb line, double lw);
// Fills the current path with a vertical gradient from top colour (at y0) to bottom colour (at y1).
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, bool preserve = false);
// Strokes the current path twice, wide in the outline colour and narrower in the colour,
// so a line reads as an outlined ribbon (the path is consumed).
void strokeOutlined(cairo_t* cr, Rgb colour, double lw, Rgb line, double outlineW);

// A glossy round button body filling a circle.
void glossyDisc(cairo_t* cr, double cx, double cy, double r, Rgb base);
// A glossy rounded panel.
void glossyPanel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb base, double lw = 5);
// Soft white sparkle (four points) used to decorate pictures.
void sparkle(cairo_t* cr, double cx, double cy, double r, Rgb c);

// Centred bold label with an outline (pixel space only: text is never mirrored).
void label(cairo_t* cr, std::string_view text, double cx, double cy, double size, Rgb fill, Rgb line, double lineW);
// Width of a label in the same font, for fitting text into a box.
[[nodiscard]] double labelWidth(cairo_t* cr, std::string_view text, double size);

}  // namespace gen
