#pragma once
// What VyrBeganMenu and VyrMoveMenu share: a menu that fires an item the
// moment the finger comes down on it and does not consume the touch, so a
// scene layer listening at the same time still gets it (a drag that starts
// on a button). Priority 0; lifting the finger fires nothing more.

#include "kit/VyrButton.h"

namespace tavolin {

namespace vyr_detail {

class TouchBeganMenu : public VyrButton {
public:
    /// Touch priority of the touch-began menus: the default of layers.
    static constexpr int kTouchPriority = 0;

    TouchBeganMenu();
    /// Claims a touch that comes down on an enabled, visible item of a
    /// waiting, enabled menu whose ancestors are all visible, and fires it now.
    bool touchBegan(engine::Touch* touch) override;
    /// The selection follows the finger; nothing fires.
    void touchMoved(engine::Touch* touch) override;
    /// Unselects; nothing fires.
    void touchEnded(engine::Touch* touch) override;
    void touchCancelled(engine::Touch* touch) override;
    /// Priority 0, not swallowing.
    void registerWithTouchDispatcher() override;
};

}  // namespace vyr_detail

}  // namespace tavolin
