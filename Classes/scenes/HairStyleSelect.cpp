#include "scenes/HairStyleSelect.h"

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
#include "kit/VyrRotateTo.h"
#include "kit/VyrScaleTo.h"
#include "kit/VyrSequence.h"
#include "kit/VyrSound.h"
#include "kit/VyrSpawn.h"
#include "kit/VyrTimer.h"
#include "platform/GoogleAnalytics.h"
#include "platform/demoClass.h"
#include "scenes/HairDesign1.h"
#include "scenes/HairDesign2.h"
#include "scenes/HairDesign3.h"
#include "scenes/HairDesign4.h"
#include "scenes/HairDesign5.h"
#include "scenes/HairDesign6.h"
#include "scenes/LevelScreen.h"

namespace tavolin {

namespace {

// --- types ---------------------------------------------------------------------------------

/// How a design button comes on screen.
enum class Entry {
    Slide,  ///< the menu slides from start to end, then the button wobbles
    Grow,   ///< the button grows from scale 0 where it stands, then wobbles
};

/// One design button. Positions are those of its menu, in grid units.
struct DesignButton {
    const char* picture;
    void (HairStyleSelect::*callback)(engine::Ref*);
    float startX, startY;
    float endX, endY;
    Entry entry;
    engine::Scene* (*scene)();
};

// --- constants -----------------------------------------------------------------------------

// Buttons 2 and 3 show "level_hair3.png" and "level_hair2.png", in that crossed order.
const DesignButton kDesignButtons[HairStyleSelect::kDesignCount] = {
    {"level_hair1.png", &HairStyleSelect::Hair_Design1, -200, 643, 189, 643, Entry::Slide, &HairDesign1::scene},
    {"level_hair3.png", &HairStyleSelect::Hair_Design2, 383, 643, 383, 643, Entry::Grow, &HairDesign2::scene},
    {"level_hair2.png", &HairStyleSelect::Hair_Design3, 1200, 643, 570, 643, Entry::Slide, &HairDesign3::scene},
    {"level_hair4.png", &HairStyleSelect::Hair_Design4, -200, 311, 189, 311, Entry::Slide, &HairDesign4::scene},
    {"level_hair5.png", &HairStyleSelect::Hair_Design5, 383, 311, 383, 311, Entry::Grow, &HairDesign5::scene},
    {"level_hair6.png", &HairStyleSelect::Hair_Design6, 1200, 311, 570, 311, Entry::Slide, &HairDesign6::scene},
};

constexpr const char* kBackground = "level_bg.png";
constexpr const char* kBack = "Menu_back.png";
constexpr const char* kClickSound = "Other button.ogg";

/// The burst is drawn above every button.
constexpr int kBurstZ = 700;
/// Opacity of the five designs that were not chosen.
constexpr float kDimmedOpacity = 130.f;
constexpr float kButtonScale = 0.5f;
constexpr float kBackX = 160.f;
constexpr float kBackY = 900.f;

// --- timing, seconds -------------------------------------------------------------------------
constexpr float kEntryTime = 1.0f;
/// From the choice to the design scene.
constexpr float kChoiceDelay = 1.0f;
constexpr float kTurnHalfTime = 1.0f;
constexpr float kWobbleStepTime = 0.2f;

/// Three relative turns, +20, -40 and +20 degrees: the button ends upright.
engine::FiniteTimeAction* wobble() {
    return VyrSequence::applySequence(VyrRotateTo::applyRotate(kWobbleStepTime, 20.f),
                                      VyrRotateTo::applyRotate(kWobbleStepTime, -40.f),
                                      VyrRotateTo::applyRotate(kWobbleStepTime, 20.f), nullptr);
}

}  // namespace

engine::Scene* HairStyleSelect::scene() { return scenes::sceneOf<HairStyleSelect>(); }

HairStyleSelect* HairStyleSelect::create() { return scenes::createLayer<HairStyleSelect>(); }

bool HairStyleSelect::init() {
    if (!initMenu(kBackground)) return false;

    demoClass::ShowFullScreenAd();
    demoClass::VyrPromotion_ShowMoreButton();
    demoClass::VyrPromotion_ShowHomeScreenPopup(false);

    selectParticle = scenes::addSelectBurst(*this, kBurstZ);

    for (int n = 1; n <= kDesignCount; ++n) {
        const DesignButton& row = kDesignButtons[n - 1];
        VyrButtonImage* item = VyrButtonImage::imageAdd(row.picture, row.picture, this, row.callback);
        item->setScale(row.entry == Entry::Slide ? gridScale() * kButtonScale : 0.f);
        VyrButton* menu = VyrButton::btnAdd(item, this, gridX(row.startX), gridY(row.startY), nullptr);
        if (menu && row.entry == Entry::Slide)
            menu->runAction(
                VyrEaseBackOut::applyAction(VyrMoveTo::applyMove(kEntryTime, gridX(row.endX), gridY(row.endY))));
        designItem[n] = item;
        designMenu[n] = menu;
    }

    backItem = VyrButtonImage::imageAdd(kBack, kBack, this, &HairStyleSelect::Back_button);
    backItem->setScale(0.f);
    backMenu = VyrButton::btnAdd(backItem, this, gridX(kBackX), gridY(kBackY), nullptr);

    // Every button wobbles once it has arrived; a growing one is still at
    // scale 0, and so cannot be hit, at first.
    for (int n = 1; n <= kDesignCount; ++n) {
        engine::FiniteTimeAction* arrive =
            kDesignButtons[n - 1].entry == Entry::Slide
                ? static_cast<engine::FiniteTimeAction*>(VyrDelayTime::applyDelayTime(kEntryTime))
                : VyrScaleTo::applyScale(kEntryTime, gridScale() * kButtonScale);
        designItem[n]->runAction(VyrSequence::applySequence(arrive, wobble(), nullptr));
    }
    backItem->runAction(VyrSpawn::applySpawn(VyrScaleTo::applyScale(kEntryTime, gridScale() * kButtonScale),
                                             VyrRotateBy::applyRotate(kEntryTime, 360.f), nullptr));

    setTouchEnabled(true);
    GoogleAnalytics::sendScreen("Tavolin_HairStyleSelect");
    return true;
}

// --- buttons and timers ---------------------------------------------------------------------

void HairStyleSelect::Hair_Design1(engine::Ref* sender) {
    (void)sender;
    chooseDesign(1);
}
void HairStyleSelect::Hair_Design2(engine::Ref* sender) {
    (void)sender;
    chooseDesign(2);
}
void HairStyleSelect::Hair_Design3(engine::Ref* sender) {
    (void)sender;
    chooseDesign(3);
}
void HairStyleSelect::Hair_Design4(engine::Ref* sender) {
    (void)sender;
    chooseDesign(4);
}
void HairStyleSelect::Hair_Design5(engine::Ref* sender) {
    (void)sender;
    chooseDesign(5);
}
void HairStyleSelect::Hair_Design6(engine::Ref* sender) {
    (void)sender;
    chooseDesign(6);
}

void HairStyleSelect::chooseDesign(int design) {
    VyrSound::playEffect(kClickSound);
    if (selectParticle && designMenu[design]) {
        selectParticle->setPosition(designMenu[design]->getPosition());
        selectParticle->resetSystem();
    }
    // It turns over like a card.
    designItem[design]->runAction(VyrSequence::applySequence(VyrScaleTo::applyScale(kTurnHalfTime, -fx(), fy()),
                                                             VyrScaleTo::applyScale(kTurnHalfTime, fx(), fy()),
                                                             nullptr));
    selectedDesign = design;
    for (int n = 1; n <= kDesignCount; ++n)
        if (n != design) designItem[n]->applyAlpha(kDimmedOpacity);
    // A second choice during the wait is ignored; the back button still answers.
    Design_Buttons(false);
    VyrTimer::VyrScheduleOnce(this, &HairStyleSelect::Transition_Design, kChoiceDelay);
}

void HairStyleSelect::Design_Buttons(bool b) {
    for (int n = 1; n <= kDesignCount; ++n) {
        designItem[n]->setEnabled(b);
        if (designMenu[n]) designMenu[n]->setTouchEnabled(b);
    }
}

void HairStyleSelect::Transition_Design(float dt) {
    (void)dt;
    // Left already (the back button or the Back key in this very frame): the
    // mode select that follows keeps its more-games button.
    if (!m_exit.open(*this, "design change")) return;
    demoClass::VyrPromotion_HideMoreButton();
    if (selectedDesign < 1 || selectedDesign > kDesignCount) return;
    m_exit.close();
    VyrNavigation::presentView(kDesignButtons[selectedDesign - 1].scene());
}

void HairStyleSelect::Back_button(engine::Ref* sender) {
    (void)sender;
    if (!m_exit.begin(*this, "back button")) return;
    VyrSound::playEffect(kClickSound);
    // A pending design transition is a timer of this layer: it goes with it.
    VyrNavigation::presentView(LevelScreen::scene());
}

void HairStyleSelect::random_Effect(float dt) { (void)dt; }

// --- touches and keys -------------------------------------------------------------------------

void HairStyleSelect::touchesEnded(const engine::TouchSet& touches) {
    storeTouch(touches);
    engine::log("%f %f", touchPoint.x, touchPoint.y);
}

void HairStyleSelect::keyBackClicked() {
    if (!m_exit.begin(*this, "Back key")) return;
    engine::Director::instance().replaceScene(LevelScreen::scene());
}

}  // namespace tavolin
