#pragma once
// What makes each of the six hair designs its own: the set-up values, the
// combing stages (where the arrow, the hidden path box and the three hidden
// targets lie) and what completing each stage does. The design scene
// (HairDesignBase) reads these rows and nothing else differs between the
// designs, so a change to a design is a change to one row here.
//
// Positions are grid points (768 x 1024, origin bottom-left), rotations node
// degrees (clockwise on screen), times seconds.
//
// A stage row holds the full state in which the stage is traced. Its
// completion has two groups of steps: `now` runs when the finger lifts, and
// `later` runs when a one-shot timer of `delay` seconds fires. That timer
// calls Hair_Comb<timer>; a row with a delay and no timer is the last stage,
// whose timer is the design's completion (the celebration).

#include <array>
#include <cstdint>
#include <span>

#include "kit/VyrGrid.h"

namespace tavolin::design {

// --- types ------------------------------------------------------------------------

enum class Flip : std::uint8_t { None = 0, X = 1, Y = 2, XY = 3 };

[[nodiscard]] constexpr bool flipsX(Flip f) { return (static_cast<int>(f) & 1) != 0; }
[[nodiscard]] constexpr bool flipsY(Flip f) { return (static_cast<int>(f) & 2) != 0; }

/// The visible guide arrow: "arrow_1.png" or "arrow_2.png".
struct ArrowPose {
    std::uint8_t picture = 1;
    Flip flip = Flip::None;
    float rotation = 0.f;
    GridPoint at;
};

/// How a path box scale is read against the grid factors.
enum class ScaleBasis : std::uint8_t {
    Axes,      ///< x times fx across, y times fy down
    UniformX,  ///< x times fx on both axes
    Grid,      ///< x times gridScale on both axes
};

struct PathScale {
    float x = 1.f;
    float y = 1.f;
    ScaleBasis basis = ScaleBasis::Axes;
};

/// The hidden "arrow_intersect.png": the finger's box must overlap its box.
struct PathBox {
    float rotation = 0.f;
    GridPoint at;
    PathScale scale;
};

/// One step of a stage completion.
enum class Op : std::uint8_t {
    End = 0,          ///< closes a group (groups are zero-padded)
    HairPicture,      ///< hair shows picture `number` at once
    HairFrames,       ///< hair plays pictures number .. number+count-1, `seconds` each
    Appreciation,     ///< the next sound of the appreciation cycle
    Burst,            ///< sparkle burst where the arrow stands now
    CombMove,         ///< comb moves to `at` in `seconds`
    CombTurn,         ///< comb turns to `angle` in `seconds`
    CombAway,         ///< comb shrinks to nothing in `seconds`, is hidden and parked
    ArrowGlide,       ///< arrow moves and turns to the next row in 0.5 s
    ArrowGlideFrom0,  ///< the same, its rotation first set to 0
    ArrowTurn,        ///< arrow jumps to the next row's place, turns there in 0.5 s
    ArrowShrink,      ///< arrow scales to 0 in `seconds`
    NextStage,        ///< the next row's targets (and arrow, unless it is moving) placed
};

struct Step {
    Op op = Op::End;
    std::uint8_t number = 0;
    std::uint8_t count = 0;
    float seconds = 0.f;
    float angle = 0.f;
    GridPoint at;

    constexpr Step() = default;
    constexpr Step(Op op_, int number_ = 0, int count_ = 0, float seconds_ = 0.f, float angle_ = 0.f,
                   GridPoint at_ = {})
        : op(op_),
          number(std::uint8_t(number_)),
          count(std::uint8_t(count_)),
          seconds(seconds_),
          angle(angle_),
          at(at_) {}
};

/// Longest group in any row is seven steps; the rest is Op::End.
inline constexpr std::size_t kMaxSteps = 8;
using Group = std::array<Step, kMaxSteps>;

struct StageRow {
    ArrowPose arrow;
    PathBox path;
    GridPoint dot1, dot2, dot3;
    Group now;
    float delay = 0.f;
    std::uint8_t timer = 0;  ///< N of Hair_CombN run after `delay`; 0 = the design's completion
    Group later;

    constexpr StageRow(ArrowPose arrow_, PathBox path_, GridPoint dot1_, GridPoint dot2_, GridPoint dot3_, Group now_,
                       float delay_ = 0.f, int timer_ = 0, Group later_ = {})
        : arrow(arrow_),
          path(path_),
          dot1(dot1_),
          dot2(dot2_),
          dot3(dot3_),
          now(now_),
          delay(delay_),
          timer(std::uint8_t(timer_)),
          later(later_) {}
};

struct DesignInfo {
    int number = 0;
    const char* screenName = nullptr;
    const char* underPicture = nullptr;  ///< designs 2 and 5 only
    GridPoint underAt;
    const char* firstHair = nullptr;
    GridPoint hairAt;
    GridPoint combAt;
    /// Stage values below this are handled by finger moves.
    int bound = 0;
    /// Stage k is row k-1.
    std::span<const StageRow> stages;
    // accessories
    float clipButtonsOffX = 0.f;       ///< where Clipart_Button_Hide parks the edit buttons
    bool selectionNeedsStill = false;  ///< a thumbnail tap after a list drag step is ignored
};

// --- step makers (so a row reads like its description) ----------------------------------
//
// The makers and the one-letter flips are short for the rows' sake, too short
// for anywhere else: they live in `rows` with the stage tables, so a file that
// uses the design namespace never sees N, X, Y, XY or grid().

namespace rows {

[[nodiscard]] constexpr Step picture(int n) { return {Op::HairPicture, n, 1}; }
[[nodiscard]] constexpr Step frames(int first, int count, float seconds) {
    return {Op::HairFrames, first, count, seconds};
}
[[nodiscard]] constexpr Step combMove(float x, float y, float seconds) {
    return {Op::CombMove, 0, 0, seconds, 0.f, {x, y}};
}
[[nodiscard]] constexpr Step combTurn(float angle, float seconds) { return {Op::CombTurn, 0, 0, seconds, angle}; }
[[nodiscard]] constexpr Step combAway(float seconds) { return {Op::CombAway, 0, 0, seconds}; }
[[nodiscard]] constexpr Step arrowShrink(float seconds) { return {Op::ArrowShrink, 0, 0, seconds}; }
inline constexpr Step kAppreciation{Op::Appreciation};
inline constexpr Step kBurst{Op::Burst};
inline constexpr Step kGlide{Op::ArrowGlide};
inline constexpr Step kGlideFrom0{Op::ArrowGlideFrom0};
inline constexpr Step kTurn{Op::ArrowTurn};
inline constexpr Step kReady{Op::NextStage};

[[nodiscard]] constexpr ArrowPose arrow(int picture, Flip flip, float rotation, float x, float y) {
    return {std::uint8_t(picture), flip, rotation, {x, y}};
}
[[nodiscard]] constexpr PathBox path(float rotation, float x, float y, PathScale scale = {}) {
    return {rotation, {x, y}, scale};
}
/// "scale x A fx, y B fy"
[[nodiscard]] constexpr PathScale axes(float x, float y) { return {x, y, ScaleBasis::Axes}; }
/// "scale A fx" (uniform)
[[nodiscard]] constexpr PathScale fxUniform(float s) { return {s, s, ScaleBasis::UniformX}; }
/// "scale A x gridScale"
[[nodiscard]] constexpr PathScale grid(float s) { return {s, s, ScaleBasis::Grid}; }

inline constexpr Flip N = Flip::None;
inline constexpr Flip X = Flip::X;
inline constexpr Flip Y = Flip::Y;
inline constexpr Flip XY = Flip::XY;

// --- the stage tables ---------------------------------------------------------------------
// Row k: arrow, path box, dot1, dot2, dot3, then the completion of stage k.

// clang-format off

inline constexpr StageRow kDesign1[] = {
    {arrow(1, N, -90, 376, 497), path(-90, 376, 497), {375, 597}, {377, 495}, {377, 395},
     {combMove(372, 340, 0.9f)},
     0.9f, 2, {frames(2, 1, 0.3f), kAppreciation, kBurst, combTurn(180, 0.5f), combMove(385, 313, 0.5f), kTurn, kReady}},
    {arrow(1, N, 90, 384, 497), path(-90, 384, 497), {387, 395}, {387, 495}, {385, 597},
     {combMove(385, 651, 0.9f)},
     0.9f, 3, {frames(3, 1, 0.2f), kAppreciation, kBurst, combAway(1.f), kReady}},
    {arrow(1, N, 90, 384, 497), path(-90, 384, 497), {387, 395}, {387, 495}, {385, 597},
     {frames(4, 1, 0.2f), kAppreciation, kBurst, kGlideFrom0, kReady}},
    {arrow(2, X, 125, 369, 604), path(-55, 369, 614), {413, 708}, {393, 599}, {287, 526},
     {frames(5, 1, 0.2f), kAppreciation, kBurst, kGlideFrom0, kReady}},
    {arrow(2, N, 270, 392, 582), path(85, 403, 572), {421, 691}, {374, 591}, {421, 476},
     {picture(6), kAppreciation, kBurst, kGlide, kReady}},
    {arrow(2, X, 35, 449, 588), path(35, 451, 589), {354, 637}, {455, 622}, {525, 508},
     {picture(7), kAppreciation, kBurst, kGlide, kReady}},
    {arrow(2, XY, 25, 352, 484), path(25, 350, 496), {270, 542}, {316, 472}, {454, 462},
     {picture(8), kAppreciation, kBurst, kGlide, kReady}},
    {arrow(2, X, 125, 425, 581), path(125, 424, 576), {473, 681}, {445, 572}, {352, 510},
     {picture(9), kAppreciation, kBurst, kGlide, kReady}},
    {arrow(2, N, 90, 388, 262), path(85, 399, 292, grid(1.3f)), {364, 152}, {416, 247}, {368, 364},
     {frames(10, 2, 0.3f), kAppreciation, kAppreciation, kBurst, arrowShrink(0.2f)},
     0.7f},
};

inline constexpr StageRow kDesign2[] = {
    {arrow(1, N, -90, 376, 497), path(-90, 376, 497), {375, 597}, {377, 495}, {377, 395},
     {combMove(372, 340, 0.9f)},
     0.9f, 2, {frames(2, 1, 0.3f), kAppreciation, kBurst, combMove(290, 645, 0.5f), kReady}},
    {arrow(1, N, -90, 290, 463), path(-90, 290, 463), {289, 571}, {290, 477}, {287, 363},
     {combMove(290, 290, 0.9f)},
     0.9f, 3, {frames(3, 1, 0.2f), kAppreciation, kBurst, combAway(1.f), kReady}},
    {arrow(1, N, -90, 261, 420), path(-90, 261, 420), {264, 526}, {261, 434}, {260, 321},
     {frames(4, 1, 0.2f), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -90, 206, 464), path(-75, 169, 422, axes(1.5f, 1.3f)), {232, 563}, {184, 471}, {230, 359},
     {frames(5, 1, 0.2f), kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -90, 329, 456), path(-110, 349, 494, axes(1.5f, 1.3f)), {308, 562}, {352, 474}, {314, 363},
     {picture(6), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -90, 243, 460), path(-75, 210, 431, axes(1.5f, 1.3f)), {272, 567}, {271, 473}, {262, 351},
     {picture(7), kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -90, 329, 456), path(95, 333, 456, axes(1.6f, 1.4f)), {308, 562}, {358, 470}, {307, 345},
     {picture(8), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -90, 258, 472), path(-75, 225, 432, axes(1.6f, 1.4f)), {283, 577}, {229, 495}, {276, 368},
     {picture(9), kAppreciation, kBurst, kGlide, kReady}},
    {arrow(1, N, -110, 513, 529), path(-110, 513, 529, axes(1.6f, 1.4f)), {479, 626}, {508, 546}, {547, 433},
     {frames(10, 2, 0.3f)},
     0.6f, 10, {kAppreciation, kAppreciation, kBurst, kGlide, kReady}},
    {arrow(2, Y, -80, 517, 537), path(-80, 523, 538, axes(1.6f, 1.4f)), {515, 646}, {547, 536}, {478, 434},
     {picture(12), kAppreciation, kBurst, kGlide},
     0.5f, 11, {kReady}},
    // The burst waits for the next arrow: it plays at the arrow's new place.
    {arrow(2, N, -120, 452, 480), path(-125, 438, 481, axes(1.6f, 1.4f)), {418, 578}, {422, 488}, {510, 397},
     {picture(13), kAppreciation, kReady, kBurst}},
    {arrow(2, Y, -80, 525, 511), path(-80, 533, 514, axes(1.6f, 1.4f)), {529, 614}, {544, 506}, {499, 421},
     {frames(14, 2, 0.3f), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -130, 465, 495), path(-130, 440, 515, axes(1.3f, 1.4f)), {408, 585}, {443, 480}, {545, 426},
     {picture(16), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -100, 293, 546), path(-100, 290, 546, axes(1.2f, 1.4f)), {292, 665}, {266, 553}, {313, 458},
     {kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -80, 446, 536), path(-80, 460, 535, axes(1.2f, 1.4f)), {449, 649}, {477, 553}, {417, 434},
     {picture(17), kAppreciation, kBurst, kReady}},
    {arrow(1, Y, 90, 458, 400), path(90, 458, 400, axes(1.2f, 1.4f)), {458, 291}, {455, 374}, {460, 489},
     {picture(18), kAppreciation, kBurst, arrowShrink(0.2f)},
     0.2f},
};

inline constexpr StageRow kDesign3[] = {
    {arrow(1, N, -90, 376, 497), path(-90, 376, 497), {375, 597}, {377, 495}, {377, 395},
     {combMove(372, 340, 0.9f)},
     0.9f, 2, {picture(2), kAppreciation, kBurst, combAway(0.5f), kReady}},
    {arrow(2, N, -125, 425, 503), path(-125, 409, 512, axes(1.2f, 1.f)), {385, 606}, {400, 498}, {502, 422},
     {picture(3), kAppreciation, kBurst, kGlide},
     0.5f, 3, {kReady}},
    {arrow(2, Y, -60, 267, 477), path(-60, 262, 462, axes(1.2f, 1.f)), {301, 578}, {290, 468}, {196, 396},
     {picture(4), kAppreciation, kBurst, kGlide},
     0.5f, 4, {kReady}},
    {arrow(2, N, -110, 240, 528), path(-110, 229, 517, axes(1.2f, 1.f)), {227, 638}, {216, 524}, {293, 428},
     {picture(5), kAppreciation, kBurst, kGlide},
     0.5f, 5, {kReady}},
    {arrow(2, N, -125, 323, 529), path(-125, 331, 505, axes(1.2f, 1.f)), {279, 626}, {294, 523}, {400, 450},
     {picture(6), kAppreciation, kBurst, kGlide},
     0.5f, 6, {kReady}},
    {arrow(2, Y, -80, 323, 528), path(-80, 329, 510, fxUniform(1.2f)), {326, 630}, {348, 525}, {294, 419},
     {picture(7), kAppreciation, kBurst, kReady}},
    {arrow(2, N, -110, 284, 579), path(-110, 279, 571, fxUniform(1.2f)), {272, 687}, {256, 576}, {327, 503},
     {picture(8), kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -80, 342, 576), path(-75, 355, 589, fxUniform(1.2f)), {343, 685}, {366, 569}, {305, 476},
     {picture(9), kAppreciation, kBurst, kReady}},
    {arrow(1, N, -90, 277, 476), path(-90, 277, 476, grid(1.f)), {278, 579}, {279, 486}, {277, 377},
     {frames(10, 2, 0.3f), kAppreciation, kBurst},
     0.6f, 7, {kReady}},
    {arrow(1, N, -90, 459, 540), path(-90, 459, 540, grid(1.f)), {461, 643}, {460, 559}, {457, 439},
     {picture(12), kAppreciation, kBurst, kGlide},
     0.5f, 8, {kReady}},
    {arrow(2, N, -100, 520, 542), path(-110, 511, 539, grid(1.f)), {520, 662}, {500, 551}, {562, 438},
     {picture(13), kAppreciation, kBurst, kReady}},
    {arrow(1, N, -90, 517, 513), path(-90, 517, 513, grid(1.f)), {519, 616}, {520, 528}, {517, 423},
     {picture(14), kAppreciation, kBurst, kGlide},
     0.5f, 9, {kReady}},
    {arrow(2, Y, -80, 535, 512), path(-70, 544, 497, grid(1.f)), {539, 631}, {561, 510}, {508, 420},
     {picture(15), kAppreciation, kBurst, kReady}},
    {arrow(1, N, -90, 430, 572), path(-90, 430, 572, grid(1.f)), {432, 680}, {430, 598}, {428, 486},
     {picture(16), kAppreciation, kBurst, kGlide},
     0.5f, 10, {kReady}},
    {arrow(2, Y, -80, 535, 512), path(-70, 544, 497, grid(1.f)), {539, 631}, {561, 510}, {508, 420},
     {picture(17), kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -80, 413, 577), path(-80, 413, 577, grid(1.f)), {416, 700}, {442, 586}, {369, 472},
     {picture(18), kAppreciation, kBurst, kReady}},
    {arrow(1, N, -110, 464, 550), path(-110, 464, 550, grid(1.f)), {432, 646}, {458, 570}, {493, 462},
     {picture(19), kAppreciation, kBurst, kReady}},
    {arrow(1, N, 90, 300, 494), path(90, 300, 494, grid(1.f)), {300, 397}, {300, 474}, {300, 593},
     {kAppreciation, kBurst, kReady}},
    {arrow(1, N, 90, 466, 494), path(90, 466, 494, grid(1.f)), {466, 397}, {466, 474}, {466, 593},
     {picture(20), kAppreciation, kBurst, arrowShrink(0.2f)},
     1.f},
};

inline constexpr StageRow kDesign4[] = {
    {arrow(1, N, -90, 376, 497), path(-90, 376, 497), {375, 597}, {377, 495}, {377, 395},
     {frames(2, 1, 0.9f), combMove(372, 340, 0.9f)},
     0.9f, 2, {kAppreciation, kBurst, combAway(1.f), kGlide, kReady}},
    {arrow(1, N, 90, 448, 555), path(-90, 448, 555), {448, 446}, {450, 538}, {448, 653},
     {frames(3, 4, 0.2f), kAppreciation, kBurst},
     0.8f, 3, {kReady}},
    {arrow(2, N, -110, 435, 573), path(-110, 429, 562, fxUniform(1.2f)), {421, 682}, {413, 565}, {488, 481},
     {frames(7, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 4, {kAppreciation, kReady}},
    {arrow(2, Y, -80, 433, 440), path(-80, 449, 443, fxUniform(1.2f)), {432, 562}, {460, 451}, {407, 348},
     {frames(8, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 5, {kReady}},
    {arrow(2, X, -80, 409, 415), path(-80, 393, 387, fxUniform(1.2f)), {411, 304}, {375, 395}, {433, 506},
     {frames(9, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 6, {kReady}},
    {arrow(2, N, -110, 448, 553), path(-110, 432, 570, fxUniform(1.2f)), {431, 667}, {415, 560}, {489, 471},
     {frames(11, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 7, {kReady}},
    {arrow(2, N, -110, 421, 505), path(-110, 403, 529, fxUniform(1.2f)), {405, 624}, {395, 513}, {460, 430},
     {frames(12, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 8, {kReady}},
    {arrow(2, X, -80, 443, 331), path(-80, 426, 294, fxUniform(1.2f)), {441, 219}, {414, 315}, {474, 427},
     {frames(14, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 9, {kReady}},
    {arrow(2, Y, -80, 325, 549), path(-80, 337, 542, fxUniform(1.2f)), {323, 670}, {347, 543}, {292, 457},
     {frames(15, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 10, {kAppreciation, kReady}},
    {arrow(2, Y, -80, 345, 549), path(-80, 357, 542, fxUniform(1.2f)), {343, 670}, {367, 543}, {312, 457},
     {frames(16, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 11, {kReady}},
    {arrow(2, Y, -25, 339, 527), path(-25, 338, 517, fxUniform(1.2f)), {429, 594}, {360, 511}, {242, 500},
     {picture(17), kAppreciation, kBurst, kReady}},
    {arrow(2, Y, -45, 422, 402), path(-45, 433, 392, fxUniform(1.2f)), {488, 490}, {440, 386}, {350, 344},
     {frames(18, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 13, {kReady}},
    {arrow(2, Y, 0, 317, 470), path(-2, 339, 460, fxUniform(1.2f)), {428, 485}, {325, 443}, {219, 482},
     {picture(19), kAppreciation, kBurst, arrowShrink(0.2f)},
     0.5f},
};

inline constexpr StageRow kDesign5[] = {
    {arrow(1, N, -90, 386, 497), path(-90, 386, 497), {385, 597}, {387, 495}, {387, 395},
     {combMove(372, 340, 0.9f)},
     0.9f, 2, {kAppreciation, kBurst, combAway(1.f), kGlide, kReady}},
    {arrow(2, Y, -90, 496, 562), path(-85, 510, 577, axes(1.5f, 1.3f)), {474, 677}, {521, 563}, {466, 446},
     {frames(3, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 3, {kReady}},
    {arrow(2, Y, -90, 462, 557), path(-85, 476, 572, axes(1.5f, 1.3f)), {443, 669}, {488, 565}, {444, 453},
     {frames(4, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 4, {kReady}},
    {arrow(2, Y, -70, 429, 544), path(-70, 453, 566, axes(1.5f, 1.3f)), {449, 656}, {460, 549}, {381, 461},
     {frames(5, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 5, {kReady}},
    {arrow(2, Y, -70, 417, 438), path(-70, 440, 465, axes(1.5f, 1.3f)), {439, 554}, {440, 439}, {369, 349},
     {frames(6, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 6, {kReady}},
    {arrow(2, Y, -45, 291, 689), path(-45, 303, 684, axes(1.5f, 1.3f)), {354, 783}, {317, 677}, {215, 632},
     {frames(7, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 7, {kReady}},
    {arrow(2, XY, -45, 331, 600), path(-45, 325, 578, axes(1.5f, 1.3f)), {237, 538}, {336, 569}, {391, 682},
     {frames(8, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 8, {kReady}},
    {arrow(2, XY, -45, 345, 258), path(-45, 330, 230, axes(1.5f, 1.3f)), {250, 191}, {349, 228}, {405, 344},
     {frames(10, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 9, {kReady}},
    {arrow(2, XY, -45, 345, 278), path(-45, 330, 250, axes(1.5f, 1.3f)), {250, 211}, {349, 248}, {405, 364},
     {frames(11, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 10, {kAppreciation, kReady}},
    {arrow(2, XY, -45, 325, 298), path(-45, 310, 270, axes(1.5f, 1.3f)), {230, 231}, {329, 268}, {385, 384},
     {frames(12, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 11, {kReady}},
    {arrow(2, XY, -45, 345, 258), path(-45, 330, 230, axes(1.5f, 1.3f)), {250, 191}, {349, 228}, {405, 344},
     {frames(13, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 12, {kReady}},
    {arrow(2, XY, -45, 345, 208), path(-45, 330, 180, axes(1.5f, 1.3f)), {250, 141}, {349, 178}, {405, 294},
     {frames(14, 1, 0.1f), kAppreciation, kBurst},
     0.2f, 13, {kReady}},
    {arrow(2, XY, -75, 325, 217), path(-75, 327, 197, axes(1.5f, 1.3f)), {278, 118}, {345, 197}, {335, 308},
     {frames(15, 3, 0.2f), kAppreciation, kBurst, arrowShrink(0.2f)},
     0.65f},
};

inline constexpr StageRow kDesign6[] = {
    {arrow(1, N, -90, 386, 497), path(-90, 386, 497), {385, 597}, {387, 495}, {387, 395},
     {frames(2, 2, 0.4f), combMove(372, 340, 0.9f)},
     0.9f, 3, {kAppreciation, kBurst, combAway(1.f), kReady}},
    {arrow(1, N, -110, 580, 468), path(-110, 580, 468), {547, 564}, {575, 487}, {616, 378},
     {frames(4, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 4, {kReady}},
    {arrow(1, N, -100, 195, 392), path(-100, 195, 392), {180, 497}, {193, 404}, {211, 304},
     {frames(5, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 5, {kReady}},
    {arrow(1, N, -100, 504, 413), path(-100, 504, 413), {489, 509}, {506, 416}, {522, 310},
     {frames(6, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 6, {kReady}},
    {arrow(1, N, -110, 388, 457), path(-110, 388, 457), {354, 556}, {385, 467}, {422, 367},
     {frames(7, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 7, {kReady}},
    {arrow(2, Y, -90, 320, 437), path(-85, 332, 445), {298, 548}, {344, 446}, {304, 336},
     {frames(9, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 8, {kReady}},
    {arrow(2, X, -90, 383, 516), path(-80, 365, 494), {406, 412}, {356, 508}, {405, 615},
     {frames(11, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 9, {kReady}},
    {arrow(2, N, -80, 339, 407), path(-80, 348, 391), {378, 507}, {317, 406}, {345, 297},
     {frames(13, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 10, {kReady}},
    // The one stage without praise or sparkle: only the hair changes.
    {arrow(2, N, -110, 444, 396), path(-110, 430, 384), {423, 506}, {418, 392}, {494, 312},
     {frames(14, 2, 0.2f)},
     0.4f, 11, {kReady}},
    {arrow(2, N, -90, 394, 330), path(-85, 383, 303), {417, 435}, {371, 321}, {405, 241},
     {frames(16, 1, 0.2f), kAppreciation, kBurst},
     0.2f, 12, {kReady}},
    {arrow(2, N, -90, 399, 217), path(-85, 388, 191), {432, 323}, {380, 228}, {409, 134},
     {frames(17, 2, 0.2f), kAppreciation, kBurst},
     0.4f, 13, {kReady}},
    {arrow(2, XY, -90, 395, 257), path(-85, 410, 234), {377, 146}, {421, 230}, {387, 332},
     {frames(19, 2, 0.2f), kAppreciation, kBurst, arrowShrink(0.2f)},
     0.5f},
};

}  // namespace rows

// --- the six designs ----------------------------------------------------------------------

inline constexpr DesignInfo kDesigns[] = {
    {1, "Tavolin_HairDesign1", nullptr, {}, "Hair_Design1_1.png", {400, 425}, {372, 667}, 20, rows::kDesign1, 1607, false},
    {2, "Tavolin_HairDesign2", "Hair_Style_2_Last_Part_On_Head.png", {385, 480}, "Hair_Design2_1.png", {386, 471},
     {372, 667}, 34, rows::kDesign2, 1677, true},
    {3, "Tavolin_HairDesign3", nullptr, {}, "Hair_Design3_1.png", {388, 402}, {372, 667}, 40, rows::kDesign3, 1677, true},
    {4, "Tavolin_HairDesign4", nullptr, {}, "Hair_Design4_1.png", {438, 455}, {372, 667}, 34, rows::kDesign4, 1677, true},
    {5, "Tavolin_HairDesign5", "Hair_Design5_1.png", {334, 405}, "Hair_Design5_2.png", {322, 385}, {382, 667}, 34,
     rows::kDesign5, 1677, true},
    {6, "Tavolin_HairDesign6", nullptr, {}, "Hair_Design6_1.png", {388, 343}, {382, 667}, 34, rows::kDesign6, 1677, true},
};

// clang-format on

/// The table of design `number` (1..6).
[[nodiscard]] constexpr const DesignInfo& designInfo(int number) { return kDesigns[number - 1]; }

// --- accessories (the same in every design; the two per-design values are the
// last two fields of each DesignInfo row) ------------------------------------------

/// Kinds of accessory: "ClipArt_Use1.png" .. "ClipArt_Use10.png", thumbnail tags 1..10.
inline constexpr int kClipArtKinds = 10;
/// Tag of the first placed accessory; the k-th placed (from 0) has base + k.
inline constexpr int kAccessoryTagBase = 999999;
/// Where a new accessory flies to: the middle of the hair (grid).
inline constexpr GridPoint kAccessoryLanding{400, 553};

/// The box (grid, edges included) inside which a dragged accessory follows the finger.
struct DragArea {
    float left, bottom, right, top;
    [[nodiscard]] constexpr bool contains(float x, float y) const {
        return x >= left && x <= right && y >= bottom && y <= top;
    }
};
inline constexpr DragArea kAccessoryDragArea{185, 362, 580, 795};

/// The four edit buttons, in the order a touch tests them. They wait at
/// x kEditButtonMadeX when made, come in to x kEditButtonOnX and leave to
/// the design's clipButtonsOffX, each on its own row.
enum class EditButton : std::uint8_t { ScaleIn, ScaleOut, RotateLeft, RotateRight };
struct EditButtonRow {
    EditButton button;
    const char* picture;
    float y;
};
inline constexpr float kEditButtonOnX = 607.f;
inline constexpr float kEditButtonMadeX = 1677.f;
inline constexpr EditButtonRow kEditButtons[] = {
    {EditButton::ScaleIn, "Menu_menus.png", 950},      // shrink
    {EditButton::ScaleOut, "Menu_plus.png", 820},      // grow
    {EditButton::RotateLeft, "Menu_left.png", 690},    // turn anticlockwise
    {EditButton::RotateRight, "Menu_right.png", 560},  // turn clockwise
};

// --- the twenty hair colours ------------------------------------------------------------
// One table for both ends of a colour: it tints the grey bottle in the colour
// panel and, when that bottle is chosen, the hair, so a bottle always shows
// exactly the colour it gives.

struct HairColor {
    std::uint8_t r = 0, g = 0, b = 0;
};

inline constexpr int kHairColorCount = 20;

// clang-format off
inline constexpr HairColor hairColorTable[kHairColorCount] = {
    {226, 181, 43},  {253, 212, 164}, {117, 50, 50},  {159, 96, 59},   {254, 209, 255},
    {80, 72, 72},    {178, 99, 125},  {207, 131, 57}, {112, 47, 47},   {255, 0, 255},
    {255, 167, 137}, {255, 174, 94},  {149, 64, 65},  {255, 102, 137}, {240, 137, 60},
    {199, 21, 133},  {216, 112, 147}, {129, 87, 64},  {216, 191, 216}, {218, 112, 214},
};
// clang-format on

/// Bottle i stands in column i mod 5 and row i div 5 (row 0 at the top).
inline constexpr float kBottleColumns[5] = {150, 260, 370, 490, 610};
inline constexpr float kBottleRows[4] = {770, 610, 450, 290};

[[nodiscard]] constexpr GridPoint bottlePosition(int index) {
    return {kBottleColumns[index % 5], kBottleRows[index / 5]};
}

// --- checks made while compiling ---------------------------------------------------------

[[nodiscard]] constexpr bool hasOp(const Group& g, Op op) {
    for (const Step& s : g)
        if (s.op == op) return true;
    return false;
}

/// Every stage but the last makes the next one ready exactly once, the last
/// one ends in the celebration after a delay, a delayed group has a timer
/// (or is the celebration), and every stage value stays under the bound.
[[nodiscard]] constexpr bool wellFormed(const DesignInfo& d) {
    const std::size_t k = d.stages.size();
    if (k == 0 || int(2 * k - 1) >= d.bound) return false;
    for (std::size_t i = 0; i < k; ++i) {
        const StageRow& row = d.stages[i];
        const bool last = i + 1 == k;
        const int readies = int(hasOp(row.now, Op::NextStage)) + int(hasOp(row.later, Op::NextStage));
        if (readies != (last ? 0 : 1)) return false;
        if (row.delay > 0.f && !last && (row.timer < 2 || row.timer > 13)) return false;
        if (row.delay <= 0.f && (row.timer != 0 || row.later[0].op != Op::End)) return false;
        if (last && (row.delay <= 0.f || row.timer != 0 || !hasOp(row.now, Op::ArrowShrink))) return false;
    }
    return true;
}

static_assert(std::size(rows::kDesign1) == 9 && std::size(rows::kDesign2) == 16 && std::size(rows::kDesign3) == 19);
static_assert(std::size(rows::kDesign4) == 13 && std::size(rows::kDesign5) == 13 && std::size(rows::kDesign6) == 12);
static_assert(wellFormed(kDesigns[0]) && wellFormed(kDesigns[1]) && wellFormed(kDesigns[2]));
static_assert(wellFormed(kDesigns[3]) && wellFormed(kDesigns[4]) && wellFormed(kDesigns[5]));

}  // namespace tavolin::design
