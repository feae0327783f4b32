/*
 * Fires an item as soon as the finger comes down on it, not at the lift. touchBegan does the
 * claiming and the activation; the later phases only move or clear the highlight and return the
 * menu to Waiting.
 */
#include "kit/VyrTouchBeganMenu.h"

#include "engine/Director.h"
#include "engine/TouchDispatcher.h"

namespace tavolin {

namespace vyr_detail {

// Set at construction because registerWithTouchDispatcher reads it later.
TouchBeganMenu::TouchBeganMenu() { m_touchPriority = kTouchPriority; }

bool TouchBeganMenu::touchBegan(engine::Touch* touch) {
    engine::MenuItem* item = claimTouch(touch);
    if (!item) return false;
    // The callback may change the scene or drop this menu: keep both alive.
    engine::RefPtr<engine::Menu> keepMenu(this);
    engine::RefPtr<engine::MenuItem> keepItem(item);
    item->activate();
    return true;
}

void TouchBeganMenu::touchMoved(engine::Touch* touch) {
    checkTracking("touchMoved", __FILE__, __func__, __LINE__);
    changeSelection(itemForTouch(touch));
}

void TouchBeganMenu::touchEnded(engine::Touch* touch) {
    (void)touch;
    checkTracking("touchEnded", __FILE__, __func__, __LINE__);
    // The item has already fired in touchBegan, so a lift only drops the selection and must not
    // activate again.
    changeSelection(nullptr);
    m_state = engine::MenuState::Waiting;
}

void TouchBeganMenu::touchCancelled(engine::Touch* touch) {
    (void)touch;
    checkTracking("touchCancelled", __FILE__, __func__, __LINE__);
    changeSelection(nullptr);
    m_state = engine::MenuState::Waiting;
}

void TouchBeganMenu::registerWithTouchDispatcher() {
    // The false means claimed touches are not swallowed.
    engine::Director::instance().touchDispatcher().addTargetedDelegate(this, m_touchPriority, false);
}

}  // namespace vyr_detail

}  // namespace tavolin
