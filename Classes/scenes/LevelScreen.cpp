#include "scenes/LevelScreen.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrDelayTime.h"
#include "kit/VyrEaseBackOut.h"
#include "kit/VyrGrid.h"
#include "kit/VyrMoveTo.h"
#include "kit/VyrNavigation.h"
#include "kit/VyrRotateBy.h"
#include "kit/VyrScaleTo.h"
#include "kit/VyrSequence.h"
#include "kit/VyrSound.h"
#include "kit/VyrSpawn.h"
#include "kit/VyrTimer.h"
#include "platform/GoogleAnalytics.h"
#include "platform/demoClass.h"
#include "scenes/HairStyleSelect.h"
#include "scenes/Hair_Spa.h"
#include "scenes/HelloWorld.h"

namespace tavolin {

namespace {

constexpr const char* kBackground = "level_bg.png";
constexpr const char* kBack = "Menu_back.png";
constexpr const char* kSpa = "hair-spa.png";
constexpr const char* kStyle = "hair-styles.png";
constexpr const char* kClickSound = "Other button.ogg";

/// The burst is drawn above every button.
constexpr int kBurstZ = 700;
/// Opacity of the button that was not chosen.
constexpr float kDimmedOpacity = 150.f;

// --- timing, seconds ------------------------------------------------------------------
constexpr float kSlideTime = 1.0f;
constexpr float kPulseInterval = 2.0f;
/// From the choice to the next scene: the turn-over plays out first.
constexpr float kChoiceDelay = 2.0f;
constexpr float kTurnHalfTime = 1.0f;

// --- layout, grid units -------------------------------------------------------------------
constexpr float kBackX = 130.f;
constexpr float kBackY = 895.f;
constexpr float kSpaStartX = 900.f;  // off the right edge, it slides in
constexpr float kSpaEndX = 236.f;
constexpr float kSpaY = 503.f;
constexpr float kStyleStartX = -200.f;  // off the left edge
constexpr float kStyleEndX = 543.f;
constexpr float kStyleY = 504.f;
/// The big buttons slide in at half their size; the first pulse brings each to full size.
constexpr float kButtonScale = 0.5f;

}  // namespace

engine::Scene* LevelScreen::scene() { return scenes::sceneOf<LevelScreen>(); }

LevelScreen* LevelScreen::create() { return scenes::createLayer<LevelScreen>(); }

bool LevelScreen::init() {
    if (!initMenu(kBackground)) return false;

    demoClass::ShowFullScreenAd();
    demoClass::VyrPromotion_ShowMoreButton();
    demoClass::VyrPromotion_ShowHomeScreenPopup(false);

    backItem = VyrButtonImage::imageAdd(kBack, kBack, this, &LevelScreen::Back_Action);
    backItem->setScale(0.f);
    backMenu = VyrButton::btnAdd(backItem, this, gridX(kBackX), gridY(kBackY), nullptr);

    // The spa button slides in from the right, the style button from the left.
    spaItem = VyrButtonImage::imageAdd(kSpa, kSpa, this, &LevelScreen::Spaview);
    spaItem->setScale(gridScale() * kButtonScale);
    spaMenu = VyrButton::btnAdd(spaItem, this, gridX(kSpaStartX), gridY(kSpaY), nullptr);
    if (spaMenu)
        spaMenu->runAction(
            VyrEaseBackOut::applyAction(VyrMoveTo::applyMove(kSlideTime, gridX(kSpaEndX), gridY(kSpaY))));

    styleItem = VyrButtonImage::imageAdd(kStyle, kStyle, this, &LevelScreen::HairStyle);
    styleItem->setScale(gridScale() * kButtonScale);
    styleMenu = VyrButton::btnAdd(styleItem, this, gridX(kStyleStartX), gridY(kStyleY), nullptr);
    if (styleMenu)
        styleMenu->runAction(
            VyrEaseBackOut::applyAction(VyrMoveTo::applyMove(kSlideTime, gridX(kStyleEndX), gridY(kStyleY))));

    // The back button grows from nothing while it turns once.
    backItem->runAction(VyrSpawn::applySpawn(VyrScaleTo::applyScale(1.0f, gridScale() * kButtonScale),
                                             VyrRotateBy::applyRotate(1.0f, 360.f), nullptr));

    selectParticle = scenes::addSelectBurst(*this, kBurstZ);

    pulseTurn = 1;
    VyrTimer::VyrSchedule(this, &LevelScreen::function_random_effect, kPulseInterval);

    setTouchEnabled(true);
    GoogleAnalytics::sendScreen("Tavolin_LevelScreen");
    return true;
}

// --- buttons and timers ---------------------------------------------------------------------

void LevelScreen::choose(VyrButtonImage* chosenItem, VyrButton* chosenMenu, VyrButtonImage* otherItem,
                         VyrButton* otherMenu) {
    if (selectParticle && chosenMenu) {
        selectParticle->setPosition(chosenMenu->getPosition());
        selectParticle->resetSystem();
    }
    VyrSound::playEffect(kClickSound);
    // Neither button answers any more: a second choice in the next 2 s is ignored.
    if (otherMenu) otherMenu->setTouchEnabled(false);
    otherItem->applyAlpha(kDimmedOpacity);
    otherItem->setEnabled(false);
    if (chosenMenu) chosenMenu->setTouchEnabled(false);
    chosenItem->setEnabled(false);
    // It turns over like a card.
    chosenItem->runAction(VyrSequence::applySequence(VyrScaleTo::applyScale(kTurnHalfTime, -fx(), fy()),
                                                     VyrScaleTo::applyScale(kTurnHalfTime, fx(), fy()), nullptr));
}

void LevelScreen::Spaview(engine::Ref* sender) {
    (void)sender;
    choose(spaItem, spaMenu, styleItem, styleMenu);
    VyrTimer::VyrScheduleOnce(this, &LevelScreen::Spaview_Action, kChoiceDelay);
}

void LevelScreen::Spaview_Action(float dt) {
    (void)dt;
    if (!m_exit.begin(*this, "spa change")) return;
    VyrNavigation::presentView(Hair_Spa::scene());
}

void LevelScreen::HairStyle(engine::Ref* sender) {
    (void)sender;
    choose(styleItem, styleMenu, spaItem, spaMenu);
    VyrTimer::VyrScheduleOnce(this, &LevelScreen::HairStyle_Action, kChoiceDelay);
}

void LevelScreen::HairStyle_Action(float dt) {
    (void)dt;
    if (!m_exit.begin(*this, "style change")) return;
    VyrNavigation::presentView(HairStyleSelect::scene());
}

void LevelScreen::Back_Action(engine::Ref* sender) {
    (void)sender;
    if (!m_exit.begin(*this, "back button")) return;
    VyrSound::playEffect(kClickSound);
    backItem->runAction(
        VyrSpawn::applySpawn(VyrScaleTo::applyScale(1.0f, 0.f), VyrRotateBy::applyRotate(1.0f, 360.f), nullptr));
    // A pending choice is a timer of this layer: it goes with it.
    engine::Director::instance().replaceScene(HelloWorld::scene());
}

void LevelScreen::function_random_effect(float dt) {
    (void)dt;
    VyrButtonImage* item = nullptr;
    if (pulseTurn == 1) {
        item = spaItem;
        pulseTurn = 2;
    } else if (pulseTurn == 2) {
        item = styleItem;
        pulseTurn = 1;
    } else {
        return;
    }
    item->runAction(VyrSequence::applySequence(
        VyrScaleTo::applyScale(0.2f, fx() * 0.8f, fy() * 0.8f), VyrDelayTime::applyDelayTime(0.1f),
        VyrEaseBackOut::applyAction(VyrScaleTo::applyScale(0.2f, fx(), fy())), nullptr));
}

// --- touches and keys -------------------------------------------------------------------------

void LevelScreen::keyBackClicked() {
    if (!m_exit.begin(*this, "Back key")) return;
    engine::Director::instance().replaceScene(HelloWorld::scene());
}

}  // namespace tavolin
