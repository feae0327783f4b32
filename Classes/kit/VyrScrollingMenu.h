#pragma once
// VyrScrollingMenu: the menu inside the paged scroll layer. It fires an item
// when the finger lifts only if the finger did not swipe: less than 15
// points of horizontal travel from where it came down. It keeps the plain
// menu's registration (priority -128, swallowing).

#include "engine/Menu.h"
#include "kit/VyrMenuCreation.h"

namespace tavolin {

class VyrScrollingMenu : public engine::Menu, public VyrMenuCreation<VyrScrollingMenu> {
public:
    /// Horizontal travel (points, exclusive) below which a lift still fires.
    static constexpr float kSwipeTolerance = 15.f;

    VYR_MENU_CREATION(VyrScrollingMenu);

    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    void touchCancelled(engine::Touch* touch) override;

    /// The x (GL points) where the last touch came down, last moved, was lifted.
    [[nodiscard]] float beganX() const { return m_beganX; }
    [[nodiscard]] float lastMovedX() const { return m_movedX; }
    [[nodiscard]] float endedX() const { return m_endedX; }

    /// True when a lift at `ended` after coming down at `began` and last
    /// moving at `moved` is not a swipe.
    [[nodiscard]] static bool isTap(float began, float moved, float ended);

    [[nodiscard]] std::string typeName() const override { return "VyrScrollingMenu"; }

private:
    float m_beganX = 0.f;
    float m_endedX = 0.f;
    float m_movedX = 0.f;  // 0 until the first move; kept from touch to touch
};

}  // namespace tavolin
