#include "scenes/HelloWorld.h"

#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrDelayTime.h"
#include "kit/VyrEaseBackOut.h"
#include "kit/VyrEaseBounceOut.h"
#include "kit/VyrGrid.h"
#include "kit/VyrImage.h"
#include "kit/VyrMemoryManagement.h"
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
#include "scenes/LevelScreen.h"

namespace tavolin {

namespace {

// --- pictures and sounds ----------------------------------------------------------------
constexpr const char* kBackground = "main_bg.png";
constexpr const char* kTitle = "title_english.png";
constexpr const char* kShower = "main_shower.png";
constexpr const char* kPlay = "main_play.png";
constexpr const char* kSetting = "Menu_setting.png";
constexpr const char* kSoundOn = "Menu_SoundOn.png";
constexpr const char* kSoundOff = "Menu_SoundOff.png";
constexpr const char* kShare = "Menu_Share.png";
constexpr const char* kGreeting = "hair do design.ogg";
constexpr const char* kPlaySound = "Play Button.ogg";
constexpr const char* kClickSound = "other button.mp3";

/// The volume the game passes for "full" (anything at or above 1 plays at full).
constexpr float kFullVolume = 10.0f;

// --- timing, seconds ----------------------------------------------------------------------
constexpr float kSpinInterval = 2.0f;      // jellyonplay
constexpr float kFirstTouchDelay = 3.0f;   // the title answers taps from then on
constexpr float kTitleTapPause = 1.5f;     // title taps are off this long after one
constexpr float kPanelEnableDelay = 1.0f;  // panel buttons usable this long after unfolding
constexpr float kShareLockTime = 2.0f;     // everything waits this long after a share
constexpr float kMoreButtonDelay = 0.5f;   // the more-games button returns after a share
/// The share's picture is written off the engine thread; the host is given
/// it this long after the tap, once it is whole and in place (waiting for
/// the write only if it is slower than that). A fixed moment, so runs
/// faster or slower than real time hand it over at the same game time.
constexpr float kShareHandOverDelay = 0.25f;
constexpr float kPanelSlideTime = 1.0f;

// --- layout, grid units -------------------------------------------------------------------
constexpr float kTitleStartY = 2000.f;  // above the window, it drops in
constexpr float kTitleX = 377.f;
constexpr float kTitleY = 661.f;
constexpr float kPlayX = 226.f;
constexpr float kPlayY = 303.f;
constexpr float kPanelItemX = 80.f;  // inside the panel's menu
constexpr float kPanelItemY = 690.f;
constexpr float kPanelMenuY = 270.f;  // so the items appear at grid (80, 960)
constexpr int kPanelZ = 5;
/// Gap between the unfolded panel buttons, points.
constexpr float kPanelGap = 15.f;
/// The panel buttons are a little flatter than they are wide.
constexpr float kPanelItemSquash = 0.8f;

}  // namespace

engine::Scene* HelloWorld::scene() { return scenes::sceneOf<HelloWorld>(); }

HelloWorld* HelloWorld::create() { return scenes::createLayer<HelloWorld>(); }

bool HelloWorld::init() {
    if (!initMenu(kBackground)) return false;

    demoClass::VyrPromotion_ShowMoreButton();
    demoClass::VyrPromotion_ShowHomeScreenPopup(true);

    VyrSound::playEffect(kGreeting);

    // The title drops in and bounces while it turns over like a card and back.
    titleSprite = VyrImage::imageAdd(this, kTitle, gridX(kTitleX), gridY(kTitleStartY));
    titleSprite->setScaleX(fx());
    titleSprite->setScaleY(fy());
    titleSprite->runAction(
        VyrEaseBounceOut::applyEaseBounceOut(VyrMoveTo::applyMove(1.0f, gridX(kTitleX), gridY(kTitleY))));
    titleSprite->runAction(VyrSequence::applySequence(VyrDelayTime::applyDelayTime(1.0f),
                                                      VyrScaleTo::applyScale(1.0f, -fx(), fy()),
                                                      VyrScaleTo::applyScale(1.0f, fx(), fy()), nullptr));

    // The play button grows from nothing while it turns once.
    playItem = VyrButtonImage::imageAdd(kPlay, kPlay, this, &HelloWorld::onplayclick);
    playItem->setScale(0.f);
    playMenu = VyrButton::btnAdd(this, playItem, nullptr);
    if (playMenu) playMenu->setPosition(gridX(kPlayX), gridY(kPlayY));
    playItem->runAction(VyrSpawn::applySpawn(VyrScaleTo::applyScale(1.0f, gridScale() * 0.5f),
                                             VyrRotateBy::applyRotate(1.0f, 360.f), nullptr));
    playSpinState = 1;

    showerRight = VyrImage::imageAdd(this, kShower, gridX(743), gridY(578));
    showerRight->setScaleX(fx());
    showerRight->setScaleY(fy());
    showerLeft = VyrImage::imageAdd(this, kShower, gridX(12), gridY(564));
    showerLeft->setScaleX(fx());
    showerLeft->setScaleY(fy());
    showerLeft->setFlipX(true);

    VyrTimer::VyrSchedule(this, &HelloWorld::jellyonplay, kSpinInterval);
    // The title does not answer taps while it is still dropping in and turning.
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::Settouchon, kFirstTouchDelay);

    create_SettingPanel();
    // The share's canvas and the memory its copy goes to are made now, not
    // in the share's tap: a frame-sized picture's first touch of fresh
    // memory is most of what it costs.
    if (engine::RenderTexture* canvas = shareCanvas()) {
        const engine::Texture2D* pixels = canvas->getTexture();
        m_shareBuffer.resize(std::size_t(pixels->pixelsWide()) * std::size_t(pixels->pixelsHigh()));
    }

    GoogleAnalytics::sendScreen("Tavolin_HelloWorld");
    return true;
}

void HelloWorld::create_SettingPanel() {
    {
        const std::string names[] = {kSoundOn, kSoundOff};
        std::vector<engine::RefPtr<engine::Texture2D>> held = engine::TextureCache::instance().preload(names);
        for (auto& t : held) (t->getFileName() == kSoundOn ? m_soundOnPicture : m_soundOffPicture) = std::move(t);
    }
    settingItem = VyrButtonImage::imageAdd(kSetting, kSetting, this, &HelloWorld::ActionOnSettingPanel);
    settingItem->setTag(kSettingTag);
    soundItem = VyrButtonImage::imageAdd(kSoundOn, kSoundOn, this, &HelloWorld::ActionOnSettingPanel);
    soundItem->setTag(kSoundTag);
    shareItem = VyrButtonImage::imageAdd(kShare, kShare, this, &HelloWorld::ActionOnSettingPanel);
    shareItem->setTag(kShareTag);
    // Folded, the three lie on top of each other, the settings button on top.
    for (VyrButtonImage* item : {settingItem, soundItem, shareItem}) {
        item->setScaleX(fx());
        item->setScaleY(fy() * kPanelItemSquash);
        item->setPosition(gridX(kPanelItemX), gridY(kPanelItemY));
    }
    settingsMenu = VyrButton::btnAdd(soundItem, this, gridX(0), gridY(kPanelMenuY), shareItem, settingItem, nullptr);
    if (settingsMenu) reorderChild(settingsMenu, kPanelZ);

    showSoundPicture(sound_flag == 1 ? kSoundOn : kSoundOff);

    soundItem->setEnabled(false);
    shareItem->setEnabled(false);
    panelOpen = 0;
}

void HelloWorld::showSoundPicture(const char* file) {
    // A missing picture (logged once when loaded) leaves the current one.
    engine::Texture2D* picture = (std::string_view(file) == kSoundOn ? m_soundOnPicture : m_soundOffPicture).get();
    if (!picture) return;
    soundItem->setSelectedImage(engine::Sprite::createWithTexture(picture));
    soundItem->setNormalImage(engine::Sprite::createWithTexture(picture));
}

// --- buttons ------------------------------------------------------------------------------

void HelloWorld::onplayclick(engine::Ref* sender) {
    (void)sender;
    if (!m_exit.begin(*this, "play button")) return;
    VyrSound::playEffect(kPlaySound);
    VyrNavigation::presentView(LevelScreen::scene());
}

void HelloWorld::ActionOnSettingPanel(engine::Ref* sender) {
    const auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) return;
    switch (item->getTag()) {
        case kSettingTag:
            if (panelOpen == 0)
                unfoldPanel();
            else
                foldPanel();
            break;
        case kSoundTag:
            toggleSound();
            break;
        case kShareTag:
            share();
            break;
        default:
            break;
    }
}

void HelloWorld::unfoldPanel() {
    VyrSound::stopEffect(clickSoundId);
    clickSoundId = VyrSound::playEffect(kClickSound);
    panelOpen = 1;

    // The buttons only answer once they have slid out.
    soundItem->setEnabled(false);
    shareItem->setEnabled(false);
    VyrTimer::VyrUnschedule(this, &HelloWorld::EnabledPanel);
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::EnabledPanel, kPanelEnableDelay);

    // Sound first, then share, in a row to the right of the settings button.
    VyrButtonImage* row[] = {soundItem, shareItem};
    for (VyrButtonImage* each : {settingItem, soundItem, shareItem}) each->setScaleX(fx());
    for (int i = 1; i <= 2; ++i) {
        VyrButtonImage* item = row[i - 1];
        item->stopAllActions();
        item->setScaleY(fy() * kPanelItemSquash);
        const float x = settingItem->getPositionX() + (item->boundingBox().size.width + kPanelGap) * float(i);
        item->runAction(
            VyrEaseBackOut::applyAction(VyrMoveTo::applyMove(kPanelSlideTime, x, settingItem->getPositionY())));
    }
}

void HelloWorld::foldPanel() {
    VyrTimer::VyrUnschedule(this, &HelloWorld::EnabledPanel);
    VyrSound::stopEffect(clickSoundId);
    clickSoundId = VyrSound::playEffect(kClickSound);
    panelOpen = 0;

    for (VyrButtonImage* each : {settingItem, soundItem, shareItem}) each->setScaleX(fx());
    for (VyrButtonImage* item : {soundItem, shareItem}) {
        item->stopAllActions();
        item->setScaleY(fy() * kPanelItemSquash);
        item->setEnabled(false);
        item->runAction(VyrMoveTo::applyMove(kPanelSlideTime, gridX(kPanelItemX), gridY(kPanelItemY)));
    }
}

void HelloWorld::toggleSound() {
    VyrSound::stopEffect(clickSoundId);
    clickSoundId = VyrSound::playEffect(kClickSound);
    // Muting is done with the volumes; the flag also tells pause and resume
    // to leave them alone.
    if (sound_flag == 1) {
        sound_flag = 0;
        VyrSound::applyMusicVolume(0.f);
        VyrSound::applyEffectsVolume(0.f);
        showSoundPicture(kSoundOff);
    } else {
        sound_flag = 1;
        VyrSound::applyMusicVolume(kFullVolume);
        VyrSound::applyEffectsVolume(kFullVolume);
        showSoundPicture(kSoundOn);
    }
}

void HelloWorld::share() {
    demoClass::VyrPromotion_HideMoreButton();

    soundItem->setEnabled(false);
    shareItem->setEnabled(false);
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::EnabledPanel, kShareLockTime);
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::More_delay, kMoreButtonDelay);

    setTouchEnabled(false);
    playItem->setEnabled(false);
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::TouchEnable, kShareLockTime);

    VyrSound::playEffect(kClickSound);
    VyrMemoryManagement::releaseAllImageCatch();

    // A share still being written is handed over first: two writes of the
    // same file must not race.
    if (m_pendingShare) {
        VyrTimer::VyrUnschedule(this, &HelloWorld::ShareWhenSaved);
        ShareWhenSaved(0);
    }
    m_pendingShare = startScreenshot();
    if (!m_pendingShare) {
        shareFailed();
        return;
    }
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::ShareWhenSaved, kShareHandOverDelay);
}

void HelloWorld::ShareWhenSaved(float dt) {
    (void)dt;
    const std::shared_ptr<engine::PictureSave> save = std::move(m_pendingShare);
    m_pendingShare.reset();
    if (!save) return;
    // Only a picture that really was written goes to the share sheet: a
    // failed save would otherwise hand over nothing, or the last share's file.
    const bool written = save->finish();
    m_shareBuffer = save->takeBuffer();
    if (!written) {
        shareFailed();
        return;
    }
    engine::log("Image Captured Successfully");
    demoClass::Open_Share_Sheet();
}

void HelloWorld::shareFailed() {
    engine::log("HelloWorld: the screenshot \"%s\" could not be saved; nothing is shared", kShareFile);
}

engine::RenderTexture* HelloWorld::shareCanvas() {
    const int width = static_cast<int>(kGridWidth * fx());
    const int height = static_cast<int>(kGridHeight * fy());
    engine::Texture2D* pixels = m_shareCanvas ? m_shareCanvas->getTexture() : nullptr;
    if (pixels && pixels->pixelsWide() == width && pixels->pixelsHigh() == height) {
        m_shareCanvas->clear(0, 0, 0, 0);
    } else {
        m_shareCanvas = engine::RenderTexture::create(width, height);
    }
    return m_shareCanvas.get();
}

std::shared_ptr<engine::PictureSave> HelloWorld::startScreenshot() {
    engine::Node* scene = getParent();
    if (!scene) return nullptr;
    engine::RenderTexture* canvas = shareCanvas();
    if (!canvas) return nullptr;

    // The picture shows the menu itself, not its buttons.
    playItem->setVisible(false);
    HideSettingPanel();
    canvas->begin();
    canvas->drawNode(scene);
    canvas->end();
    ShowSettingPanel();
    playItem->setVisible(true);

    // Encoded and written off the engine thread, through a temporary file
    // and a rename, so the host never reads half a picture; by the time it
    // is handed over, if it can be.
    return canvas->saveToFileSoon(kShareFile, std::move(m_shareBuffer), kShareHandOverDelay);
}

// --- timers ---------------------------------------------------------------------------------

void HelloWorld::jellyonplay(float dt) {
    (void)dt;
    if (playSpinState == 1) {
        playItem->runAction(VyrRotateBy::applyRotate(1.0f, 360.f));
        playSpinState = 2;
    } else if (playSpinState == 2) {
        playSpinState = 1;
    }
}

void HelloWorld::Settouchon(float dt) {
    (void)dt;
    setTouchEnabled(true);
}

void HelloWorld::TouchEnable(float dt) {
    (void)dt;
    setTouchEnabled(true);
    playItem->setEnabled(true);
}

void HelloWorld::More_delay(float dt) {
    (void)dt;
    demoClass::VyrPromotion_ShowMoreButton();
}

void HelloWorld::EnabledPanel(float dt) {
    (void)dt;
    soundItem->setEnabled(true);
    shareItem->setEnabled(true);
}

void HelloWorld::DisabledPanel(float dt) {
    (void)dt;
    soundItem->setEnabled(false);
    shareItem->setEnabled(false);
}

void HelloWorld::ShowSettingPanel() {
    for (VyrButtonImage* item : {settingItem, soundItem, shareItem}) item->setVisible(true);
}

void HelloWorld::HideSettingPanel() {
    for (VyrButtonImage* item : {settingItem, soundItem, shareItem}) item->setVisible(false);
}

// --- touches and keys -------------------------------------------------------------------------

void HelloWorld::touchesBegan(const engine::TouchSet& touches) {
    if (!storeTouch(touches)) return;
    if (!titleSprite->boundingBox().containsPoint(touchPoint)) return;
    VyrSound::playEffect(kGreeting);
    setTouchEnabled(false);
    titleSprite->stopAllActions();
    // The title squeezes, waits, and springs back.
    titleSprite->runAction(VyrSequence::applySequence(
        VyrScaleTo::applyScale(0.5f, fx() * 0.5f, fy() * 0.5f), VyrDelayTime::applyDelayTime(0.2f),
        VyrEaseBounceOut::applyEaseBounceOut(VyrScaleTo::applyScale(1.0f, fx(), fy())), nullptr));
    VyrTimer::VyrScheduleOnce(this, &HelloWorld::Settouchon, kTitleTapPause);
}

void HelloWorld::keyBackClicked() {
    VyrSound::stopAllEffects();
    engine::log("Open Web View......");
    // What the Back key does on this screen is up to the host.
    demoClass::GetActivityInstance();
}

}  // namespace tavolin
