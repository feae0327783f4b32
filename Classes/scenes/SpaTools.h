#pragma once
// The spa's layout and tool numbers, one row per node, patch, drop or tool,
// in design-grid units (origin bottom-left). Hair_Spa reads everything it
// places or compares from here, so a layout change is one row.

#include <array>

#include "kit/VyrGrid.h"

namespace tavolin::spa {

// --- types ---------------------------------------------------------------------

/// One sprite of the guest, in `characterLayer`, stretched.
struct CharacterRow {
    const char* file;
    GridPoint pos;
    GridPoint anchor;  // fraction of the picture
    int opacity;       // 0..255
};

/// One product shelf, stretched.
struct ShelfRow {
    GridPoint pos;
    bool flipX;
};

/// The six tools, in the order a touch end puts them back.
enum class Tool : int { Shampoo, Conditioner, Shower, Steamer, Dryer, Perfume, Count };
inline constexpr int kToolCount = static_cast<int>(Tool::Count);

/// A looping tool sound (the shampoo's bubbles, the conditioner's spread).
/// The bubbles start Idle; the spread stays Unset until the conditioner is
/// first picked up, so moving it before that plays nothing.
enum class LoopSound : int { Unset = 0, Idle = 1, Playing = 2 };

/// A lather patch under the shower: Rinsable while the shower may wash it,
/// RinsedAway once it has been washed off during the current rinse.
enum class Rinse : int { Unset = 0, Rinsable = 1, RinsedAway = 10 };

/// How far the conditioner has got: nothing yet; the shampoo rinsed clean,
/// so the coat may be spread; the coat rinsed off.
enum class ConditionerStage : int { NotYet = 0, CoatAllowed = 1, CoatRinsed = 2 };

/// Where a tool rests between drags.
struct ToolRow {
    const char* name;  // for test and log messages
    GridPoint home;
};

// --- layout ----------------------------------------------------------------------

/// Drawn in this order, later above earlier. The hair, the coat and the mask
/// pivot near their top edge so that the dryer's sway swings them from the
/// top of the head.
inline constexpr std::array<CharacterRow, 8> kCharacter = {{
    {"character_chair.png", {385, 487}, {0.5f, 0.5f}, 255},
    {"character_hair_wash_besin_background.png", {383, 155}, {0.5f, 0.5f}, 255},
    {"character_hair_wash_besin.png", {378, 232}, {0.5f, 0.5f}, 255},
    {"character_cloth.png", {397, 609}, {0.5f, 0.5f}, 255},
    {"character_head.png", {376, 476}, {0.5f, 0.5f}, 255},
    {"character_hair.png", {378, 568}, {0.5f, 0.97f}, 255},
    {"spahair_conditioner.png", {381, 559}, {0.5f, 0.97f}, 0},
    {"spahair_dirty_mask.png", {378, 561}, {0.5f, 0.97f}, 255},
}};

inline constexpr const char* kShelfFile = "spaproducts_panel.png";
inline constexpr std::array<ShelfRow, 6> kShelves = {{
    {{150, 486}, false},
    {{150, 288}, false},
    {{150, 120}, false},
    {{617, 485}, true},
    {{617, 287}, true},
    {{617, 117}, true},
}};

inline constexpr std::array<ToolRow, kToolCount> kTools = {{
    {"shampoo", {134, 565}},
    {"conditioner", {139, 368}},
    {"shower", {653, 121}},
    {"steamer", {632, 546}},
    {"dryer", {151, 148}},
    {"perfume", {602, 357}},
}};
[[nodiscard]] constexpr GridPoint home(Tool tool) { return kTools[static_cast<int>(tool)].home; }

/// Lather patches on the hair, above the dirt mask.
inline constexpr std::array<GridPoint, 21> kLatherPatches = {{
    {315, 512}, {357, 536}, {407, 534}, {443, 494}, {466, 425}, {465, 355}, {460, 283},
    {450, 199}, {275, 442}, {292, 371}, {293, 298}, {324, 231}, {323, 178}, {396, 173},
    {397, 238}, {357, 309}, {400, 320}, {344, 385}, {405, 394}, {339, 443}, {392, 466},
}};

/// Drops that drip from rinsed hair (48 and 49 share a place).
inline constexpr std::array<GridPoint, 50> kWaterDrops = {{
    {333, 284}, {308, 488}, {339, 526}, {400, 529}, {445, 508}, {461, 457}, {281, 440}, {325, 415}, {286, 371},
    {315, 339}, {344, 469}, {383, 494}, {420, 467}, {366, 424}, {405, 420}, {443, 388}, {483, 385}, {345, 366},
    {387, 369}, {422, 348}, {460, 324}, {469, 278}, {286, 296}, {321, 283}, {374, 302}, {433, 299}, {451, 228},
    {412, 244}, {372, 244}, {346, 231}, {309, 233}, {313, 180}, {359, 164}, {393, 201}, {426, 174}, {406, 314},
    {416, 545}, {368, 544}, {286, 500}, {323, 450}, {386, 443}, {400, 276}, {350, 276}, {346, 319}, {380, 340},
    {300, 400}, {284, 334}, {335, 194}, {429, 203}, {429, 203},
}};

inline constexpr GridPoint kBackgroundPos{384, 512};  // the grid centre
inline constexpr GridPoint kBackMenuPos{80, 850};
inline constexpr GridPoint kNextMenuPos{650, 850};
/// The back and next buttons are squashed to this share of their height.
inline constexpr float kMenuItemHeightShare = 0.8f;
inline constexpr int kBackItemTag = 1001;
inline constexpr int kNextItemTag = 1002;

/// The lather patches rest at this share of the grid scale and breathe up
/// to kLatherBreathScale, each half of a breath lasting kLatherBreathMin
/// seconds plus up to kLatherBreathSpread more, drawn once per patch.
inline constexpr float kLatherScale = 1.2f;
inline constexpr float kLatherBreathScale = 1.3f;
inline constexpr float kLatherBreathMin = 0.6f;
inline constexpr float kLatherBreathSpread = 0.6f;

/// The shower rains on the hair from this far above the hair's anchor.
inline constexpr float kHairShowerLift = 250.f;

/// The pivots of the tools that are not held by their middle (fractions of
/// the picture): the shower by its handle, the dryer by its grip, the
/// perfume left of its middle.
inline constexpr GridPoint kShowerAnchor{0.1f, 0.85f};
inline constexpr GridPoint kDryerAnchor{0.73f, 0.86f};
inline constexpr GridPoint kPerfumeAnchor{0.35f, 0.5f};
/// The perfume's pictures: the first at rest, both in turn while it sprays.
inline constexpr std::array<const char*, 2> kPerfumeFrames = {"perfume_animation-1.png", "perfume_animation-2.png"};

// --- parking places (never on screen, never touched) ---------------------------------

inline constexpr GridPoint kParkGrid{10000, 10000};
inline constexpr GridPoint kParkFar{1e8f, 1e8f};
/// In points, not grid units.
inline constexpr GridPoint kParkPoints{20000, 20000};

// --- tool geometry: where the working part sits relative to the finger ---------------

/// The shampoo's and conditioner's nozzle.
inline constexpr GridPoint kNozzleOffset{20, 75};
/// The shower follows the finger only right of this x and below this y,
/// each axis on its own, so the head never leaves its corner of the room.
inline constexpr float kShowerMinX = 170.f;
inline constexpr float kShowerMaxY = 790.f;
inline constexpr GridPoint kShowerWaterOffset{-35, 80};    // from the shower head
inline constexpr GridPoint kShowerSprayOffset{-40, -250};  // from the finger
inline constexpr GridPoint kSteamOffset{-50, 50};
/// The dryer follows vertically only below this y; horizontally always.
inline constexpr float kDryerMaxY = 685.f;
inline constexpr GridPoint kDryerAirOffset{60, 90};
inline constexpr GridPoint kDryerStreamOffset{148, 122};
inline constexpr float kDryerStreamRotation = -25.f;  // degrees
inline constexpr GridPoint kPerfumeSprayOffset{0, 42};
/// The drop falls this far while it fades.
inline constexpr float kDropFall = 40.f;
/// The pulse of a picked-up tool grows it to this share of the grid scale.
inline constexpr float kPulseScale = 1.2f;
/// The dryer sways the hair this far (degrees) to each side of upright.
inline constexpr float kSwayAngle = 1.f;

// --- thresholds (opacities 0..255, counts in move events) -----------------------------

inline constexpr int kOpaque = 255;
/// A tool that cannot be used yet (the conditioner until the shampoo is
/// rinsed, the shampoo while the coat waits) is shown faded.
inline constexpr int kToolFaded = 150;
/// The shampoo once the coat is rinsed off: usable again, a little faded.
inline constexpr int kShampooAgain = 225;
inline constexpr int kCountFull = 100;          // shampoo and conditioner
inline constexpr int kCountSaturateAbove = 94;  // ... jump to full above this
inline constexpr int kLatherStep = 10;          // opacity per lathering move
inline constexpr int kLatherFullAbove = 241;
inline constexpr int kCoatStep = 1;
inline constexpr int kCoatFullAbove = 250;
inline constexpr int kRinseVisibleAbove = 5;  // patch or coat still there to rinse
inline constexpr int kPatchRinseStep = 5;
inline constexpr int kPatchGoneBelow = 51;
inline constexpr int kMaskRinseStep = 1;
inline constexpr int kMaskGoneBelow = 5;
inline constexpr int kAllRinsedBelow = 6;
inline constexpr int kCoatRinsedBelow = 10;
inline constexpr int kSteamFull = 60;
inline constexpr int kPerfumeFull = 60;
inline constexpr int kDryerFull = 70;
inline constexpr int kDryerIdle = 100;  // nothing to dry

// --- timing (seconds) --------------------------------------------------------------------

inline constexpr float kHomeMoveTime = 0.2f;
inline constexpr float kToolsOrderDelay = 0.2f;
inline constexpr float kBurstTime = 2.0f;
inline constexpr float kPulseStepTime = 0.1f;
inline constexpr float kPerfumeFrameTime = 0.2f;
inline constexpr float kSwayStepTime = 1.0f;
inline constexpr float kDropFallTime = 1.0f;
/// A drop waits kDripWaitMin plus up to kDripWaitSpread more before each fall.
inline constexpr float kDripWaitMin = 1.f;
inline constexpr float kDripWaitSpread = 3.f;

// --- z orders --------------------------------------------------------------------------------

inline constexpr int kZStars = 0;
inline constexpr int kZResting = 10;  // the shelves' tools
inline constexpr int kZMenus = 100;
/// The water, the steam and the perfume's celebration, just under a dragged tool.
inline constexpr int kZUnderDragged = 499;
/// A tool while it is dragged, above everything it passes over.
inline constexpr int kZDragged = 500;
/// The milestone burst and the shower's rain on the hair.
inline constexpr int kZBurst = 500;
/// The dryer's air, just over the dryer.
inline constexpr int kZDryerAir = 501;
/// The perfume's spray, over everything.
inline constexpr int kZPerfumeSpray = 600;

}  // namespace tavolin::spa
