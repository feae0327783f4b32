/*
 * Builds the menu backdrop once in initMenu(), then keeps touchPoint current by sending each touch
 * callback through storeTouch().
 */
#include "scenes/MenuSceneBase.h"

#include "engine/Director.h"
#include "engine/Log.h"

namespace tavolin {

bool MenuSceneBase::initMenu(const char* backgroundFile) {
    if (!engine::Layer::init()) return false;
    winSize = engine::Director::instance().getWinSize();
    setKeypadEnabled(true);
    backgroundSprite = scenes::addBackdrop(*this, backgroundFile);
    starParticle = scenes::addStars(*this);
    return true;
}

void MenuSceneBase::touchesBegan(const engine::TouchSet& touches) { storeTouch(touches); }

void MenuSceneBase::touchesMoved(const engine::TouchSet& touches) { storeTouch(touches); }

void MenuSceneBase::touchesEnded(const engine::TouchSet& touches) {
    storeTouch(touches);
    // storeTouch()'s result is not checked, so an empty set logs the point kept from the previous
    // touch.
    engine::log("->applyPosition(POSX*%3.0f, POSY*%3.0f);", touchPoint.x, touchPoint.y);
}

}  // namespace tavolin
