#include "scenes/SplashActivity.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "kit/VyrGrid.h"
#include "kit/VyrImage.h"
#include "kit/VyrSound.h"
#include "platform/demoClass.h"
#include "scenes/HelloWorld.h"
#include "scenes/SceneCommon.h"

namespace tavolin {

namespace {

constexpr const char* kSplashPicture = "splash_elvora_portarit.png";
constexpr const char* kPlayPicture = "play_portrait.png";
constexpr const char* kMusic = "BG.ogg";
/// The volume the game passes for "full" (anything at or above 1 plays at full).
constexpr float kFullVolume = 10.0f;
/// Where the play button is painted, grid units.
constexpr float kPlayX = 398.f;
constexpr float kPlayY = 177.f;

}  // namespace

engine::Scene* SplashActivity::scene() { return scenes::sceneOf<SplashActivity>(); }

SplashActivity* SplashActivity::create() { return scenes::createLayer<SplashActivity>(); }

bool SplashActivity::init() {
    if (!engine::Layer::init()) return false;
    setKeypadEnabled(true);
    setTouchEnabled(true);

    winSize = engine::Director::instance().getWinSize();
    scaleX = winSize.width / kGridWidth;
    scaleY = winSize.height * kGridHeightInverse;

    demoClass::VyrPromotion_HideMoreButton();

    splashSprite = VyrImage::imageAdd(this, kSplashPicture, winSize.width / 2, winSize.height / 2);
    splashSprite->setScaleX(scaleX);
    splashSprite->setScaleY(scaleY);

    // Added after the splash, so it is drawn over it.
    playSprite = VyrImage::imageAdd(this, kPlayPicture, gridX(kPlayX), gridY(kPlayY));
    playSprite->setScaleX(scaleX);
    playSprite->setScaleY(scaleY);
    return true;
}

void SplashActivity::storeTouch(const engine::TouchSet& touches) { scenes::touchInLayer(*this, touches, touchPoint); }

void SplashActivity::touchesBegan(const engine::TouchSet& touches) { storeTouch(touches); }

void SplashActivity::touchesMoved(const engine::TouchSet& touches) { storeTouch(touches); }

void SplashActivity::touchesEnded(const engine::TouchSet& touches) {
    storeTouch(touches);
    // The game starts when the finger is lifted on the button, not when it lands.
    if (playSprite->boundingBox().containsPoint(touchPoint)) {
        VyrSound::playMusic(kMusic, true);
        VyrSound::applyMusicVolume(kFullVolume);
        engine::Director::instance().replaceScene(HelloWorld::scene());
        // The main menu takes over at the next frame; until then more fingers
        // lifting on the button (a touch storm) must not build it again.
        setTouchEnabled(false);
        engine::log("method called");
    }
    engine::log("ccp(POSX*%2.0f,POSY*%2.0f)", touchPoint.x, touchPoint.y);
}

void SplashActivity::keyBackClicked() {
    engine::log("Open Web View......");
    // What the Back key does on this screen is up to the host.
    demoClass::GetActivityInstance();
    engine::log("Back Key Click");
}

}  // namespace tavolin
