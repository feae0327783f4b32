// The picture table: one row per PNG file, with its size in pixels (= points on the
// 768 x 1024 grid) and the routine that draws it. Sizes are hit geometry for the game,
// so they live in this one table where a reader can check them (PictureTable.cpp).
#pragma once

#include <cairo.h>

#include <span>
#include <string>
#include <string_view>

namespace gen {

struct PictureRow;
// Draws the picture into a cleared ARGB32 surface of row.w x row.h pixels (y down).
using DrawFn = void (*)(cairo_t* cr, const PictureRow& row);

struct PictureRow {
    std::string_view name;
    int w = 0, h = 0;
    DrawFn draw = nullptr;
    int a = 0, b = 0;  // arguments of the routine: design and stage, icon, colour...
};

[[nodiscard]] std::span<const PictureRow> pictureTable();
// Renders the row and writes it as a PNG with alpha; false and a message on failure.
[[nodiscard]] bool writePicture(const PictureRow& row, const std::string& path, std::string& error);

// Icons of the round buttons (argument a of drawIconButton).
namespace icon {
enum : int {
    Gear,
    SoundOn,
    SoundOff,
    Share,
    Back,
    Levels,
    Next,
    RotateLeft,
    RotateRight,
    Minus,
    Plus,
    Close,
    Trash,
    Bow,
    Play
};
}
// Button colours (argument b of drawIconButton).
namespace tint {
enum : int { Pink, Purple, Teal, Orange, Green, Red, Sky };
}
// Particle textures (argument a of drawParticleTexture).
namespace tex {
enum : int { Star, Dot, Drop, Puff, Heart, Spark };
}

// Menus and user interface (Ui.cpp).
void drawSplash(cairo_t*, const PictureRow&);
void drawMainBackground(cairo_t*, const PictureRow&);
void drawLevelBackground(cairo_t*, const PictureRow&);
void drawSalonBackground(cairo_t*, const PictureRow&);
void drawSpaRoom(cairo_t*, const PictureRow&);
void drawDimmer(cairo_t*, const PictureRow&);
void drawTitle(cairo_t*, const PictureRow&);
void drawPlayPill(cairo_t*, const PictureRow&);
void drawIconButton(cairo_t*, const PictureRow&);
void drawLock(cairo_t*, const PictureRow&);
void drawMainShower(cairo_t*, const PictureRow&);
void drawModeCard(cairo_t*, const PictureRow&);
void drawStyleCard(cairo_t*, const PictureRow&);
void drawAccessoryPanel(cairo_t*, const PictureRow&);
void drawClipArtPanel(cairo_t*, const PictureRow&);
void drawColourPopup(cairo_t*, const PictureRow&);
void drawGreyBottle(cairo_t*, const PictureRow&);
void drawBottleCap(cairo_t*, const PictureRow&);
void drawColourBottle(cairo_t*, const PictureRow&);
void drawAccessory(cairo_t*, const PictureRow&);
void drawStraightArrow(cairo_t*, const PictureRow&);
void drawCurvedArrow(cairo_t*, const PictureRow&);
void drawHitBox(cairo_t*, const PictureRow&);
void drawTargetDot(cairo_t*, const PictureRow&);
void drawBrushDot(cairo_t*, const PictureRow&);
void drawComb(cairo_t*, const PictureRow&);
void drawParticleTexture(cairo_t*, const PictureRow&);

// The spa: character at the basin and the six tools (Spa.cpp).
void drawChair(cairo_t*, const PictureRow&);
void drawBasinBack(cairo_t*, const PictureRow&);
void drawBasin(cairo_t*, const PictureRow&);
void drawTowel(cairo_t*, const PictureRow&);
void drawSpaHead(cairo_t*, const PictureRow&);
void drawSpaHair(cairo_t*, const PictureRow&);
void drawConditionerCoat(cairo_t*, const PictureRow&);
void drawDirtMask(cairo_t*, const PictureRow&);
void drawLather(cairo_t*, const PictureRow&);
void drawWaterDrop(cairo_t*, const PictureRow&);
void drawShelf(cairo_t*, const PictureRow&);
void drawShampoo(cairo_t*, const PictureRow&);
void drawConditioner(cairo_t*, const PictureRow&);
void drawShower(cairo_t*, const PictureRow&);
void drawSteamer(cairo_t*, const PictureRow&);
void drawDryer(cairo_t*, const PictureRow&);
void drawPerfume(cairo_t*, const PictureRow&);

// The design scenes: character and hair stages (Hair.cpp).
void drawDesignCharacter(cairo_t*, const PictureRow&);
void drawHairStage(cairo_t*, const PictureRow&);
void drawHairUnder(cairo_t*, const PictureRow&);

}  // namespace gen
