#pragma once
// The hair design scene, written once for all six designs. HairDesign1 ..
// HairDesign6 are thin classes over it that only name their design; every
// difference between the designs (pictures, stages, bounds, delays) is a row
// in HairDesignTables.h.
//
// A design is played like this: a guide arrow lies on the hair; the child
// puts a finger on its start (dot1) and traces it past the middle (dot2) to
// the end (dot3) while the finger's box (the brush) stays on the hidden path
// box; a white trail follows the finger. When the finger lifts after
// reaching the end, the stage completes: the hair changes to its next, more
// combed picture, a voice praises, sparkles burst and the arrow moves on.
// After the last stage the design celebrates and the accessory panel slides
// in three seconds later.
//
// Stage k of a design waits while hairDesignFlag is 2k-2 and is traced while
// it is 2k-1; after the last stage it holds 2K, then 99 (accessory button
// shown) and 100 (accessory panel open).
//
// The scene's fields keep the names the rest of the game and its tests use;
// every one starts at zero.
//
// The methods live in three files, each group below naming its own:
// HairDesignBase.cpp (set-up, touches, stages, the celebration),
// HairDesignAccessories.cpp (the accessory panel and the placed accessories)
// and HairDesignColour.cpp (the colour panel).

#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Texture2D.h"
#include "scenes/HairDesignTables.h"
#include "scenes/SceneCommon.h"

namespace engine {
class Array;
class Menu;
class MenuItem;
class ParticleSystem;
class RenderTexture;
class Scene;
class Sprite;
class Touch;
}  // namespace engine

namespace tavolin {

class MenuPanel;
class SlidingLayer;
class VyrButton;
class VyrButtonImage;
class VyrImage;

class HairDesignBase : public engine::Layer {
public:
    // --- constants -------------------------------------------------------------------
    /// Tag of the back button.
    static constexpr int kBackTag = 1001;
    /// Tint that makes the grey hair pictures blond.
    static constexpr engine::Color3B kHairTint{227, 185, 136};
    /// Tag of the hair's running frame animation, so a newer change can stop it.
    static constexpr int kHairAnimationTag = 7301;
    /// Stage values at or below this are rolled back when the finger lifts.
    static constexpr int kRollBackLimit = 43;
    /// Where Hide_Intersection parks the path box and the targets (grid).
    static constexpr float kParkGrid = 10000.f;
    /// Where a stroke on the path parks the back button (grid).
    static constexpr float kBackParkGrid = 100000000.f;
    /// Where the comb goes when it has shrunk away (window points).
    static constexpr float kCombParkPoints = 100000.f;
    /// Seconds from the celebration to the accessory panel.
    static constexpr float kClipArtDelay = 3.f;
    /// Seconds of the arrow's glide or turn to the next stage.
    static constexpr float kArrowGlideSeconds = 0.5f;

    ~HairDesignBase() override;

    /// The set-up: builds every node of the design. False only when the
    /// engine's layer initialisation fails.
    bool init() override;

    // --- touches, one touch of each set used (HairDesignBase.cpp) ---------------------
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    /// A cancelled touch completes nothing, but the trail and the back button
    /// must not stay as the stroke left them.
    void touchesCancelled(const engine::TouchSet& touches) override;
    /// Back key: to the hair style select.
    void keyBackClicked() override;

    // The design's own operations keep the names the game has always used.
    // --- stages, strokes and the celebration (HairDesignBase.cpp) ---------------------
    void Character_Create();
    /// Stamps the brush into the canvas along the finger's latest movement.
    void Draw_Line();
    /// Moves the path box and the three targets out of reach.
    void Hide_Intersection();
    /// Plays the next sound of the appreciation cycle.
    void Appreciation_Sound();
    /// Back button: to the mode select.
    void method_one(engine::Ref* sender);
    /// Three seconds after the celebration: the side panel and its pulsing button slide in.
    void Show_ClipArt(float dt);
    /// Timers that make a stage ready; which one readies which stage is the
    /// design's table.
    void Hair_Comb2(float dt);
    void Hair_Comb3(float dt);
    void Hair_Comb4(float dt);
    void Hair_Comb5(float dt);
    void Hair_Comb6(float dt);
    void Hair_Comb7(float dt);
    void Hair_Comb8(float dt);
    void Hair_Comb9(float dt);
    void Hair_Comb10(float dt);
    void Hair_Comb11(float dt);
    void Hair_Comb12(float dt);
    void Hair_Comb13(float dt);
    /// The celebration every design ends with (the body of HairDesignN_Completed).
    void celebrateDesign();

    // --- accessories (HairDesignAccessories.cpp) ----------------------------------------
    /// The accessory panel's button: the thumbnail list slides down, the
    /// delete and edit buttons are made ready (nothing while colouring).
    void brooch_panel(engine::Ref* sender);
    /// A thumbnail: a new accessory of its picture flies from the finger to
    /// the hair (nothing while colouring, nor in designs 2 to 6 right after
    /// a drag step of the list).
    void brooch_selection(engine::Ref* item);
    /// The delete button: every placed accessory goes far away, the edit
    /// buttons leave.
    void ClipArt_Delete(engine::Ref* sender);
    /// Repeaters, every 0.1 s while an edit button is held: shrink, grow and
    /// turn the selected accessory by one small step.
    void Clipart_Scale_In(float dt);
    void Clipart_Scale_Out(float dt);
    void Clipart_Rotate_Left(float dt);
    void Clipart_Rotate_Right(float dt);
    /// The four accessory edit buttons slide off screen (to the design's
    /// park column) / on screen, in 0.2 s.
    void Clipart_Button_Hide();
    void Clipart_Button_Show();

    // --- colouring (HairDesignColour.cpp) -------------------------------------------------
    /// The colour panel's set-up, run by init() right after Character_Create():
    /// every node of the panel, closed.
    void Color_Create();
    /// The colour bottle: opens the panel (nothing while it is open or just closed).
    void Color_Action(engine::Ref* sender);
    /// A bottle's cap: tints the hair with its colour, closes the panel 0.4 s later.
    void Color_Select(engine::Ref* sender);
    /// The close button (and the timer after a pick): closes the panel.
    void Color_Close(engine::Ref* sender);
    /// 0.6 s after a close: the panel may open again.
    void Color_Flag_reset(float dt);
    /// A bottle outside its cap: nothing.
    void Blank_Action(engine::Ref* sender);

    // --- what a reader (or a test) may look at (HairDesignBase.cpp) ----------------------
    [[nodiscard]] const tavolin::design::DesignInfo& design() const { return *m_design; }
    /// Number of stages of the design.
    [[nodiscard]] int stageCount() const;
    /// The picture file of hair picture `n` of this design ("Hair_Design3_7.png").
    [[nodiscard]] std::string hairPictureName(int n) const;

    // --- fields ----------------------------------------------------------------------------
    engine::Vec2 touchPoint;
    engine::Size winSize;
    engine::Touch* currentTouch = nullptr;  // only valid during a touch event
    engine::ParticleSystem* twinkleParticle = nullptr;
    engine::ParticleSystem* styleParticle = nullptr;
    engine::ParticleSystem* completeParticle = nullptr;
    engine::Layer* characterLayer = nullptr;
    VyrButtonImage* backItem = nullptr;
    VyrButton* backMenu = nullptr;
    engine::Sprite* rotateRightButton = nullptr;
    engine::Sprite* rotateLeftButton = nullptr;
    engine::Sprite* scaleInButton = nullptr;
    engine::Sprite* scaleOutButton = nullptr;
    int selectedClipArtTag = 0;
    unsigned char clipButtonsHidden = 0;
    VyrImage* backgroundSprite = nullptr;
    // Held for the scene's life, not only while on its tree: every stroke
    // stamps the brush into the canvas.
    engine::RefPtr<engine::RenderTexture> canvas;
    engine::RefPtr<VyrImage> brush;
    VyrImage* characterSprite = nullptr;
    VyrImage* arrowSprite = nullptr;
    VyrImage* arrowIntersect = nullptr;
    VyrImage* hairSprite = nullptr;
    VyrImage* hairUnderSprite = nullptr;
    VyrImage* combSprite = nullptr;
    VyrImage* dot1 = nullptr;
    VyrImage* dot2 = nullptr;
    VyrImage* dot3 = nullptr;
    int hairDesignFlag = 0;
    int dot2Flag = 0;
    int dot3Flag = 0;
    int incorrectSoundFlag = 0;
    engine::RefPtr<engine::Array> frameArray;
    // accessories
    VyrImage* accessoryPanelSprite = nullptr;
    VyrButtonImage* clipArtPanelItem = nullptr;
    VyrButton* clipArtPanelMenu = nullptr;
    VyrImage* clipArtPanelSprite = nullptr;  // backdrop of the thumbnail list
    VyrButtonImage* clipArtItems[tavolin::design::kClipArtKinds] = {};
    engine::RefPtr<engine::Array> clipArtItemArray;
    int clipArtTagCounter = 0;  // tag of the next thumbnail made
    MenuPanel* clipArtMenu = nullptr;
    SlidingLayer* clipArtSlider = nullptr;
    VyrButtonImage* deleteItem = nullptr;
    VyrButton* deleteMenu = nullptr;
    int broochTag = 0;     // thumbnail (1..10) tapped last
    int clipArtCount = 0;  // accessories placed so far, deleted ones included
    int objectsMoveTag = 0;
    // colouring
    engine::Layer* colorPopupLayer = nullptr;
    VyrImage* colorPopupSprite = nullptr;
    VyrImage* colorDimmer = nullptr;
    VyrButtonImage* colorCloseItem = nullptr;
    VyrButton* colorCloseMenu = nullptr;
    VyrButtonImage* bottleItems[tavolin::design::kHairColorCount] = {};
    VyrButton* bottleMenus[tavolin::design::kHairColorCount] = {};
    VyrButtonImage* capItems[tavolin::design::kHairColorCount] = {};
    VyrButton* capMenus[tavolin::design::kHairColorCount] = {};
    VyrButtonImage* colorBottleItem = nullptr;
    VyrButton* colorBottleMenu = nullptr;
    int selectedColorIndex = 0;
    int colorFlag = 0;
    int appreciationIndex = 0;

protected:
    explicit HairDesignBase(int designNumber);

    /// The design's HairDesignN_Completed, scheduled after the last stage.
    [[nodiscard]] virtual engine::TimerFn completedMethod() const = 0;

private:
    // --- touch helpers (HairDesignBase.cpp) -------------------------------------------------
    /// currentTouch and touchPoint from the first touch of the set; false for an empty set.
    bool takeTouch(const engine::TouchSet& touches);
    void comb(int bound);
    void endStroke();

    // --- accessory branches of the touch handlers (HairDesignAccessories.cpp) --------------
    void accessoryTouchBegan();
    void accessoryTouchMoved();
    void accessoryTouchEnded();

    // --- colouring (HairDesignColour.cpp) ---------------------------------------------------
    void closeAfterPick(float dt);

    // --- stage completion (HairDesignBase.cpp) ----------------------------------------------
    /// Stage k (1-based) was traced to its end and the finger lifted.
    void completeStage(int k);
    void runGroup(const tavolin::design::Group& group, int k);
    void runStep(const tavolin::design::Step& step, int k);
    /// The delayed group of the stage that Hair_Comb`timer` readies.
    void runTimer(int timer);
    void placeArrow(const tavolin::design::ArrowPose& pose, bool movePosition, bool turn);
    void placeTargets(const tavolin::design::StageRow& row);
    void showHairPicture(int n);
    void playHairFrames(int first, int count, float seconds);
    void burst();
    /// Every picture a touch or a stage's timer swaps in later (the hair's
    /// stages, the second arrow, the accessory list and its buttons),
    /// loaded now and decoded off the engine thread.
    [[nodiscard]] std::vector<std::string> picturesShownLater() const;

    const tavolin::design::DesignInfo* m_design = nullptr;
    /// Holds the pictures shown later, so no cache clean-up drops them first.
    std::vector<engine::RefPtr<engine::Texture2D>> m_picturesShownLater;
    /// Refuses a second scene change before the first is carried out.
    scenes::SceneExit m_exit;
    /// Set while a completion has already started the arrow on its way to the
    /// next stage, so making that stage ready does not jump it there.
    bool m_arrowOnItsWay = false;
    /// The comb's running actions are stopped once per group, so a turn and a
    /// move listed together run together.
    bool m_combStoppedInGroup = false;
};

}  // namespace tavolin
