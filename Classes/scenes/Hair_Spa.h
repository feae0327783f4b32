#pragma once
// The hair spa: a guest at the wash basin, six products on six shelves, and
// the player drags them over the hair to lather, rinse, condition, steam,
// dry and perfume it. Everything is played by touch moves: a touch that
// begins on a tool picks it up, moving drags it and applies it, the end puts
// it back on its shelf. Five milestones celebrate with a voice and a burst.
//
// The fields are the spa's whole state; they are public so that tests can
// check counters, flags and nodes directly. Every field starts at zero; the
// set-up gives the few non-zero starting values. Node fields are non-owning:
// the node tree owns the nodes.

#include <array>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Texture2D.h"
#include "kit/VyrImage.h"
#include "scenes/SceneCommon.h"
#include "scenes/SpaTools.h"

namespace engine {
class Menu;
class MenuItemImage;
class ParticleSystem;
class Scene;
class Touch;
}  // namespace engine

namespace tavolin {

class Hair_Spa : public engine::Layer {
public:
    /// A new scene holding a new spa layer; nullptr when the layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// A new spa layer (autoreleased) with its set-up done; nullptr when the
    /// layer cannot be initialised.
    [[nodiscard]] static Hair_Spa* create();

    bool init() override;
    void onExit() override;
    void keyBackClicked() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    /// A cancelled touch (the system took the finger away) puts the tools
    /// back as a lift does, so no tool stays glued and no loop keeps playing.
    void touchesCancelled(const engine::TouchSet& touches) override;
    [[nodiscard]] std::string typeName() const override { return "Hair_Spa"; }

    // --- set-up steps -------------------------------------------------------------
    void Character_Create();
    void Panel_buttons();
    void Shampoo_Create();
    void Conditioner_Create();
    void Shower_Create();
    void Steam_Create();
    void Dryer_Create();
    void perfume_Create();

    // --- pick-ups (a touch began on the tool) --------------------------------------
    void Shampoo_Action();
    void Conditioner_Action();
    void Shower_Action();
    void Steam_Action();
    void Dryer_Action();
    void perfume_Action();

    // --- timers and buttons -----------------------------------------------------------
    /// Gives all six tools the resting z order; runs once, 0.2 s after a put-back.
    void Tools_Order(float dt);
    /// Stops the milestone burst; runs once, 2 s after a celebration.
    void Particle_Stop(float dt);
    /// Back button: to the mode select.
    void method_one(engine::Ref* sender);
    /// Next button: to the hair style select.
    void method_two(engine::Ref* sender);

    // --- state ------------------------------------------------------------------------
    /// Last touch, in the spa layer's space (grid units).
    engine::Vec2 touchPoint;
    engine::Size winSize;
    engine::Touch* currentTouch = nullptr;

    engine::ParticleSystem* starParticle = nullptr;
    engine::ParticleSystem* burstParticle = nullptr;
    engine::ParticleSystem* hairShowerParticle = nullptr;

    engine::MenuItemImage* backItem = nullptr;
    engine::Menu* backMenu = nullptr;
    engine::MenuItemImage* nextItem = nullptr;
    engine::Menu* nextMenu = nullptr;

    engine::Layer* characterLayer = nullptr;
    VyrImage* background = nullptr;
    VyrImage* chair = nullptr;
    VyrImage* cloth = nullptr;
    VyrImage* basinBack = nullptr;
    VyrImage* basin = nullptr;
    VyrImage* head = nullptr;
    VyrImage* hair = nullptr;
    VyrImage* conditionerCoat = nullptr;
    VyrImage* dirtMask = nullptr;
    std::array<VyrImage*, 21> lather{};
    std::array<VyrImage*, 50> waterDrops{};
    /// Saturate at 100.
    int shampooCount = 0;
    int conditionerCount = 0;
    std::array<VyrImage*, 6> shelves{};

    VyrImage* shampooTool = nullptr;
    VyrImage* shampooHit = nullptr;
    int shampooDragging = 0;
    /// 1 once a patch was lathered to full (until the next shampoo pick-up or its rinse).
    std::array<int, 21> latherFull{};
    spa::ConditionerStage conditionerStage = spa::ConditionerStage::NotYet;
    /// 1 once the shampoo touched a patch since the last all-rinsed milestone.
    int latherTouched = 0;
    spa::LoopSound bubbleSoundState = spa::LoopSound::Unset;
    unsigned int bubbleSoundId = 0;

    VyrImage* conditionerTool = nullptr;
    VyrImage* conditionerHit = nullptr;
    int conditionerDragging = 0;
    /// 1 once the coat reached full opacity (never cleared in a visit).
    int coatFull = 0;
    spa::LoopSound spreadSoundState = spa::LoopSound::Unset;
    int conditionerEnabled = 0;
    int shampooEnabled = 0;
    unsigned int spreadSoundId = 0;

    VyrImage* showerTool = nullptr;
    VyrImage* showerHit = nullptr;
    engine::ParticleSystem* showerWater = nullptr;
    int showerDragging = 0;
    std::array<spa::Rinse, 21> latherRinsable{};
    /// 1 once the coat was rinsed off during the current shower use.
    int coatRinsed = 0;
    unsigned int showerSoundId = 0;

    VyrImage* steamTool = nullptr;
    engine::ParticleSystem* steamParticle = nullptr;
    int steamDragging = 0;
    /// 0 to 60.
    int steamCount = 0;
    /// 1 while a steaming celebration is still due.
    int steamArmed = 0;

    VyrImage* dryerTool = nullptr;
    VyrImage* dryerHit = nullptr;
    engine::ParticleSystem* dryerParticle = nullptr;
    int dryerDragging = 0;
    int hairSwaying = 0;
    /// 0 to 70 while drying; 100 when there is nothing to dry.
    int dryerCount = 0;
    unsigned int dryerSoundId = 0;

    VyrImage* perfumeTool = nullptr;
    int perfumeDragging = 0;
    /// 0 to 60.
    int perfumeCount = 0;
    /// 1 while a perfume celebration is still due.
    int perfumeArmed = 0;
    engine::ParticleSystem* perfumeBurst = nullptr;
    engine::ParticleSystem* perfumeSpray = nullptr;
    unsigned int spraySoundId = 0;

    /// Once-per-visit voice prompts.
    int saidHeyShampoo = 0;
    int saidConditioning = 0;
    int saidShowerAfterConditioner = 0;
    int saidWowHairSpray = 0;
    int saidHairDryer = 0;
    int saidShowerAfterShampoo = 0;

    /// The steamer's looping hiss. The steamer's own put-back stops it with
    /// every other effect; the id is kept only so that leaving the spa in the
    /// middle of a drag can silence it.
    unsigned int steamSoundId = 0;

private:
    /// Refuses a second scene change before the first is carried out.
    scenes::SceneExit m_exit;
    /// Pictures a touch swaps in later, held so no cache clean-up drops them.
    std::vector<engine::RefPtr<engine::Texture2D>> m_picturesShownLater;
    /// One pick-up: which steps a tool takes, in its order (Hair_Spa.cpp).
    struct PickUpRow;
    /// By spa::Tool.
    static const PickUpRow kPickUps[];

    /// One draggable tool: its move and its put-back (Hair_Spa.cpp).
    struct DragRow;
    /// By spa::Tool, in put-back order.
    static const DragRow kDragRows[];

    /// The back and next buttons: both buttons off, the click, then `next`.
    void leaveBy(const char* button, engine::Scene* (*next)());
    void pickUp(const PickUpRow& row);
    /// The tools' steps of their own (see the pick-up table).
    void shampooOwn();
    void conditionerOwn();
    void showerOwn();
    void showerAfter();
    void steamOwn();
    void dryerOwn();
    void dryerAfter();
    void perfumeOwn();
    void perfumeAfter();

    /// Takes one touch of the set into currentTouch and touchPoint; false when empty.
    bool takeTouch(const engine::TouchSet& touches);
    void parkNavigation();
    void moveShampoo();
    void moveConditioner();
    void moveShower();
    void moveSteamer();
    void moveDryer();
    void movePerfume();
    /// Every tool being dragged goes back to its shelf (see the drag table).
    void putBack();
    void shampooRelease();
    void conditionerRelease();
    void showerRelease();
    void steamerRelease();
    void dryerRelease();
    void perfumeRelease();
    void startDripping(int drop);
    void celebrate();
    void allRinsed();
    void coatRinsedOff();
};

}  // namespace tavolin
