#pragma once
// A menu: a window-sized layer holding menu items, taking single touches.
//
// A new menu has the window's content size, sits at the window centre and is
// placed by its lower-left corner, so an item at (0, 0) inside it appears at
// the menu's position. It registers with the touch dispatcher as a targeted
// handler of priority kMenuHandlerPriority that swallows the touches it
// claims.
//
// The plain menu claims a touch that begins on an enabled, visible item,
// lets the selection follow the finger and activates the item the finger is
// lifted over. Game menus that fire on touch began, only on taps, with other
// priorities or without swallowing override the four touch handlers and
// registerWithTouchDispatcher(), using the protected helpers below.

#include <initializer_list>
#include <vector>

#include "engine/Layer.h"
#include "engine/MenuItem.h"

namespace engine {

class Array;

/// What a menu is doing with touches.
enum class MenuState : int {
    Waiting = 0,   ///< no touch claimed
    Tracking = 1,  ///< a touch was claimed and is followed until it ends
};

class Menu : public Layer {
public:
    /// Touch priority of the plain menu: ahead of layers at the default 0.
    static constexpr int kMenuHandlerPriority = -128;
    /// Gap between items of the align helpers, in points.
    static constexpr float kDefaultPadding = 5.f;

    /// An empty menu (autoreleased), or nullptr when the layer cannot be set up.
    [[nodiscard]] static Menu* create();
    /// A menu holding the items in order; null entries are skipped.
    [[nodiscard]] static Menu* create(std::initializer_list<MenuItem*> items);
    [[nodiscard]] static Menu* createWithItems(const std::vector<MenuItem*>& items);
    /// A menu holding the array's menu items in order (other objects are
    /// skipped); a null array gives an empty menu.
    [[nodiscard]] static Menu* createWithArray(const Array* items);

    Menu();
    ~Menu() override;
    bool init() override;
    /// Window size, window centre, anchor ignored for positioning, touches on.
    [[nodiscard]] virtual bool initWithItems(const std::vector<MenuItem*>& items);

    // --- state -------------------------------------------------------------------
    [[nodiscard]] MenuState getState() const { return m_state; }
    /// The item under the claimed touch, or nullptr.
    [[nodiscard]] MenuItem* getSelectedItem() const { return m_selectedItem.get(); }
    /// A disabled menu refuses every new touch (a touch already claimed runs on).
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    /// Passed on to every item (and kept on the menu itself).
    void setOpacity(std::uint8_t opacity) override;
    void setColor(Color3B color) override;

    // --- layout ------------------------------------------------------------------
    /// Lines the children up left to right, centred on x = 0 and at y = 0,
    /// `padding` points apart, using each child's scaled width.
    void alignItemsHorizontallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }
    /// Stacks the children top to bottom, centred on y = 0 and at x = 0.
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

    // --- touches -------------------------------------------------------------------
    /// Registers as a targeted, swallowing handler at getTouchPriority()
    /// (kMenuHandlerPriority unless changed).
    void registerWithTouchDispatcher() override;
    /// Claims the touch when the menu and all its ancestors are visible, the
    /// menu is enabled and waiting, and the touch is on an item.
    bool touchBegan(Touch* touch) override;
    /// The selection follows the finger.
    void touchMoved(Touch* touch) override;
    /// Unselects and activates the item the finger was lifted over.
    void touchEnded(Touch* touch) override;
    /// Unselects; nothing is activated.
    void touchCancelled(Touch* touch) override;

    /// A menu that leaves the scene mid-touch drops that touch.
    void onExit() override;

    [[nodiscard]] std::string typeName() const override { return "Menu"; }

protected:
    /// The first enabled, visible item (children in order) whose rect()
    /// contains the touch, or nullptr.
    [[nodiscard]] virtual MenuItem* itemForTouch(Touch* touch) const;
    /// True when the menu and every ancestor are visible.
    [[nodiscard]] bool isVisibleInTree() const;
    /// The touch-began rule of every menu: when the menu is waiting, enabled
    /// and visible up to the top and the touch is on an item, that item is
    /// selected, the menu starts tracking and the item is returned; otherwise
    /// nothing changes and the result is nullptr (the touch is refused).
    MenuItem* claimTouch(Touch* touch);
    /// Moves the selection to `item` (may be null): unselects the old one,
    /// selects the new one; nothing when it is the same item.
    void changeSelection(MenuItem* item);
    /// True while tracking; otherwise writes the invalid-state assertion
    /// line for `event` ("touchMoved", ...) with the caller's source place
    /// (__FILE__, __func__, __LINE__) and returns false. Callers carry on
    /// either way: a stray event must not stop the menu.
    bool checkTracking(const char* event, const char* file, const char* function, int line) const;

    MenuState m_state = MenuState::Waiting;
    RefPtr<MenuItem> m_selectedItem;  // retained: a callback may remove the item
    bool m_enabled = true;
};

}  // namespace engine
