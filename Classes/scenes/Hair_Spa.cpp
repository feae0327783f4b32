#include "scenes/Hair_Spa.h"

#include <algorithm>
#include <cstddef>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "kit/VyrArray.h"
#include "kit/VyrDelayTime.h"
#include "kit/VyrFadeIn.h"
#include "kit/VyrFadeOut.h"
#include "kit/VyrFrameAnimation.h"
#include "kit/VyrGrid.h"
#include "kit/VyrHide.h"
#include "kit/VyrLayer.h"
#include "kit/VyrMoveTo.h"
#include "kit/VyrParticle.h"
#include "kit/VyrRepeatForever.h"
#include "kit/VyrRotateBy.h"
#include "kit/VyrScaleTo.h"
#include "kit/VyrSequence.h"
#include "kit/VyrShow.h"
#include "kit/VyrSound.h"
#include "kit/VyrSpawn.h"
#include "kit/VyrString.h"
#include "kit/VyrTimer.h"
#include "platform/GoogleAnalytics.h"
#include "platform/demoClass.h"
#include "scenes/HairStyleSelect.h"
#include "scenes/LevelScreen.h"
#include "scenes/SceneCommon.h"
#include "scenes/SpaTools.h"

namespace tavolin {

using engine::Vec2;
using namespace spa;

// --- the pick-up table ------------------------------------------------------------
//
// Every pick-up is the same handful of steps in a tool's own order:
//   Unschedule  cancel a pending Tools_Order, so the tool keeps kZDragged while dragged
//   Voice       the tool's prompt, once per visit
//   Flags       the drag flag (and the row's extra flag) to 1
//   Click       "Other button.ogg"
//   StopSpray   stop the perfume's spray loop
//   Pulse       stop the tool's actions, then scale kPulseScale g, g, kPulseScale g, g
//               in kPulseStepTime steps (g the grid scale)
//   Raise       z kZDragged, above everything it is dragged over
//   Own         the tool's own work
//   After       the tool's own work that must follow the raise or the pulse

enum class PickStep : unsigned char { Unschedule, Voice, Flags, Click, StopSpray, Pulse, Raise, Own, After };

struct Hair_Spa::PickUpRow {
    VyrImage* Hair_Spa::*tool;
    std::array<PickStep, 9> steps;
    std::size_t stepCount;
    const char* voice;        // nullptr: the tool says nothing
    int Hair_Spa::*saidFlag;  // nullptr with no voice
    int Hair_Spa::*dragFlag;
    int Hair_Spa::*extraFlag;  // set to 1 with the drag flag; nullptr for none
    void (Hair_Spa::*own)();
    void (Hair_Spa::*after)();
};

using S = PickStep;

// Built at compile time: every entry is a member pointer or a literal.
constinit const Hair_Spa::PickUpRow Hair_Spa::kPickUps[kToolCount] = {
    // shampoo: every step in the common order
    {&Hair_Spa::shampooTool,
     {S::Unschedule, S::Voice, S::Flags, S::Click, S::StopSpray, S::Pulse, S::Raise, S::Own},
     8,
     "hey shampoo.ogg",
     &Hair_Spa::saidHeyShampoo,
     &Hair_Spa::shampooDragging,
     nullptr,
     &Hair_Spa::shampooOwn,
     nullptr},
    // conditioner: the click before the flags and the voice after them; its
    // own step readies the spread sound with the flags
    {&Hair_Spa::conditionerTool,
     {S::Unschedule, S::Click, S::Flags, S::Own, S::Voice, S::StopSpray, S::Pulse, S::Raise},
     8,
     "conditioning.ogg",
     &Hair_Spa::saidConditioning,
     &Hair_Spa::conditionerDragging,
     nullptr,
     &Hair_Spa::conditionerOwn,
     nullptr},
    // shower: silent, its own work before the raise, then the water under
    // the head; never pulsed
    {&Hair_Spa::showerTool,
     {S::Unschedule, S::Flags, S::Click, S::StopSpray, S::Own, S::Raise, S::After},
     7,
     nullptr,
     nullptr,
     &Hair_Spa::showerDragging,
     nullptr,
     &Hair_Spa::showerOwn,
     &Hair_Spa::showerAfter},
    // steamer: its own work (the hiss) right after the unschedule, and no
    // voice or click here (the touch handler clicks)
    {&Hair_Spa::steamTool,
     {S::Unschedule, S::Own, S::Flags, S::StopSpray, S::Pulse, S::Raise},
     6,
     nullptr,
     nullptr,
     &Hair_Spa::steamDragging,
     &Hair_Spa::steamArmed,
     &Hair_Spa::steamOwn,
     nullptr},
    // dryer: its own work (the motor) before the pulse, the air before the
    // raise; leaves the spray loop alone
    {&Hair_Spa::dryerTool,
     {S::Unschedule, S::Voice, S::Flags, S::Click, S::Own, S::Pulse, S::After, S::Raise},
     8,
     "hair dryer plz.ogg",
     &Hair_Spa::saidHairDryer,
     &Hair_Spa::dryerDragging,
     nullptr,
     &Hair_Spa::dryerOwn,
     &Hair_Spa::dryerAfter},
    // perfume: no click (the touch handler clicks), its own work (the
    // frames) after the pulse, the spray after the raise
    {&Hair_Spa::perfumeTool,
     {S::Unschedule, S::Voice, S::Flags, S::StopSpray, S::Pulse, S::Own, S::Raise, S::After},
     8,
     "wow hair spray.ogg",
     &Hair_Spa::saidWowHairSpray,
     &Hair_Spa::perfumeDragging,
     &Hair_Spa::perfumeArmed,
     &Hair_Spa::perfumeOwn,
     &Hair_Spa::perfumeAfter},
};

// --- the drag table --------------------------------------------------------------------
//
// While a tool's drag flag is 1 every finger move runs its move routine; the
// lift runs its release (its sounds, counters and followers, in its order),
// then the common put-back: drag flag off, actions stopped, scale back to the
// grid scale (not the shower, which is never pulsed), the resting picture,
// home in 0.2 s and the resting z order 0.2 s later.

struct Hair_Spa::DragRow {
    VyrImage* Hair_Spa::*tool;
    Tool which;
    int Hair_Spa::*dragFlag;
    void (Hair_Spa::*move)();
    void (Hair_Spa::*release)();
    bool rescale;
    const char* restingPicture;  // nullptr: the picture stays
};

// In put-back order, by spa::Tool.
constinit const Hair_Spa::DragRow Hair_Spa::kDragRows[kToolCount] = {
    {&Hair_Spa::shampooTool, Tool::Shampoo, &Hair_Spa::shampooDragging, &Hair_Spa::moveShampoo,
     &Hair_Spa::shampooRelease, true, nullptr},
    {&Hair_Spa::conditionerTool, Tool::Conditioner, &Hair_Spa::conditionerDragging, &Hair_Spa::moveConditioner,
     &Hair_Spa::conditionerRelease, true, nullptr},
    {&Hair_Spa::showerTool, Tool::Shower, &Hair_Spa::showerDragging, &Hair_Spa::moveShower, &Hair_Spa::showerRelease,
     false, "spa_shower_1.png"},
    {&Hair_Spa::steamTool, Tool::Steamer, &Hair_Spa::steamDragging, &Hair_Spa::moveSteamer, &Hair_Spa::steamerRelease,
     true, nullptr},
    {&Hair_Spa::dryerTool, Tool::Dryer, &Hair_Spa::dryerDragging, &Hair_Spa::moveDryer, &Hair_Spa::dryerRelease, true,
     nullptr},
    {&Hair_Spa::perfumeTool, Tool::Perfume, &Hair_Spa::perfumeDragging, &Hair_Spa::movePerfume,
     &Hair_Spa::perfumeRelease, true, kPerfumeFrames[0]},
};

namespace {

// --- the touch-began table ------------------------------------------------------------
//
// Tested top to bottom; the first tool under the finger that may be used is
// picked up. A disabled shampoo lets the test go on to the rows below; a
// disabled conditioner ends it (the shower behind it stays put).

struct BeganRow {
    VyrImage* Hair_Spa::*tool;
    int Hair_Spa::*enabled;  // nullptr: always usable
    bool blocksWhenDisabled;
    bool clickFirst;
    void (Hair_Spa::*pickUp)();
};

constexpr std::array<BeganRow, kToolCount> kBeganRows = {{
    {&Hair_Spa::shampooTool, &Hair_Spa::shampooEnabled, false, false, &Hair_Spa::Shampoo_Action},
    {&Hair_Spa::conditionerTool, &Hair_Spa::conditionerEnabled, true, false, &Hair_Spa::Conditioner_Action},
    {&Hair_Spa::showerTool, nullptr, false, false, &Hair_Spa::Shower_Action},
    {&Hair_Spa::steamTool, nullptr, false, true, &Hair_Spa::Steam_Action},
    {&Hair_Spa::dryerTool, nullptr, false, true, &Hair_Spa::Dryer_Action},
    {&Hair_Spa::perfumeTool, nullptr, false, true, &Hair_Spa::perfume_Action},
}};

// --- sound, nodes and geometry helpers ---------------------------------------------------

constexpr const char* kClick = "Other button.ogg";
constexpr const char* kCelebrationSound = "Partical_spa view.ogg";

/// A particle system, not attached yet; an unreadable definition gives an
/// emitter that shows nothing.
engine::ParticleSystem* loadParticle(const char* file) { return VyrParticle::particleAdd(nullptr, file, 0.f, 0.f); }

bool overlaps(const engine::Node* a, const engine::Node* b) {
    return a->boundingBox().intersectsRect(b->boundingBox());
}

int opacityOf(const engine::Node* node) { return node->getOpacity(); }
/// Opacity arithmetic is done in int and clamped, so a step past 0 or 255
/// never wraps around.
void setClampedOpacity(VyrImage* node, int value) {
    node->applyAlpha(static_cast<float>(std::clamp(value, 0, kOpaque)));
}

float randomUnit() { return engine::Random::nextFloat(); }

engine::ActionInterval* pulse() {
    const float g = gridScale();
    return VyrSequence::applySequence(
        VyrScaleTo::applyScale(kPulseStepTime, kPulseScale * g), VyrScaleTo::applyScale(kPulseStepTime, g),
        VyrScaleTo::applyScale(kPulseStepTime, kPulseScale * g), VyrScaleTo::applyScale(kPulseStepTime, g), nullptr);
}

void moveHome(engine::Node* tool, Tool which) {
    const Vec2 h = gridPoint(home(which));
    tool->runAction(VyrMoveTo::applyMove(kHomeMoveTime, h.x, h.y));
}

}  // namespace

// --- creation ------------------------------------------------------------------------------

engine::Scene* Hair_Spa::scene() { return scenes::sceneOf<Hair_Spa>(); }

// Value-initialised (new T()): every field starts at zero before the set-up runs.
Hair_Spa* Hair_Spa::create() { return scenes::createLayer<Hair_Spa>(); }

bool Hair_Spa::init() {
    if (!Layer::init()) return false;
    setKeypadEnabled(true);
    winSize = engine::Director::instance().getWinSize();
    demoClass::VyrPromotion_HideMoreButton();
    demoClass::VyrPromotion_ShowHomeScreenPopup(false);

    // The only non-zero starting values; every other field starts at zero.
    bubbleSoundState = LoopSound::Idle;
    shampooEnabled = 1;
    dryerCount = kDryerIdle;

    background = scenes::addStretchedPicture(this, "new_background.png", kBackgroundPos);

    starParticle = loadParticle("Twinkling_Star.plist");
    starParticle->setPosition(winSize.width / 2, winSize.height / 2);
    scenes::stretched(starParticle);
    addChild(starParticle, kZStars);

    // The guest's own layer sits at the origin with an identity transform, so
    // its children use the same grid positions, and their boxes compare
    // directly with the tools' boxes in this layer.
    characterLayer = VyrLayer::layerAdd(this);
    characterLayer->setAnchorPoint({0.5f, 0.5f});
    characterLayer->setContentSize({winSize.width / 2, winSize.height / 2});
    characterLayer->setPosition(0, 0);

    burstParticle = loadParticle("design_complete.plist");
    scenes::scaleSizes(*burstParticle, fx());
    burstParticle->setPosition(winSize.width / 2, winSize.height / 2);
    burstParticle->stopSystem();
    addChild(burstParticle, kZBurst);

    Character_Create();
    Panel_buttons();
    Shampoo_Create();
    Conditioner_Create();
    Shower_Create();
    Steam_Create();
    Dryer_Create();
    perfume_Create();

    hairShowerParticle = loadParticle("hair_shower_particle.plist");
    scenes::stretched(hairShowerParticle);
    hairShowerParticle->setContentSize(hair->getContentSize());
    hairShowerParticle->setPosition(hair->getPositionX(), hair->getPositionY() + gridY(kHairShowerLift));
    hairShowerParticle->stopSystem();
    addChild(hairShowerParticle, kZBurst);

    setTouchEnabled(true);
    GoogleAnalytics::sendScreen("Tavolin_Hair_Spa");

    backItem =
        engine::MenuItemImage::create("Menu_Level.png", "Menu_Level.png", this, engine::menuFn(&Hair_Spa::method_one));
    backItem->setScaleX(fx());
    backItem->setScaleY(kMenuItemHeightShare * fy());
    backItem->setTag(kBackItemTag);
    backMenu = engine::Menu::create({backItem});
    backMenu->setPosition(gridPoint(kBackMenuPos));
    addChild(backMenu, kZMenus);

    nextItem =
        engine::MenuItemImage::create("Menu_Next.png", "Menu_Next.png", this, engine::menuFn(&Hair_Spa::method_two));
    nextItem->setScaleX(fx());
    nextItem->setScaleY(kMenuItemHeightShare * fy());
    nextItem->setTag(kNextItemTag);
    nextMenu = engine::Menu::create({nextItem});
    nextMenu->setPosition(gridPoint(kNextMenuPos));
    addChild(nextMenu, kZMenus);

    // What a tool shows once picked up or put back, loaded now and decoded
    // off the engine thread, so no touch waits for a picture.
    std::vector<std::string> later{"spa_shower_2.png"};
    later.insert(later.end(), kPerfumeFrames.begin(), spa::kPerfumeFrames.end());
    for (const DragRow& row : kDragRows)
        if (row.restingPicture) later.emplace_back(row.restingPicture);
    m_picturesShownLater = engine::TextureCache::instance().preload(later);
    return true;
}

void Hair_Spa::Character_Create() {
    VyrImage** slots[] = {&chair, &basinBack, &basin, &cloth, &head, &hair, &conditionerCoat, &dirtMask};
    for (std::size_t i = 0; i < kCharacter.size(); ++i) {
        const CharacterRow& row = kCharacter[i];
        VyrImage* image = scenes::addStretchedPicture(characterLayer, row.file, row.pos);
        image->applyAnchorPoint(row.anchor.x, row.anchor.y);
        image->applyAlpha(static_cast<float>(row.opacity));
        *slots[i] = image;
    }
}

void Hair_Spa::Panel_buttons() {
    for (std::size_t i = 0; i < kShelves.size(); ++i) {
        VyrImage* shelf = scenes::addStretchedPicture(this, kShelfFile, kShelves[i].pos);
        shelf->applyFlipX(kShelves[i].flipX);
        shelves[i] = shelf;
    }
}

void Hair_Spa::Shampoo_Create() {
    shampooTool = scenes::addStretchedPicture(this, "spa_shampoo.png", home(Tool::Shampoo));
    shampooHit = scenes::addStretchedPicture(this, "spa_shampoo_intersect.png", home(Tool::Shampoo));
    shampooHit->applyHidden(true);

    const float g = gridScale();
    for (std::size_t i = 0; i < lather.size(); ++i) {
        VyrImage* patch = scenes::addPicture(characterLayer, "spa_shampoo_bubbles.png", kLatherPatches[i]);
        patch->applyScale(kLatherScale * g);
        patch->applyAlpha(0);
        latherRinsable[i] = Rinse::Rinsable;
        // Each patch breathes at its own pace, even while it is transparent.
        const float grow = kLatherBreathMin + kLatherBreathSpread * randomUnit();
        const float shrink = kLatherBreathMin + kLatherBreathSpread * randomUnit();
        patch->applyAction(VyrRepeatForever::applyRepeatForever(VyrSequence::applyWithTwoActions(
            VyrScaleTo::applyScale(grow, kLatherBreathScale * g), VyrScaleTo::applyScale(shrink, kLatherScale * g))));
        lather[i] = patch;
    }
}

void Hair_Spa::Conditioner_Create() {
    conditionerTool = scenes::addStretchedPicture(this, "spa_conditioner.png", home(Tool::Conditioner));
    conditionerTool->applyFlipX(true);
    conditionerTool->applyAlpha(kToolFaded);
    conditionerHit = scenes::addStretchedPicture(this, "spa_shampoo_intersect.png", home(Tool::Conditioner));
    conditionerHit->applyHidden(true);
}

void Hair_Spa::Shower_Create() {
    showerWater = loadParticle("shower_view1_particle.plist");
    showerWater->setPosition(kParkPoints.x, kParkPoints.y);
    scenes::stretched(showerWater);
    addChild(showerWater, kZUnderDragged);

    showerTool = scenes::addStretchedPicture(this, "spa_shower_1.png", home(Tool::Shower));
    showerTool->applyAnchorPoint(kShowerAnchor.x, kShowerAnchor.y);
    showerHit = scenes::addStretchedPicture(this, "shower_intersect.png", home(Tool::Shower));
    showerHit->applyHidden(true);

    for (std::size_t j = 0; j < waterDrops.size(); ++j) {
        VyrImage* drop = scenes::addPicture(this, "WaterDrops.png", kWaterDrops[j]);
        drop->applyScale(gridScale());
        drop->applyHidden(true);
        waterDrops[j] = drop;
    }
}

void Hair_Spa::Steam_Create() {
    steamTool = scenes::addStretchedPicture(this, "spa_steamer.png", home(Tool::Steamer));
    steamParticle = loadParticle("steam_particle.plist");
    steamParticle->setPosition(kParkPoints.x, kParkPoints.y);
    scenes::scaleSizes(*steamParticle, fx());
    addChild(steamParticle, kZUnderDragged);
}

void Hair_Spa::Dryer_Create() {
    dryerTool = scenes::addStretchedPicture(this, "spa_dryar.png", home(Tool::Dryer));
    dryerTool->applyAnchorPoint(kDryerAnchor.x, kDryerAnchor.y);
    dryerParticle = loadParticle("Dryer_Spa.plist");
    dryerParticle->setPosition(kParkPoints.x, kParkPoints.y);
    scenes::stretched(dryerParticle);
    dryerParticle->stopSystem();
    addChild(dryerParticle, kZDryerAir);
    const GridPoint h = home(Tool::Dryer);
    dryerHit = scenes::addStretchedPicture(this, "dryer_intersect.png",
                                           {h.x + kDryerStreamOffset.x, h.y + kDryerStreamOffset.y});
    dryerHit->applyRotation(kDryerStreamRotation);
    dryerHit->applyHidden(true);
}

void Hair_Spa::perfume_Create() {
    perfumeTool = scenes::addStretchedPicture(this, kPerfumeFrames[0], home(Tool::Perfume));
    perfumeTool->applyAnchorPoint(kPerfumeAnchor.x, kPerfumeAnchor.y);
    // The celebration rains in from the top right corner of the window.
    perfumeBurst = loadParticle("Perfume_Particle.plist");
    perfumeBurst->setPosition(winSize.width, winSize.height);
    perfumeBurst->stopSystem();
    scenes::stretched(perfumeBurst);
    addChild(perfumeBurst, kZUnderDragged);
    perfumeSpray = loadParticle("perfume_particle1.plist");
    perfumeSpray->setPosition(winSize.width, winSize.height);
    perfumeSpray->stopSystem();
    scenes::stretched(perfumeSpray);
    addChild(perfumeSpray, kZPerfumeSpray);
}

// --- pick-ups ---------------------------------------------------------------------------------

void Hair_Spa::pickUp(const PickUpRow& row) {
    VyrImage* tool = this->*row.tool;
    for (std::size_t i = 0; i < row.stepCount; ++i) {
        switch (row.steps[i]) {
            case PickStep::Unschedule:
                VyrTimer::VyrUnschedule(this, &Hair_Spa::Tools_Order);
                break;
            case PickStep::Voice:
                if (row.voice && this->*row.saidFlag == 0) {
                    VyrSound::playEffect(row.voice);
                    this->*row.saidFlag = 1;
                }
                break;
            case PickStep::Flags:
                this->*row.dragFlag = 1;
                if (row.extraFlag) this->*row.extraFlag = 1;
                break;
            case PickStep::Click:
                VyrSound::playEffect(kClick);
                break;
            case PickStep::StopSpray:
                VyrSound::stopEffect(spraySoundId);
                break;
            case PickStep::Pulse:
                tool->stopAllActions();
                tool->applyAction(pulse());
                break;
            case PickStep::Raise:
                reorderChild(tool, kZDragged);
                break;
            case PickStep::Own:
                (this->*row.own)();
                break;
            case PickStep::After:
                (this->*row.after)();
                break;
        }
    }
}

void Hair_Spa::Shampoo_Action() { pickUp(kPickUps[static_cast<int>(Tool::Shampoo)]); }
void Hair_Spa::Conditioner_Action() { pickUp(kPickUps[static_cast<int>(Tool::Conditioner)]); }
void Hair_Spa::Shower_Action() { pickUp(kPickUps[static_cast<int>(Tool::Shower)]); }
void Hair_Spa::Steam_Action() { pickUp(kPickUps[static_cast<int>(Tool::Steamer)]); }
void Hair_Spa::Dryer_Action() { pickUp(kPickUps[static_cast<int>(Tool::Dryer)]); }
void Hair_Spa::perfume_Action() { pickUp(kPickUps[static_cast<int>(Tool::Perfume)]); }

void Hair_Spa::shampooOwn() {
    // A fresh bottle may lather every patch again.
    latherFull.fill(0);
}

void Hair_Spa::conditionerOwn() { spreadSoundState = LoopSound::Idle; }

void Hair_Spa::showerOwn() {
    showerTool->imageChange("spa_shower_2.png");
    showerSoundId = VyrSound::playEffect("Shower.mp3", true);
    coatRinsed = 0;
}

void Hair_Spa::showerAfter() {
    showerWater->setPosition(showerTool->getPosition() + gridPoint(kShowerWaterOffset));
    // Whatever lather is still showing can be rinsed again, even a patch
    // that was rinsed before and lathered anew since.
    for (std::size_t i = 0; i < lather.size(); ++i)
        if (opacityOf(lather[i]) > kRinseVisibleAbove) latherRinsable[i] = Rinse::Rinsable;
}

void Hair_Spa::steamOwn() { steamSoundId = VyrSound::playEffect("Steam.m4a", true); }

void Hair_Spa::dryerOwn() { dryerSoundId = VyrSound::playEffect("Hair Dryer.mp3", true); }

void Hair_Spa::dryerAfter() {
    dryerParticle->resetSystem();
    dryerParticle->setPosition(dryerTool->getPosition() + gridPoint(kDryerAirOffset));
    hairSwaying = 0;
}

void Hair_Spa::perfumeOwn() {
    VyrArray* frames = VyrArray::create();
    for (const char* frame : kPerfumeFrames) frames->setObject(VyrString::stringWithFormat("%s", frame));
    perfumeTool->applyAction(
        VyrRepeatForever::applyRepeatForever(VyrFrameAnimation::applyFrame(kPerfumeFrameTime, frames)));
}

void Hair_Spa::perfumeAfter() {
    spraySoundId = VyrSound::playEffect("Single Spray.ogg", true);
    perfumeSpray->resetSystem();
    perfumeSpray->setPosition(perfumeTool->getPosition() + gridPoint(kPerfumeSprayOffset));
}

// --- touches ------------------------------------------------------------------------------------

bool Hair_Spa::takeTouch(const engine::TouchSet& touches) {
    if (!scenes::touchInLayer(*this, touches, touchPoint)) return false;
    currentTouch = touches.front();
    return true;
}

void Hair_Spa::touchesBegan(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    for (const BeganRow& row : kBeganRows) {
        if (!(this->*row.tool)->boundingBox().containsPoint(touchPoint)) continue;
        if (row.enabled && this->*row.enabled != 1) {
            if (row.blocksWhenDisabled) return;
            continue;
        }
        if (row.clickFirst) VyrSound::playEffect(kClick);
        (this->*row.pickUp)();
        return;
    }
}

void Hair_Spa::parkNavigation() {
    backMenu->setPosition(gridPoint(kParkFar));
    nextMenu->setPosition(gridPoint(kParkFar));
}

void Hair_Spa::touchesMoved(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    for (const DragRow& row : kDragRows)
        if (this->*row.dragFlag == 1) (this->*row.move)();
}

void Hair_Spa::moveShampoo() {
    parkNavigation();
    shampooTool->setPosition(touchPoint);
    shampooHit->setPosition(touchPoint + gridPoint(kNozzleOffset));

    if (overlaps(shampooHit, hair)) {
        if (bubbleSoundState == LoopSound::Idle) {
            bubbleSoundId = VyrSound::playEffect("Bubbles (2).ogg", true);
            bubbleSoundState = LoopSound::Playing;
        }
    } else if (bubbleSoundState == LoopSound::Playing) {
        // Idle means the loop was stopped already (only the put-back and
        // this branch make it idle); stopping it again on every move away
        // from the hair would change nothing but flood the trace.
        VyrSound::stopEffect(bubbleSoundId);
        bubbleSoundState = LoopSound::Idle;
    }

    for (std::size_t i = 0; i < lather.size(); ++i) {
        VyrImage* patch = lather[i];
        if (!overlaps(shampooHit, patch)) continue;
        latherTouched = 1;
        if (opacityOf(patch) >= kOpaque || latherFull[i] != 0) continue;
        ++shampooCount;
        engine::log("%d", shampooCount);
        if (shampooCount > kCountSaturateAbove) shampooCount = kCountFull;
        setClampedOpacity(patch, opacityOf(patch) + kLatherStep);
        if (opacityOf(patch) > kLatherFullAbove) {
            setClampedOpacity(patch, kOpaque);
            latherFull[i] = 1;
            engine::log("finish %d", static_cast<int>(i));
        }
    }
}

void Hair_Spa::moveConditioner() {
    parkNavigation();
    conditionerTool->setPosition(touchPoint);
    conditionerHit->setPosition(touchPoint + gridPoint(kNozzleOffset));

    const bool onCoat = overlaps(conditionerHit, conditionerCoat);
    if (onCoat) {
        if (spreadSoundState == LoopSound::Idle) {
            spreadSoundId = VyrSound::playEffect("conditoner spread.ogg", true);
            spreadSoundState = LoopSound::Playing;
        }
    } else if (spreadSoundState == LoopSound::Playing) {
        // As with the shampoo's bubbles: idle means the loop is stopped
        // already, and stopping it on every move off the coat only floods
        // the trace.
        VyrSound::stopEffect(spreadSoundId);
        spreadSoundState = LoopSound::Idle;
    }

    if (onCoat && conditionerStage == ConditionerStage::CoatAllowed && opacityOf(conditionerCoat) < kOpaque &&
        coatFull == 0) {
        ++conditionerCount;
        engine::log("condi %d", conditionerCount);
        if (conditionerCount > kCountSaturateAbove) conditionerCount = kCountFull;
        setClampedOpacity(conditionerCoat, opacityOf(conditionerCoat) + kCoatStep);
        if (opacityOf(conditionerCoat) > kCoatFullAbove) {
            engine::log("finish");
            setClampedOpacity(conditionerCoat, kOpaque);
            coatFull = 1;
        }
    }
}

void Hair_Spa::moveShower() {
    parkNavigation();
    if (touchPoint.x > gridX(kShowerMinX)) {
        showerTool->setPositionX(touchPoint.x);
        showerWater->setPositionX(showerTool->getPositionX() + gridX(kShowerWaterOffset.x));
        showerHit->setPositionX(touchPoint.x + gridX(kShowerSprayOffset.x));
    }
    if (touchPoint.y < gridY(kShowerMaxY)) {
        showerTool->setPositionY(touchPoint.y);
        showerWater->setPositionY(showerTool->getPositionY() + gridY(kShowerWaterOffset.y));
        showerHit->setPositionY(touchPoint.y + gridY(kShowerSprayOffset.y));
    }

    if (overlaps(showerHit, conditionerCoat) && opacityOf(conditionerCoat) > kRinseVisibleAbove && coatRinsed == 0) {
        setClampedOpacity(conditionerCoat, opacityOf(conditionerCoat) - kCoatStep);
        if (opacityOf(conditionerCoat) < kCoatRinsedBelow) coatRinsedOff();
    }

    // The spray's box is the same for every patch and drop: work it out once a move.
    const engine::Rect spray = showerHit->boundingBox();
    for (std::size_t i = 0; i < lather.size(); ++i) {
        VyrImage* patch = lather[i];
        if (!spray.intersectsRect(patch->boundingBox()) || opacityOf(patch) <= kRinseVisibleAbove ||
            latherRinsable[i] != Rinse::Rinsable)
            continue;
        setClampedOpacity(dirtMask, opacityOf(dirtMask) - kMaskRinseStep);
        setClampedOpacity(patch, opacityOf(patch) - kPatchRinseStep);
        if (opacityOf(patch) < kPatchGoneBelow) {
            latherFull[i] = 0;
            latherRinsable[i] = Rinse::RinsedAway;
            setClampedOpacity(patch, 0);
        }
        if (opacityOf(dirtMask) < kMaskGoneBelow) {
            dryerCount = 0;
            setClampedOpacity(dirtMask, 0);
            dirtMask->setPosition(gridPoint(kParkGrid));
        }
    }

    for (std::size_t j = 0; j < waterDrops.size(); ++j) {
        if (waterDrops[j]->fetchHidden() && spray.intersectsRect(waterDrops[j]->boundingBox())) {
            dryerCount = 0;
            startDripping(static_cast<int>(j));
        }
    }

    const bool allClear =
        std::all_of(lather.begin(), lather.end(), [](VyrImage* p) { return opacityOf(p) < kAllRinsedBelow; });
    if (allClear && latherTouched == 1) allRinsed();
}

void Hair_Spa::startDripping(int drop) {
    VyrImage* node = waterDrops[static_cast<std::size_t>(drop)];
    // A hidden drop with its drip running is waiting out its delay: leave it.
    // Rebuilding the drip on every move of the shower would put its fall off
    // for as long as the spray stays on it (and build a sequence per drop per move).
    if (node->fetchRunAction() > 0) return;
    // The drop drips from its place on the hair, not from wherever it was
    // stopped: the dryer stops drops mid-fall, and starting from there would
    // walk them a little further down the face on every rinse.
    const Vec2 start = gridPoint(kWaterDrops[static_cast<std::size_t>(drop)]);
    const Vec2 end = start - Vec2(0, gridY(kDropFall));
    node->stopAllActions();
    node->setPosition(start);
    const float wait = kDripWaitMin + kDripWaitSpread * randomUnit();
    node->applyAction(VyrRepeatForever::applyRepeatForever(
        VyrSequence::applySequence(VyrDelayTime::applyDelayTime(wait), VyrShow::create(),
                                   VyrSpawn::applyWithTwoActions(VyrMoveTo::applyMove(kDropFallTime, end.x, end.y),
                                                                 VyrFadeOut::applyFadeOut(kDropFallTime)),
                                   VyrHide::create(),
                                   VyrSpawn::applyWithTwoActions(VyrMoveTo::applyMove(0.f, start.x, start.y),
                                                                 VyrFadeIn::applyFadeIn(kDropFallTime)),
                                   nullptr)));
}

void Hair_Spa::moveSteamer() {
    parkNavigation();
    steamTool->setPosition(touchPoint);
    steamParticle->setPosition(touchPoint + gridPoint(kSteamOffset));
    if (!overlaps(steamTool, hair)) return;
    if (steamCount < kSteamFull) {
        ++steamCount;
        engine::log("steam tool :- %d", steamCount);
    }
    if (steamCount == kSteamFull && steamArmed == 1) {
        steamArmed = 0;
        celebrate();
    }
}

void Hair_Spa::moveDryer() {
    parkNavigation();
    if (touchPoint.y < gridY(kDryerMaxY)) {
        dryerTool->setPositionY(touchPoint.y);
        dryerParticle->setPositionY(touchPoint.y + gridY(kDryerAirOffset.y));
        dryerHit->setPositionY(touchPoint.y + gridY(kDryerStreamOffset.y));
    }
    dryerTool->setPositionX(touchPoint.x);
    dryerParticle->setPositionX(touchPoint.x + gridX(kDryerAirOffset.x));
    dryerHit->setPositionX(touchPoint.x + gridX(kDryerStreamOffset.x));

    VyrImage* swaying[] = {hair, conditionerCoat, dirtMask};
    if (overlaps(dryerHit, hair)) {
        if (hairSwaying == 0) {
            for (VyrImage* node : swaying) {
                node->stopAllActions();
                node->applyAction(VyrRepeatForever::applyRepeatForever(
                    VyrSequence::applySequence(VyrRotateBy::applyRotate(kSwayStepTime, kSwayAngle),
                                               VyrRotateBy::applyRotate(kSwayStepTime, -2.f * kSwayAngle),
                                               VyrRotateBy::applyRotate(kSwayStepTime, kSwayAngle), nullptr)));
            }
            hairSwaying = 1;
        }
    } else if (hairSwaying == 1) {
        // Only a running sway needs stopping: the put-back stops it too, so
        // with hairSwaying at 0 the hair is already still and upright.
        for (VyrImage* node : swaying) {
            node->setRotation(0);
            node->stopAllActions();
        }
        hairSwaying = 0;
    }

    for (VyrImage* drop : waterDrops) {
        if (!overlaps(dryerHit, drop)) continue;
        drop->stopAllActions();
        drop->applyHidden(true);
    }

    // The dryer works wherever it is held, once the shower has left
    // something to dry.
    if (dryerCount < kDryerFull) {
        engine::log("Dryer flag :- %d", dryerCount);
        ++dryerCount;
    }
    if (dryerCount == kDryerFull) {
        VyrSound::playEffect("Wow.ogg");
        celebrate();
        for (VyrImage* drop : waterDrops) {
            drop->stopAllActions();
            drop->applyHidden(true);
        }
        dryerCount = kDryerIdle;
    }
}

void Hair_Spa::movePerfume() {
    parkNavigation();
    perfumeSpray->setPosition(perfumeTool->getPosition() + gridPoint(kPerfumeSprayOffset));
    perfumeTool->setPosition(touchPoint);
    if (!overlaps(perfumeTool, hair)) return;
    if (perfumeCount < kPerfumeFull) {
        engine::log("perfume tool :- %d", perfumeCount);
        ++perfumeCount;
    }
    if (perfumeCount == kPerfumeFull && perfumeArmed == 1) {
        perfumeBurst->stopSystem();
        VyrSound::playEffect("Awesome.ogg");
        VyrSound::playEffect(kCelebrationSound);
        perfumeBurst->resetSystem();
        perfumeArmed = 0;
    }
}

void Hair_Spa::touchesEnded(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    putBack();
    currentTouch = nullptr;  // the director lets go of the touch now
}

void Hair_Spa::touchesCancelled(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    putBack();
    currentTouch = nullptr;
}

void Hair_Spa::putBack() {
    engine::log("->applyPosition(POSX*%3.0f, POSY*%3.0f);", touchPoint.x, touchPoint.y);
    backMenu->setPosition(gridPoint(kBackMenuPos));
    nextMenu->setPosition(gridPoint(kNextMenuPos));
    VyrSound::stopEffect(dryerSoundId);
    for (const DragRow& row : kDragRows) {
        if (this->*row.dragFlag != 1) continue;
        // The tool's own sounds, counters and followers first, in its order.
        (this->*row.release)();
        this->*row.dragFlag = 0;
        VyrImage* tool = this->*row.tool;
        tool->stopAllActions();
        if (row.rescale) tool->applyScale(gridScale());
        if (row.restingPicture) tool->imageChange(row.restingPicture);
        moveHome(tool, row.which);
        VyrTimer::VyrScheduleOnce(this, &Hair_Spa::Tools_Order, kToolsOrderDelay);
    }
}

void Hair_Spa::shampooRelease() {
    if (shampooCount == kCountFull && saidShowerAfterShampoo == 0) {
        VyrSound::stopEffect(bubbleSoundId);
        VyrSound::playEffect("shower plz.ogg");
        saidShowerAfterShampoo = 1;
    }
    VyrSound::stopEffect(bubbleSoundId);
    bubbleSoundState = LoopSound::Idle;
    shampooHit->setPosition(gridPoint(kParkGrid));
}

void Hair_Spa::conditionerRelease() {
    if (conditionerCount == kCountFull && saidShowerAfterConditioner == 0) {
        VyrSound::playEffect("shower plz.ogg");
        saidShowerAfterConditioner = 1;
    }
    spreadSoundState = LoopSound::Idle;
    VyrSound::stopEffect(spreadSoundId);
    conditionerHit->setPosition(gridPoint(kParkGrid));
}

void Hair_Spa::showerRelease() {
    VyrSound::stopEffect(showerSoundId);
    VyrSound::stopAllEffects();
    showerWater->setPosition(gridPoint(kParkFar));
    showerHit->setPosition(gridPoint(kParkFar));
}

void Hair_Spa::steamerRelease() {
    VyrSound::stopAllEffects();
    steamParticle->setPosition(gridPoint(kParkGrid));
    if (steamCount == kSteamFull) steamCount = 0;
}

void Hair_Spa::dryerRelease() {
    VyrSound::stopEffect(dryerSoundId);
    VyrSound::stopAllEffects();
    if (dryerCount == kDryerFull) dryerCount = kDryerIdle;
    dryerParticle->stopSystem();
    for (VyrImage* node : {hair, dirtMask, conditionerCoat}) {
        node->stopAllActions();
        node->setRotation(0);
    }
    dryerHit->setPosition(gridPoint(kParkGrid));
}

void Hair_Spa::perfumeRelease() {
    perfumeSpray->stopSystem();
    VyrSound::stopEffect(spraySoundId);
    if (perfumeCount == kPerfumeFull) {
        VyrSound::stopEffect(spraySoundId);
        perfumeCount = 0;
    }
}

// --- milestones ----------------------------------------------------------------------------

void Hair_Spa::celebrate() {
    VyrSound::playEffect(kCelebrationSound);
    burstParticle->resetSystem();
    VyrTimer::VyrScheduleOnce(this, &Hair_Spa::Particle_Stop, kBurstTime);
}

void Hair_Spa::allRinsed() {
    latherTouched = 0;
    latherRinsable.fill(Rinse::Rinsable);
    conditionerStage = ConditionerStage::CoatAllowed;
    conditionerTool->applyAlpha(kOpaque);
    conditionerEnabled = 1;
    shampooEnabled = 0;
    shampooTool->applyAlpha(kToolFaded);
    VyrSound::playEffect("Wow.ogg");
    celebrate();
}

void Hair_Spa::coatRinsedOff() {
    conditionerCoat->applyAlpha(0);
    conditionerStage = ConditionerStage::CoatRinsed;
    coatRinsed = 1;
    conditionerTool->applyAlpha(kToolFaded);
    conditionerEnabled = 0;
    shampooEnabled = 1;
    shampooTool->applyAlpha(kShampooAgain);
    dryerCount = 0;  // the hair is wet: the dryer has work to do
    VyrSound::playEffect("Marvelous.ogg");
    celebrate();
}

// --- timers ------------------------------------------------------------------------------------

void Hair_Spa::Tools_Order(float) {
    for (VyrImage* tool : {shampooTool, conditionerTool, showerTool, dryerTool, perfumeTool, steamTool})
        reorderChild(tool, kZResting);
    VyrTimer::VyrUnschedule(this, &Hair_Spa::Tools_Order);
}

void Hair_Spa::Particle_Stop(float) {
    burstParticle->stopSystem();
    VyrTimer::VyrUnschedule(this, &Hair_Spa::Particle_Stop);
}

// --- leaving ---------------------------------------------------------------------------------------

void Hair_Spa::leaveBy(const char* button, engine::Scene* (*next)()) {
    if (!m_exit.begin(*this, button)) return;
    backItem->setEnabled(false);
    nextItem->setEnabled(false);
    scenes::leaveWithClick(*this);
    engine::Director::instance().replaceScene(next());
}

void Hair_Spa::method_one(engine::Ref*) { leaveBy("back button", &LevelScreen::scene); }

void Hair_Spa::method_two(engine::Ref*) { leaveBy("next button", &HairStyleSelect::scene); }

void Hair_Spa::keyBackClicked() {
    if (!m_exit.begin(*this, "Back key")) return;
    engine::Director::instance().replaceScene(LevelScreen::scene());
}

void Hair_Spa::onExit() {
    // Leaving with a tool in hand (the Back key during a drag) must not take
    // the spa's loops into the next screen; only our own ids are stopped, so
    // whatever the next scene already started keeps playing.
    for (unsigned int id : {bubbleSoundId, spreadSoundId, showerSoundId, steamSoundId, dryerSoundId, spraySoundId})
        VyrSound::stopEffect(id);
    Layer::onExit();
}

}  // namespace tavolin
