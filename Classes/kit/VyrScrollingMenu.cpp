/*
 * Keeps the x of a touch's start, latest move and lift, and decides from these three at the lift
 * whether the selected item fires or is only unselected. Claiming and highlighting are left to
 * inherited helpers.
 */
#include "kit/VyrScrollingMenu.h"

namespace tavolin {

bool VyrScrollingMenu::isTap(float began, float moved, float ended) {
    // The limit is exclusive: down at 100 and last moved at 108, a lift at 114 travels 14 and
    // fires, while one at 115 travels 15 and does not.
    if (moved > began) return ended - began < kSwipeTolerance;
    if (moved < began) return ended == began || began - ended < kSwipeTolerance;
    return true;  // moved == began
}

bool VyrScrollingMenu::touchBegan(engine::Touch* touch) {
    if (!touch) return false;
    m_beganX = touch->getLocation().x;
    return claimTouch(touch) != nullptr;
}

void VyrScrollingMenu::touchMoved(engine::Touch* touch) {
    checkTracking("touchMoved", __FILE__, __func__, __LINE__);
    if (touch) m_movedX = touch->getLocation().x;
    changeSelection(itemForTouch(touch));
}

void VyrScrollingMenu::touchEnded(engine::Touch* touch) {
    checkTracking("touchEnded", __FILE__, __func__, __LINE__);
    if (touch) m_endedX = touch->getLocation().x;
    engine::RefPtr<engine::Menu> keepAlive(this);  // the callback may remove the menu
    // Taking the selection out and returning to Waiting before activate() means the callback finds
    // the menu already finished with this touch.
    engine::RefPtr<engine::MenuItem> item = std::move(m_selectedItem);
    m_state = engine::MenuState::Waiting;
    if (!item) return;
    item->unselected();
    if (isTap(m_beganX, m_movedX, m_endedX)) item->activate();
}

void VyrScrollingMenu::touchCancelled(engine::Touch* touch) {
    (void)touch;
    checkTracking("touchCancelled", __FILE__, __func__, __LINE__);
    changeSelection(nullptr);
    m_state = engine::MenuState::Waiting;
}

}  // namespace tavolin
