/*
 * The constructor stores the priority in the inherited m_touchPriority, and registration reads it
 * back when the panel joins the targeted touch delegates.
 */
#include "kit/VyrMenuPanel.h"

#include "engine/Director.h"
#include "engine/TouchDispatcher.h"

namespace tavolin {

VyrMenuPanel::VyrMenuPanel() { m_touchPriority = kTouchPriority; }

void VyrMenuPanel::registerWithTouchDispatcher() {
    engine::Director::instance().touchDispatcher().addTargetedDelegate(this, m_touchPriority, false);
}

}  // namespace tavolin
