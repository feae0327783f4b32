/*
 * Fires a menu item on lift only when the finger barely travelled. touchBegan records the start
 * point and claims an item, moves shift the selection to the item under the finger, and touchEnded
 * compares both points before activating.
 */
#include "kit/MenuPanel.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/TouchDispatcher.h"

namespace tavolin {

MenuPanel::MenuPanel() { m_touchPriority = kTouchPriority; }

bool MenuPanel::isTap(engine::Vec2 began, engine::Vec2 ended) {
    const engine::Vec2 d = began - ended;
    if (d.x == d.y) return true;
    // From (100, 200) to (92, 207) d is (8, -7), a tap; lifting at (89, 203) gives (11, -3), which
    // is not.
    return d.x >= -kTapTolerance && d.x <= kTapTolerance && d.y >= -kTapTolerance && d.y <= kTapTolerance;
}

bool MenuPanel::touchBegan(engine::Touch* touch) {
    if (!touch) return false;
    m_began = touch->getLocation();
    return claimTouch(touch) != nullptr;
}

void MenuPanel::touchMoved(engine::Touch* touch) {
    checkTracking("touchMoved", __FILE__, __func__, __LINE__);
    changeSelection(itemForTouch(touch));
}

void MenuPanel::touchEnded(engine::Touch* touch) {
    checkTracking("touchEnded", __FILE__, __func__, __LINE__);
    if (touch) m_ended = touch->getLocation();
    engine::RefPtr<engine::Menu> keepAlive(this);  // the callback may remove the panel
    // Selection and state are cleared before activate() runs, so the callback finds the menu
    // waiting again, while this local reference keeps the item alive.
    engine::RefPtr<engine::MenuItem> item = std::move(m_selectedItem);
    m_state = engine::MenuState::Waiting;
    if (item) item->unselected();
    engine::log("Yes");
    if (item && isTap(m_began, m_ended)) item->activate();
}

void MenuPanel::touchCancelled(engine::Touch* touch) {
    (void)touch;
    checkTracking("touchCancelled", __FILE__, __func__, __LINE__);
    changeSelection(nullptr);
    m_state = engine::MenuState::Waiting;
}

void MenuPanel::registerWithTouchDispatcher() {
    engine::Director::instance().touchDispatcher().addTargetedDelegate(this, m_touchPriority, false);
}

}  // namespace tavolin
