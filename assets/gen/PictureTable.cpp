// Every picture the game loads, one row per file: name, size in pixels, drawing routine.
//
// Sizes are points on the 768 x 1024 grid and they are hit geometry, so the reasons for
// the ones that matter are noted beside them:
//   - design scenes: the brush "VaccumeDot.png" 30 x 30, the targets "dot.png" 40 x 40 and
//     the path box "arrow_intersect.png" 260 x 70 leave at least 15 points of slack for a
//     finger moving straight from dot1 to dot2 to dot3 in every stage of every design;
//   - spa: the hair box (300 x 450 at (378, 568), anchor (0.5, 0.97), so x 228..528,
//     y 131..581) covers all 21 lather patches even at their 1.3x pulse (64 x 56 each);
//     the coat and the dirt mask have the same box. The shampoo and conditioner nozzle
//     (60 x 60, finger + (20, 75)), the shower spray (110 x 110, finger + (-40, -250),
//     which follows only below y 790, so it still reaches the patch at y 536) and the
//     dryer air (120 x 60 turned -25 degrees, finger + (148, 122)) reach every patch,
//     the coat and every water drop from points a finger can reach.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "Hair.h"
#include "Pictures.h"

namespace gen {
namespace {

using namespace icon;
using namespace tint;

constexpr PictureRow kPictures[] = {
    // --- full-screen pictures -----------------------------------------------------
    {"splash_elvora_portarit.png", 768, 1024, drawSplash},
    {"main_bg.png", 768, 1024, drawMainBackground},
    {"level_bg.png", 768, 1024, drawLevelBackground},
    {"new_background.png", 768, 1024, drawSpaRoom},
    {"Backgrounds-I-Pad-Size.png", 768, 1024, drawSalonBackground},
    {"black_bg.png", 768, 1024, drawDimmer},
    {"Image_Save.png", 768, 1024, drawMainBackground},  // stands in for the shared screenshot

    // --- splash and main menu -----------------------------------------------------
    {"play_portrait.png", 300, 120, drawPlayPill},                 // painted play button at (398, 177)
    {"title_english.png", 620, 260, drawTitle},                    // drops to (377, 661)
    {"main_play.png", 320, 320, drawIconButton, Play, Green},      // shown at half size at (226, 303)
    {"main_shower.png", 240, 380, drawMainShower},                 // half over the edge at x 743 and x 12
    {"Menu_setting.png", 100, 100, drawIconButton, Gear, Purple},  // settings row at (80, 960)
    {"Menu_SoundOn.png", 100, 100, drawIconButton, SoundOn, Teal},
    {"Menu_SoundOff.png", 100, 100, drawIconButton, SoundOff, Red},
    {"Menu_Share.png", 100, 100, drawIconButton, Share, Orange},

    // --- mode select and hair style select ----------------------------------------
    {"Menu_back.png", 200, 200, drawIconButton, Back, Pink},  // shown at half size
    {"hair-spa.png", 280, 340, drawModeCard, 0},              // half size on entry, full size after a pulse
    {"hair-styles.png", 280, 340, drawModeCard, 1},
    {"level_hair1.png", 340, 420, drawStyleCard, 1},  // shown at half size, 190 apart
    {"level_hair2.png", 340, 420, drawStyleCard, 3},  // the select scene shows it on button 3
    {"level_hair3.png", 340, 420, drawStyleCard, 2},  // ... and this one on button 2
    {"level_hair4.png", 340, 420, drawStyleCard, 4},
    {"level_hair5.png", 340, 420, drawStyleCard, 5},
    {"level_hair6.png", 340, 420, drawStyleCard, 6},
    {"Icon-72.png", 72, 72, drawLock},  // lock overlay of the paged scroller

    // --- spa: room, character, buttons ---------------------------------------------
    {"Menu_Level.png", 110, 110, drawIconButton, Levels, Purple},           // back at (80, 850), 0.8 tall
    {"Menu_Next.png", 110, 110, drawIconButton, Next, Green},               // next at (650, 850)
    {"character_chair.png", 440, 600, drawChair},                           // (385, 487)
    {"character_hair_wash_besin_background.png", 480, 200, drawBasinBack},  // (383, 155)
    {"character_hair_wash_besin.png", 420, 180, drawBasin},                 // (378, 232)
    {"character_cloth.png", 360, 180, drawTowel},                           // (397, 609)
    {"character_head.png", 240, 300, drawSpaHead},                          // (376, 476)
    {"character_hair.png", 300, 450, drawSpaHair},                          // (378, 568) anchor (0.5, 0.97)
    {"spahair_conditioner.png", 300, 450, drawConditionerCoat},             // (381, 559) same anchor
    {"spahair_dirty_mask.png", 300, 450, drawDirtMask},                     // (378, 561) same anchor
    {"spa_shampoo_bubbles.png", 64, 56, drawLather},                        // 21 patches, scale 1.2..1.3
    {"WaterDrops.png", 18, 26, drawWaterDrop},                              // 50 drops
    {"spaproducts_panel.png", 190, 40, drawShelf},                          // six shelves

    // --- spa: tools and their hidden hit sprites ------------------------------------
    {"spa_shampoo.png", 90, 140, drawShampoo},             // home (134, 565)
    {"spa_conditioner.png", 90, 140, drawConditioner},     // home (139, 368), mirrored
    {"spa_shampoo_intersect.png", 60, 60, drawHitBox, 0},  // nozzle of both bottles
    {"spa_shower_1.png", 130, 160, drawShower, 0},         // home (653, 121), anchor (0.1, 0.85)
    {"spa_shower_2.png", 130, 160, drawShower, 1},         // the same while it runs
    {"shower_intersect.png", 110, 110, drawHitBox, 1},     // the spray
    {"spa_steamer.png", 130, 110, drawSteamer},            // home (632, 546), steam at (-50, 50)
    {"spa_dryar.png", 170, 150, drawDryer},                // home (151, 148), anchor (0.73, 0.86)
    {"dryer_intersect.png", 120, 60, drawHitBox, 2},       // the air stream, turned -25 degrees
    {"perfume_animation-1.png", 90, 120, drawPerfume, 0},  // home (602, 357), anchor (0.35, 0.5)
    {"perfume_animation-2.png", 90, 120, drawPerfume, 1},  // pump pressed

    // --- design scenes: character, guides ----------------------------------------------
    {"Characters-I-Pad-Size.png", 600, 800, drawDesignCharacter},  // (384, 404), face at (383, 500)
    {"arrow_1.png", 260, 80, drawStraightArrow},                   // points left; turned -90 it points down
    {"arrow_2.png", 260, 110, drawCurvedArrow},                    // points left, bows towards the top
    {"arrow_intersect.png", 260, 70, drawHitBox, 3},               // path box (hidden)
    {"dot.png", 40, 40, drawTargetDot},                            // start, middle and end targets (hidden)
    {"VaccumeDot.png", 30, 30, drawBrushDot},                      // brush: the finger's box and the trail stamp
    {"COMB.png", 200, 70, drawComb},                               // prop at (372, 667)

    // --- design scenes: colouring -------------------------------------------------------
    {"color_popup.png", 720, 880, drawColourPopup},          // centred; bottles on it
    {"menu_CLOSE.png", 90, 90, drawIconButton, Close, Red},  // (607, 950)
    {"greyscale-bottle.png", 90, 140, drawGreyBottle},       // tinted with each colour
    {"bottle-cap.png", 90, 140, drawBottleCap},              // same box, so a tap anywhere picks
    {"colour-bottle.png", 110, 150, drawColourBottle},       // opens the panel, (615, 400)

    // --- design scenes: accessories -------------------------------------------------
    {"panel_2.png", 240, 420, drawAccessoryPanel},                      // slides to (170, 512)
    {"ClipArt_Panel_Button.png", 150, 150, drawIconButton, Bow, Pink},  // (160, 512)
    {"ClipArt_Panel.png", 220, 1024, drawClipArtPanel},                 // backdrop of the list, (170, 512)
    {"ClipArt_Use1.png", 100, 100, drawAccessory, 1},                   // ten thumbnails at 0.8 fill the list;
    {"ClipArt_Use2.png", 100, 100, drawAccessory, 2},                   // on the hair they show at full size
    {"ClipArt_Use3.png", 100, 100, drawAccessory, 3},
    {"ClipArt_Use4.png", 100, 100, drawAccessory, 4},
    {"ClipArt_Use5.png", 100, 100, drawAccessory, 5},
    {"ClipArt_Use6.png", 100, 100, drawAccessory, 6},
    {"ClipArt_Use7.png", 100, 100, drawAccessory, 7},
    {"ClipArt_Use8.png", 100, 100, drawAccessory, 8},
    {"ClipArt_Use9.png", 100, 100, drawAccessory, 9},
    {"ClipArt_Use10.png", 100, 100, drawAccessory, 10},
    {"menu_DELETE.png", 110, 110, drawIconButton, Trash, Red},  // (607, 150)
    {"Menu_menus.png", 110, 110, drawIconButton, Minus, Sky},   // edit buttons at x 607,
    {"Menu_plus.png", 110, 110, drawIconButton, Plus, Sky},     // 130 apart from y 950 down
    {"Menu_left.png", 110, 110, drawIconButton, RotateLeft, Sky},
    {"Menu_right.png", 110, 110, drawIconButton, RotateRight, Sky},

    // --- design scenes: hair, one row per stage picture (sizes from kHairDesigns) --------
    {"Hair_Design1_1.png", 500, 790, drawHairStage, 1, 1},
    {"Hair_Design1_2.png", 500, 790, drawHairStage, 1, 2},
    {"Hair_Design1_3.png", 500, 790, drawHairStage, 1, 3},
    {"Hair_Design1_4.png", 500, 790, drawHairStage, 1, 4},
    {"Hair_Design1_5.png", 500, 790, drawHairStage, 1, 5},
    {"Hair_Design1_6.png", 500, 790, drawHairStage, 1, 6},
    {"Hair_Design1_7.png", 500, 790, drawHairStage, 1, 7},
    {"Hair_Design1_8.png", 500, 790, drawHairStage, 1, 8},
    {"Hair_Design1_9.png", 500, 790, drawHairStage, 1, 9},
    {"Hair_Design1_10.png", 500, 790, drawHairStage, 1, 10},
    {"Hair_Design1_11.png", 500, 790, drawHairStage, 1, 11},
    {"Hair_Design2_1.png", 488, 762, drawHairStage, 2, 1},
    {"Hair_Design2_2.png", 488, 762, drawHairStage, 2, 2},
    {"Hair_Design2_3.png", 488, 762, drawHairStage, 2, 3},
    {"Hair_Design2_4.png", 488, 762, drawHairStage, 2, 4},
    {"Hair_Design2_5.png", 488, 762, drawHairStage, 2, 5},
    {"Hair_Design2_6.png", 488, 762, drawHairStage, 2, 6},
    {"Hair_Design2_7.png", 488, 762, drawHairStage, 2, 7},
    {"Hair_Design2_8.png", 488, 762, drawHairStage, 2, 8},
    {"Hair_Design2_9.png", 488, 762, drawHairStage, 2, 9},
    {"Hair_Design2_10.png", 488, 762, drawHairStage, 2, 10},
    {"Hair_Design2_11.png", 488, 762, drawHairStage, 2, 11},
    {"Hair_Design2_12.png", 488, 762, drawHairStage, 2, 12},
    {"Hair_Design2_13.png", 488, 762, drawHairStage, 2, 13},
    {"Hair_Design2_14.png", 488, 762, drawHairStage, 2, 14},
    {"Hair_Design2_15.png", 488, 762, drawHairStage, 2, 15},
    {"Hair_Design2_16.png", 488, 762, drawHairStage, 2, 16},
    {"Hair_Design2_17.png", 488, 762, drawHairStage, 2, 17},
    {"Hair_Design2_18.png", 488, 762, drawHairStage, 2, 18},
    {"Hair_Style_2_Last_Part_On_Head.png", 300, 660, drawHairUnder, 2},
    {"Hair_Design3_1.png", 484, 836, drawHairStage, 3, 1},
    {"Hair_Design3_2.png", 484, 836, drawHairStage, 3, 2},
    {"Hair_Design3_3.png", 484, 836, drawHairStage, 3, 3},
    {"Hair_Design3_4.png", 484, 836, drawHairStage, 3, 4},
    {"Hair_Design3_5.png", 484, 836, drawHairStage, 3, 5},
    {"Hair_Design3_6.png", 484, 836, drawHairStage, 3, 6},
    {"Hair_Design3_7.png", 484, 836, drawHairStage, 3, 7},
    {"Hair_Design3_8.png", 484, 836, drawHairStage, 3, 8},
    {"Hair_Design3_9.png", 484, 836, drawHairStage, 3, 9},
    {"Hair_Design3_10.png", 484, 836, drawHairStage, 3, 10},
    {"Hair_Design3_11.png", 484, 836, drawHairStage, 3, 11},
    {"Hair_Design3_12.png", 484, 836, drawHairStage, 3, 12},
    {"Hair_Design3_13.png", 484, 836, drawHairStage, 3, 13},
    {"Hair_Design3_14.png", 484, 836, drawHairStage, 3, 14},
    {"Hair_Design3_15.png", 484, 836, drawHairStage, 3, 15},
    {"Hair_Design3_16.png", 484, 836, drawHairStage, 3, 16},
    {"Hair_Design3_17.png", 484, 836, drawHairStage, 3, 17},
    {"Hair_Design3_18.png", 484, 836, drawHairStage, 3, 18},
    {"Hair_Design3_19.png", 484, 836, drawHairStage, 3, 19},
    {"Hair_Design3_20.png", 484, 836, drawHairStage, 3, 20},
    {"Hair_Design4_1.png", 576, 730, drawHairStage, 4, 1},
    {"Hair_Design4_2.png", 576, 730, drawHairStage, 4, 2},
    {"Hair_Design4_3.png", 576, 730, drawHairStage, 4, 3},
    {"Hair_Design4_4.png", 576, 730, drawHairStage, 4, 4},
    {"Hair_Design4_5.png", 576, 730, drawHairStage, 4, 5},
    {"Hair_Design4_6.png", 576, 730, drawHairStage, 4, 6},
    {"Hair_Design4_7.png", 576, 730, drawHairStage, 4, 7},
    {"Hair_Design4_8.png", 576, 730, drawHairStage, 4, 8},
    {"Hair_Design4_9.png", 576, 730, drawHairStage, 4, 9},
    {"Hair_Design4_10.png", 576, 730, drawHairStage, 4, 10},
    {"Hair_Design4_11.png", 576, 730, drawHairStage, 4, 11},
    {"Hair_Design4_12.png", 576, 730, drawHairStage, 4, 12},
    {"Hair_Design4_13.png", 576, 730, drawHairStage, 4, 13},
    {"Hair_Design4_14.png", 576, 730, drawHairStage, 4, 14},
    {"Hair_Design4_15.png", 576, 730, drawHairStage, 4, 15},
    {"Hair_Design4_16.png", 576, 730, drawHairStage, 4, 16},
    {"Hair_Design4_17.png", 576, 730, drawHairStage, 4, 17},
    {"Hair_Design4_18.png", 576, 730, drawHairStage, 4, 18},
    {"Hair_Design4_19.png", 576, 730, drawHairStage, 4, 19},
    {"Hair_Design5_1.png", 592, 830, drawHairUnder, 5},
    {"Hair_Design5_2.png", 616, 870, drawHairStage, 5, 2},
    {"Hair_Design5_3.png", 616, 870, drawHairStage, 5, 3},
    {"Hair_Design5_4.png", 616, 870, drawHairStage, 5, 4},
    {"Hair_Design5_5.png", 616, 870, drawHairStage, 5, 5},
    {"Hair_Design5_6.png", 616, 870, drawHairStage, 5, 6},
    {"Hair_Design5_7.png", 616, 870, drawHairStage, 5, 7},
    {"Hair_Design5_8.png", 616, 870, drawHairStage, 5, 8},
    {"Hair_Design5_9.png", 616, 870, drawHairStage, 5, 9},
    {"Hair_Design5_10.png", 616, 870, drawHairStage, 5, 10},
    {"Hair_Design5_11.png", 616, 870, drawHairStage, 5, 11},
    {"Hair_Design5_12.png", 616, 870, drawHairStage, 5, 12},
    {"Hair_Design5_13.png", 616, 870, drawHairStage, 5, 13},
    {"Hair_Design5_14.png", 616, 870, drawHairStage, 5, 14},
    {"Hair_Design5_15.png", 616, 870, drawHairStage, 5, 15},
    {"Hair_Design5_16.png", 616, 870, drawHairStage, 5, 16},
    {"Hair_Design5_17.png", 616, 870, drawHairStage, 5, 17},
    {"Hair_Design6_1.png", 500, 954, drawHairStage, 6, 1},
    {"Hair_Design6_2.png", 500, 954, drawHairStage, 6, 2},
    {"Hair_Design6_3.png", 500, 954, drawHairStage, 6, 3},
    {"Hair_Design6_4.png", 500, 954, drawHairStage, 6, 4},
    {"Hair_Design6_5.png", 500, 954, drawHairStage, 6, 5},
    {"Hair_Design6_6.png", 500, 954, drawHairStage, 6, 6},
    {"Hair_Design6_7.png", 500, 954, drawHairStage, 6, 7},
    {"Hair_Design6_8.png", 500, 954, drawHairStage, 6, 8},
    {"Hair_Design6_9.png", 500, 954, drawHairStage, 6, 9},
    {"Hair_Design6_10.png", 500, 954, drawHairStage, 6, 10},
    {"Hair_Design6_11.png", 500, 954, drawHairStage, 6, 11},
    {"Hair_Design6_12.png", 500, 954, drawHairStage, 6, 12},
    {"Hair_Design6_13.png", 500, 954, drawHairStage, 6, 13},
    {"Hair_Design6_14.png", 500, 954, drawHairStage, 6, 14},
    {"Hair_Design6_15.png", 500, 954, drawHairStage, 6, 15},
    {"Hair_Design6_16.png", 500, 954, drawHairStage, 6, 16},
    {"Hair_Design6_17.png", 500, 954, drawHairStage, 6, 17},
    {"Hair_Design6_18.png", 500, 954, drawHairStage, 6, 18},
    {"Hair_Design6_19.png", 500, 954, drawHairStage, 6, 19},
    {"Hair_Design6_20.png", 500, 954, drawHairStage, 6, 20},

    // --- particle textures (not named by the game; listed in extra.txt) ----------------
    {"particle_star_tex.png", 32, 32, drawParticleTexture, tex::Star},
    {"particle_dot_tex.png", 32, 32, drawParticleTexture, tex::Dot},
    {"particle_drop_tex.png", 16, 24, drawParticleTexture, tex::Drop},
    {"particle_puff_tex.png", 64, 64, drawParticleTexture, tex::Puff},
    {"particle_heart_tex.png", 32, 32, drawParticleTexture, tex::Heart},
    {"particle_spark_tex.png", 32, 32, drawParticleTexture, tex::Spark},
};

// Every stage picture of a design must have the design's size, or changing the picture
// would change the hair's layout.
constexpr bool hairRowsMatchDesigns() {
    for (const PictureRow& row : kPictures) {
        if (row.draw == drawHairStage) {
            const HairDesignRow& d = hairDesign(row.a);
            if (row.w != d.w || row.h != d.h || row.b < d.firstStage || row.b > d.lastStage) return false;
        }
        if (row.draw == drawHairUnder) {
            const HairDesignRow& d = hairDesign(row.a);
            if (row.w != d.underW || row.h != d.underH) return false;
        }
    }
    return true;
}

constexpr bool everyRowDrawn() {
    for (const PictureRow& row : kPictures)
        if (row.draw == nullptr || row.w <= 0 || row.h <= 0) return false;
    return true;
}

}  // namespace

// Checked when the table is first asked for rather than at compile time: comparing
// function addresses is not a constant expression under the sanitizers.
std::span<const PictureRow> pictureTable() {
    static const bool consistent = [] {
        if (!hairRowsMatchDesigns()) std::fprintf(stderr, "assetgen: a hair picture row disagrees with kHairDesigns\n");
        if (!everyRowDrawn()) std::fprintf(stderr, "assetgen: a picture row has no drawing or no size\n");
        return hairRowsMatchDesigns() && everyRowDrawn();
    }();
    if (!consistent) std::abort();
    return kPictures;
}

bool writePicture(const PictureRow& row, const std::string& path, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, row.w, row.h);
    cairo_t* cr = cairo_create(surface);
    cairo_save(cr);
    row.draw(cr, row);
    cairo_restore(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        status = cairo_surface_write_to_png(surface, path.c_str());
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace gen
