// The accessories of a finished design. The pulsing panel button (slid in by
// Show_ClipArt) opens a draggable list of ten thumbnails; a thumbnail tap
// puts a new accessory on the scene, which flies from the finger to the
// middle of the hair. Touching a placed accessory selects it and brings in
// four edit buttons; dragging moves it within a box around the head; holding
// an edit button grows, shrinks or turns it a little every 0.1 s. The delete
// button sends every placed accessory far away.
//
// The edit buttons are plain pictures: the scene's own touch handlers test
// their boxes, so a held button can repeat for as long as the finger stays.
// Everything that differs between the designs is in HairDesignTables.h.

#include <cstdio>

#include "engine/Actions.h"
#include "engine/Log.h"
#include "kit/MenuPanel.h"
#include "kit/SlidingLayer.h"
#include "kit/VyrArray.h"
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

/// Where the side panel and its button go once the list opens (grid, off screen).
constexpr GridPoint kSidePanelGone{-2000, 452};
constexpr GridPoint kPanelButtonGone{-2000, 224};
/// The list's backdrop (grid).
constexpr GridPoint kListBackdropAt{170, 512};
/// Thumbnails show at 0.8 of their picture, 5 points (x fy) apart; each
/// reserves its picture height plus 10 (x fy) of the list's height.
constexpr float kThumbnailScale = 0.8f;
constexpr float kThumbnailPadding = 5.f;
constexpr float kThumbnailSlotExtra = 10.f;
/// The list's drag area (grid, x fx and y fy): x 90 .. 340, y 0 .. 1200.
constexpr float kListViewX = 90.f;
constexpr float kListViewWidth = 250.f;
constexpr float kListViewHeight = 1200.f;
/// The list stands at x 150 and drops into view from 1500 (x fy) higher in 1 s.
constexpr GridPoint kListAt{150, 1200};
constexpr float kListDropHeight = 1500.f;
constexpr float kListDropSeconds = 1.f;
constexpr int kListZ = 20;
/// The delete button (grid), and its opacity while it waits (of 255).
constexpr GridPoint kDeleteAt{607, 150};
constexpr int kDeleteZ = 500;
constexpr std::uint8_t kDeleteWaitingOpacity = 150;
/// The delete button's wobble: four 0.2 s steps between 0.9 and 1 (x gridScale).
constexpr float kDeleteWobbleSeconds = 0.2f;
constexpr float kDeleteWobbleLow = 0.9f;
/// Deleted accessories go here (scene points).
constexpr float kDeletedAway = 1000000.f;
constexpr int kEditButtonZ = 700;
constexpr float kEditButtonSlideSeconds = 0.2f;
/// Placed accessories: their z, and the z of one that has been dragged.
constexpr int kAccessoryZ = 500;
constexpr int kDraggedAccessoryZ = 501;
/// Seconds of a new accessory's flight to the hair.
constexpr float kAccessoryFlySeconds = 0.5f;
/// The held edit buttons: a new step every 0.1 s, each lasting 0.2 s.
constexpr float kRepeatSeconds = 0.1f;
constexpr float kEditStepSeconds = 0.2f;
/// Scale steps and limits, as shares of gridScale; turn steps in degrees
/// (positive turns clockwise).
constexpr float kScaleStep = 0.05f;
constexpr float kLargestScale = 2.f;
constexpr float kSmallestScale = 0.8f;
constexpr float kTurnStep = 5.f;

// --- types -----------------------------------------------------------------------------------

using Repeater = void (HairDesignBase::*)(float);

/// The scene's edit-button fields and their repeaters, in kEditButtons order.
engine::Sprite* HairDesignBase::*const kEditButtonFields[] = {
    &HairDesignBase::scaleInButton,
    &HairDesignBase::scaleOutButton,
    &HairDesignBase::rotateLeftButton,
    &HairDesignBase::rotateRightButton,
};
constexpr Repeater kRepeaters[] = {
    &HairDesignBase::Clipart_Scale_In,
    &HairDesignBase::Clipart_Scale_Out,
    &HairDesignBase::Clipart_Rotate_Left,
    &HairDesignBase::Clipart_Rotate_Right,
};
constexpr int kEditButtonCount = int(std::size(kEditButtons));
static_assert(std::size(kEditButtonFields) == std::size(kEditButtons));
static_assert(std::size(kRepeaters) == std::size(kEditButtons));

// --- internal functions ----------------------------------------------------------------------

/// The placed accessory with that tag (none for 0, a stale or a foreign tag).
engine::Node* accessoryWithTag(const HairDesignBase& scene, int tag) {
    if (tag < kAccessoryTagBase || tag - kAccessoryTagBase >= scene.clipArtCount) return nullptr;
    return scene.getChildByTag(tag);
}

/// Index (kEditButtons order) of the first edit button whose box holds the
/// point, or -1.
int editButtonAt(const HairDesignBase& scene, engine::Vec2 point) {
    for (int i = 0; i < kEditButtonCount; ++i) {
        const engine::Sprite* button = scene.*kEditButtonFields[i];
        if (button && button->boundingBox().containsPoint(point)) return i;
    }
    return -1;
}

void stopRepeaters(HairDesignBase& scene, int except = -1) {
    for (int i = 0; i < kEditButtonCount; ++i)
        if (i != except) VyrTimer::VyrUnschedule(&scene, kRepeaters[i]);
}

/// Every edit button stops and slides to grid column `gx`, on its own row.
void slideEditButtons(HairDesignBase& scene, float gx) {
    for (int i = 0; i < kEditButtonCount; ++i) {
        engine::Sprite* button = scene.*kEditButtonFields[i];
        if (!button) continue;
        button->stopAllActions();
        button->runAction(engine::MoveTo::create(kEditButtonSlideSeconds, gridPoint(gx, kEditButtons[i].y)));
    }
}

std::string clipArtPicture(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "ClipArt_Use%d.png", n);
    return name;
}

}  // namespace

// --- the list ------------------------------------------------------------------------------------

void HairDesignBase::brooch_panel(engine::Ref* /*sender*/) {
    if (colorFlag != 0) return;
    if (clipArtSlider) {
        // The button leaves the screen when the list opens; a second list
        // would only stack over the first.
        engine::log("HairDesign: the accessory list is open already");
        return;
    }
    VyrSound::playEffect("Other button.ogg");
    if (accessoryPanelSprite) {
        accessoryPanelSprite->stopAllActions();
        accessoryPanelSprite->setPosition(gridPoint(kSidePanelGone.x, kSidePanelGone.y));
    }
    if (clipArtPanelMenu) {
        clipArtPanelMenu->stopAllActions();
        clipArtPanelMenu->setPosition(gridPoint(kPanelButtonGone.x, kPanelButtonGone.y));
    }

    clipArtPanelSprite =
        VyrImage::imageAdd(this, "ClipArt_Panel.png", gridX(kListBackdropAt.x), gridY(kListBackdropAt.y));
    if (clipArtPanelSprite) clipArtPanelSprite->setScale(gridScale());

    clipArtTagCounter = 1;
    VyrArray* items = VyrArray::create();
    clipArtItemArray = items;
    for (int n = 1; n <= kClipArtKinds; ++n) {
        const std::string file = clipArtPicture(n);
        VyrButtonImage* item = VyrButtonImage::imageAdd(file, file, this, &HairDesignBase::brooch_selection);
        clipArtItems[n - 1] = item;
        if (!item) continue;
        item->setScaleX(kThumbnailScale * fx());
        item->setScaleY(kThumbnailScale * fy());
        item->setTag(clipArtTagCounter++);
        items->setObject(item);
    }

    clipArtMenu = MenuPanel::createWithArray(items);
    clipArtSlider = SlidingLayer::create(
        SlideDirectionVertical, {0.f, 0.f},
        engine::Rect(kListViewX * fx(), 0.f, kListViewWidth * fx(), kListViewHeight * fy()), {0, 0, 0, 0});
    if (clipArtMenu && clipArtSlider) {
        clipArtMenu->alignItemsVerticallyWithPadding(kThumbnailPadding * fy());
        const engine::Size first = clipArtItems[0] ? clipArtItems[0]->getContentSize() : engine::Size{};
        clipArtMenu->setContentSize({first.width, (first.height + kThumbnailSlotExtra) * float(kClipArtKinds) * fy()});

        clipArtSlider->setPosition(gridPoint(kListAt.x, kListAt.y));
        clipArtSlider->addChildWithSize(clipArtMenu, clipArtMenu->getContentSize(), AlignmentCenter);
        addChild(clipArtSlider, kListZ);

        const engine::Vec2 rest = clipArtSlider->getPosition();
        clipArtSlider->setPosition(rest.x, rest.y + kListDropHeight * fy());
        clipArtSlider->runAction(engine::MoveTo::create(kListDropSeconds, rest));
        clipArtSlider->setTouchEnabled(true);
    } else {
        engine::log("HairDesign: the accessory list could not be made");
    }

    deleteItem = VyrButtonImage::imageAdd("menu_DELETE.png", "menu_DELETE.png", this, &HairDesignBase::ClipArt_Delete);
    if (deleteItem) {
        deleteItem->setScale(gridScale());
        deleteMenu = VyrButton::btnAdd(deleteItem, this, gridX(kDeleteAt.x), gridY(kDeleteAt.y), nullptr);
        if (deleteMenu) reorderChild(deleteMenu, kDeleteZ);
        deleteItem->setOpacity(kDeleteWaitingOpacity);
        deleteItem->setVisible(false);
    }

    clipButtonsHidden = 1;
    for (int i = 0; i < kEditButtonCount; ++i) {
        VyrImage* button =
            VyrImage::imageAdd(this, kEditButtons[i].picture, gridX(kEditButtonMadeX), gridY(kEditButtons[i].y));
        if (button) {
            button->setScale(gridScale());
            reorderChild(button, kEditButtonZ);
        }
        this->*kEditButtonFields[i] = button;
    }

    hairDesignFlag = 100;
}

void HairDesignBase::brooch_selection(engine::Ref* item) {
    // A drag step of the list since the last frame means the finger was
    // moving the list, however little: designs 2 to 6 do not place then.
    if (m_design->selectionNeedsStill && TAG_IS_TOUCH_ENABLED != 1) return;
    if (colorFlag != 0) return;
    const auto* thumbnail = dynamic_cast<const engine::Node*>(item);
    if (!thumbnail) {
        engine::log("HairDesign: a thumbnail tap without its thumbnail; ignored");
        return;
    }

    if (deleteMenu) deleteMenu->applyTouchEnabled(true);
    if (deleteItem) {
        deleteItem->setEnabled(true);
        deleteItem->setOpacity(255);
        deleteItem->setVisible(true);
    }
    VyrSound::playEffect("Accesories Pop up.ogg");

    broochTag = thumbnail->getTag();
    engine::log("brooch tag :- %d", broochTag);
    if (broochTag < 1 || broochTag > kClipArtKinds) return;

    // The list saw where this tap came down (its menu is served first, so
    // the list's record is still the touch's start).
    VyrImage* accessory = VyrImage::imageAdd(this, clipArtPicture(broochTag), SlideposX, SlideposY);
    if (!accessory) return;
    accessory->setScale(gridScale());
    reorderChild(accessory, kAccessoryZ);
    accessory->setTag(kAccessoryTagBase + clipArtCount);
    accessory->runAction(
        engine::MoveTo::create(kAccessoryFlySeconds, gridPoint(kAccessoryLanding.x, kAccessoryLanding.y)));
    ++clipArtCount;
}

void HairDesignBase::ClipArt_Delete(engine::Ref* /*sender*/) {
    if (deleteItem) {
        deleteItem->setOpacity(kDeleteWaitingOpacity);
        deleteItem->setVisible(false);
    }
    clipButtonsHidden = 1;
    Clipart_Button_Hide();
    VyrSound::playEffect("Other button.ogg");

    if (deleteItem) {
        const float g = gridScale();
        deleteItem->stopAllActions();
        deleteItem->runAction(
            engine::Sequence::create({engine::ScaleTo::create(kDeleteWobbleSeconds, kDeleteWobbleLow * g),
                                      engine::ScaleTo::create(kDeleteWobbleSeconds, g),
                                      engine::ScaleTo::create(kDeleteWobbleSeconds, kDeleteWobbleLow * g),
                                      engine::ScaleTo::create(kDeleteWobbleSeconds, g)}));
    }

    // An accessory still flying in (or held by another finger) would come
    // straight back: its actions and its drag end here.
    objectsMoveTag = 0;
    for (int k = 0; k < clipArtCount; ++k) {
        engine::Node* accessory = accessoryWithTag(*this, kAccessoryTagBase + k);
        if (!accessory) continue;
        accessory->stopAllActions();
        accessory->setPosition(kDeletedAway, kDeletedAway);
    }
}

// --- the edit buttons ----------------------------------------------------------------------------

void HairDesignBase::Clipart_Button_Show() { slideEditButtons(*this, kEditButtonOnX); }

void HairDesignBase::Clipart_Button_Hide() { slideEditButtons(*this, m_design->clipButtonsOffX); }

void HairDesignBase::Clipart_Scale_Out(float /*dt*/) {
    engine::Node* accessory = accessoryWithTag(*this, selectedClipArtTag);
    if (!accessory) return;
    // Tested on the scale of the moment, so the last step may end a little past the limit.
    const float s = accessory->getScale();
    if (s < kLargestScale * gridScale())
        accessory->runAction(engine::ScaleTo::create(kEditStepSeconds, s + kScaleStep * gridScale()));
}

void HairDesignBase::Clipart_Scale_In(float /*dt*/) {
    engine::Node* accessory = accessoryWithTag(*this, selectedClipArtTag);
    if (!accessory) return;
    const float s = accessory->getScale();
    if (s > kSmallestScale * gridScale())
        accessory->runAction(engine::ScaleTo::create(kEditStepSeconds, s - kScaleStep * gridScale()));
}

void HairDesignBase::Clipart_Rotate_Right(float /*dt*/) {
    if (engine::Node* accessory = accessoryWithTag(*this, selectedClipArtTag))
        accessory->runAction(engine::RotateBy::create(kEditStepSeconds, kTurnStep));
}

void HairDesignBase::Clipart_Rotate_Left(float /*dt*/) {
    if (engine::Node* accessory = accessoryWithTag(*this, selectedClipArtTag))
        accessory->runAction(engine::RotateBy::create(kEditStepSeconds, -kTurnStep));
}

// --- the accessory branches of the touch handlers ------------------------------------------------

void HairDesignBase::accessoryTouchBegan() {
    // The open colour panel lies over the accessories: a finger on it must
    // not pick one up underneath.
    if (colorFlag == 0) {
        // Every accessory under the finger is taken in turn; the one placed
        // latest ends up selected.
        for (int k = 0; k < clipArtCount; ++k) {
            const int tag = kAccessoryTagBase + k;
            engine::Node* accessory = accessoryWithTag(*this, tag);
            if (!accessory || !accessory->boundingBox().containsPoint(touchPoint)) continue;
            clipButtonsHidden = 0;
            Clipart_Button_Show();
            VyrSound::playEffect("Other button.ogg");
            objectsMoveTag = tag;
            selectedClipArtTag = tag;
            engine::log("Objects_Move_Tag 2 :- %d", tag);
        }
    }

    if (hairDesignFlag != 100 || colorFlag != 0) return;
    const int held = editButtonAt(*this, touchPoint);
    if (held < 0) {
        stopRepeaters(*this);
        return;
    }
    VyrSound::playEffect("Other button.ogg");
    // One button repeats at a time: a repeater left running by a finger that
    // slid off its button gives way to the button now held. The held one, if
    // it is already running, keeps its rhythm.
    stopRepeaters(*this, held);
    VyrTimer::VyrSchedule(this, kRepeaters[held], kRepeatSeconds);
}

void HairDesignBase::accessoryTouchMoved() {
    if (objectsMoveTag == 0) return;
    if (!kAccessoryDragArea.contains(touchPoint.x / fx(), touchPoint.y / fy())) return;
    engine::Node* accessory = accessoryWithTag(*this, objectsMoveTag);
    if (!accessory) return;
    reorderChild(accessory, kDraggedAccessoryZ);
    accessory->setPosition(touchPoint);
}

void HairDesignBase::accessoryTouchEnded() {
    objectsMoveTag = 0;
    if (hairDesignFlag != 100 || colorFlag != 0) return;
    if (editButtonAt(*this, touchPoint) < 0) return;
    // Lifted on a button: the step under way stops where it is.
    if (engine::Node* accessory = accessoryWithTag(*this, selectedClipArtTag)) accessory->stopAllActions();
    stopRepeaters(*this);
}

}  // namespace tavolin
