#pragma once
// MenuPanel: the menu on the sliding accessory panel. It fires an item only
// for a tap, so dragging the panel with a finger that started on a
// thumbnail does not place an accessory: when the finger lifts, the item
// fires if it moved at most 10 points on each axis (or exactly as far on
// both axes). Priority 0, not swallowing, so the panel behind it slides.

#include "engine/Menu.h"
#include "kit/VyrMenuCreation.h"

namespace tavolin {

class MenuPanel : public engine::Menu, public VyrMenuCreation<MenuPanel> {
public:
    static constexpr int kTouchPriority = 0;
    /// Largest travel on each axis (points, inclusive) that still counts as a tap.
    static constexpr float kTapTolerance = 10.f;

    VYR_MENU_CREATION(MenuPanel);

    MenuPanel();
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    void touchCancelled(engine::Touch* touch) override;
    void registerWithTouchDispatcher() override;

    /// Where the last touch came down and was lifted (GL points).
    [[nodiscard]] engine::Vec2 beganLocation() const { return m_began; }
    [[nodiscard]] engine::Vec2 endedLocation() const { return m_ended; }

    /// True when a finger that went down at `began` and up at `ended` tapped.
    [[nodiscard]] static bool isTap(engine::Vec2 began, engine::Vec2 ended);

    [[nodiscard]] std::string typeName() const override { return "MenuPanel"; }

private:
    engine::Vec2 m_began;
    engine::Vec2 m_ended;
};

}  // namespace tavolin
