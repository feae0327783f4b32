// The design scene's colour panel: a pulsing colour bottle on the scene opens
// a panel of twenty bottles that grows from the centre over a dimmed screen;
// a bottle's cap tints the hair at once and closes the panel 0.4 s later.
// The panel can be used at any stage, also after the design is finished;
// while it is open or has just closed (colorFlag 1) no stroke starts and the
// accessory tools stay still.

#include <cstdio>

#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "kit/MenuPanel.h"
#include "kit/SlidingLayer.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrGrid.h"
#include "kit/VyrImage.h"
#include "kit/VyrSound.h"
#include "kit/VyrTimer.h"
#include "scenes/HairDesignBase.h"

namespace tavolin {

using namespace tavolin::design;

namespace {

// --- constants ---------------------------------------------------------------------------

/// Above everything else of the scene, the accessory buttons included.
constexpr int kPopupZ = 800000;
constexpr int kDimmerZ = 500;
/// Where the bottle menus wait before the table places them (grid).
constexpr float kBottleParkX = 10000.f;
constexpr float kBottleParkY = 100000.f;
/// Seconds: the panel's grow and shrink, the wobble steps, the delays.
constexpr float kPanelSeconds = 0.5f;
constexpr float kWobbleStepSeconds = 0.2f;
constexpr float kCloseAfterPickSeconds = 0.4f;
constexpr float kReopenAfterCloseSeconds = 0.6f;
/// The idle pulse of the colour bottle: a wait of 2 s plus up to 1 s more,
/// drawn once, then 1 s up and 1 s back.
constexpr float kPulseWait = 2.f;
constexpr float kPulseHalfSeconds = 1.f;

// --- internal functions ----------------------------------------------------------------------

VyrButton* menuAt(VyrButtonImage* item, engine::Node* parent, float gx, float gy) {
    if (!item) return nullptr;
    return VyrButton::btnAdd(item, parent, gridX(gx), gridY(gy), nullptr);
}

/// Four scale steps of 0.2 s: to `low`, back to `high`, and once more.
engine::ActionInterval* wobble(float lowX, float lowY, float highX, float highY) {
    return engine::Sequence::create({engine::ScaleTo::create(kWobbleStepSeconds, lowX, lowY),
                                     engine::ScaleTo::create(kWobbleStepSeconds, highX, highY),
                                     engine::ScaleTo::create(kWobbleStepSeconds, lowX, lowY),
                                     engine::ScaleTo::create(kWobbleStepSeconds, highX, highY)});
}

}  // namespace

// --- set-up ------------------------------------------------------------------------------------

void HairDesignBase::Color_Create() {
    colorPopupLayer = engine::Layer::create();
    addChild(colorPopupLayer, kPopupZ);

    colorDimmer = VyrImage::imageAdd(this, "black_bg.png", gridX(384), gridY(512));
    if (colorDimmer) {
        scenes::stretched(colorDimmer);
        reorderChild(colorDimmer, kDimmerZ);
        colorDimmer->setVisible(false);
    }

    colorPopupSprite = VyrImage::imageAdd(colorPopupLayer, "color_popup.png", gridX(384), gridY(512));
    if (colorPopupSprite) scenes::stretched(colorPopupSprite);

    colorCloseItem = VyrButtonImage::imageAdd("menu_CLOSE.png", "menu_CLOSE.png", this, &HairDesignBase::Color_Close);
    if (colorCloseItem) colorCloseItem->setScale(gridScale());
    colorCloseMenu = menuAt(colorCloseItem, colorPopupLayer, 607, 950);

    for (int i = 0; i < kHairColorCount; ++i) {
        bottleItems[i] = VyrButtonImage::imageAdd("greyscale-bottle.png", "greyscale-bottle.png", this,
                                                  &HairDesignBase::Blank_Action);
        if (!bottleItems[i]) continue;
        scenes::stretched(bottleItems[i]);
        bottleItems[i]->setTag(i);
        bottleMenus[i] = menuAt(bottleItems[i], colorPopupLayer, kBottleParkX, kBottleParkY);
    }
    for (int i = 0; i < kHairColorCount; ++i) {
        const HairColor c = hairColorTable[i];
        const GridPoint at = bottlePosition(i);
        if (bottleItems[i]) bottleItems[i]->applyColor(c.r, c.g, c.b);
        if (bottleMenus[i]) bottleMenus[i]->setPosition(gridPoint(at.x, at.y));
    }
    // The caps come after the bottles, so where a cap covers the finger the
    // cap answers first; the rest of a bottle answers with nothing.
    for (int i = 0; i < kHairColorCount; ++i) {
        capItems[i] = VyrButtonImage::imageAdd("bottle-cap.png", "bottle-cap.png", this, &HairDesignBase::Color_Select);
        if (!capItems[i]) continue;
        scenes::stretched(capItems[i]);
        capItems[i]->setTag(i);
        capMenus[i] = VyrButton::btnAdd(capItems[i], colorPopupLayer, nullptr);
        if (capMenus[i] && bottleMenus[i]) capMenus[i]->setPosition(bottleMenus[i]->getPosition());
    }

    colorBottleItem =
        VyrButtonImage::imageAdd("colour-bottle.png", "colour-bottle.png", this, &HairDesignBase::Color_Action);
    if (colorBottleItem) {
        scenes::stretched(colorBottleItem);
        colorBottleMenu = menuAt(colorBottleItem, this, 615, 400);
        const float r = engine::Random::nextUnit();
        engine::ActionInterval* pulse =
            engine::Sequence::create({engine::DelayTime::create(kPulseWait + r),
                                      engine::ScaleTo::create(kPulseHalfSeconds, 1.2f * fx(), 1.2f * fy()),
                                      engine::ScaleTo::create(kPulseHalfSeconds, fx(), fy())});
        colorBottleItem->runAction(engine::RepeatForever::create(pulse));
    }

    // Closed. A panel shrunk to nothing has no size to map a finger back
    // into, so a closed panel is also hidden: its buttons cannot be hit.
    colorPopupLayer->setScale(0.f);
    colorPopupLayer->setVisible(false);
    colorFlag = 0;
}

// --- open, pick, close -------------------------------------------------------------------------

void HairDesignBase::Color_Action(engine::Ref* /*sender*/) {
    if (colorFlag != 0) return;
    VyrSound::playEffect("Other button.ogg");
    if (hairDesignFlag == 100) {
        if (deleteMenu) deleteMenu->setVisible(false);
        Clipart_Button_Hide();
        if (clipArtSlider) clipArtSlider->setTouchEnabled(false);
    }
    if (colorDimmer) colorDimmer->setVisible(true);
    colorFlag = 1;

    colorPopupLayer->stopAllActions();
    colorPopupLayer->setVisible(true);
    colorPopupLayer->runAction(engine::ScaleTo::create(kPanelSeconds, 1.f, 1.f));

    if (colorBottleItem) {
        // The idle pulse ends for good with the first opening.
        colorBottleItem->stopAllActions();
        const float g = gridScale();
        colorBottleItem->runAction(wobble(0.9f * g, 0.9f * g, g, g));
    }
}

void HairDesignBase::Color_Select(engine::Ref* sender) {
    const auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item || item->getTag() < 0 || item->getTag() >= kHairColorCount) return;
    selectedColorIndex = item->getTag();
    engine::log("%d", selectedColorIndex);

    const float x = fx(), y = fy();
    for (engine::Node* n : {static_cast<engine::Node*>(bottleItems[selectedColorIndex]),
                            static_cast<engine::Node*>(capItems[selectedColorIndex])})
        if (n) n->runAction(wobble(1.1f * x, 1.1f * y, x, y));

    const HairColor c = hairColorTable[selectedColorIndex];
    const engine::Color3B tint{c.r, c.g, c.b};
    if (hairUnderSprite) hairUnderSprite->setColor(tint);
    if (hairSprite) hairSprite->setColor(tint);

    VyrTimer::VyrScheduleOnce(this, &HairDesignBase::closeAfterPick, kCloseAfterPickSeconds);
}

void HairDesignBase::closeAfterPick(float) { Color_Close(nullptr); }

void HairDesignBase::Color_Close(engine::Ref* /*sender*/) {
    if (colorFlag != 1) return;
    VyrSound::playEffect("Other button.ogg");
    if (hairDesignFlag == 100) {
        if (deleteMenu) deleteMenu->setVisible(true);
        if (!clipButtonsHidden) Clipart_Button_Show();
        if (clipArtSlider) clipArtSlider->setTouchEnabled(true);
        // The list has just registered anew, behind its own menu. The menu
        // must hear a thumbnail tap first again, while the list still holds
        // where the tap came down and whether it was dragged since the last
        // frame; a menu in the middle of a touch keeps it and stays behind.
        if (clipArtMenu && clipArtMenu->getState() == engine::MenuState::Waiting) {
            clipArtMenu->setTouchEnabled(false);
            clipArtMenu->setTouchEnabled(true);
        }
    }
    if (colorDimmer) colorDimmer->setVisible(false);

    colorPopupLayer->stopAllActions();
    colorPopupLayer->runAction(
        engine::Sequence::create({engine::ScaleTo::create(kPanelSeconds, 0.f, 0.f), engine::Hide::create()}));
    VyrTimer::VyrScheduleOnce(this, &HairDesignBase::Color_Flag_reset, kReopenAfterCloseSeconds);
}

void HairDesignBase::Color_Flag_reset(float) { colorFlag = 0; }

void HairDesignBase::Blank_Action(engine::Ref* /*sender*/) {}

}  // namespace tavolin
