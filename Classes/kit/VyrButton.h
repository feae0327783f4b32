#pragma once
// VyrButton: the kit's menu, the engine's plain menu (priority -128,
// swallowing, fires when the finger is lifted over an item) with the kit's
// helpers. The touch menus that fire differently derive from it.
//
// Item lists end with nullptr, as in `btnAdd(item, this, 100, 200, nullptr)`;
// the compiler checks that every entry is a menu item and that the list ends
// in nullptr (see VyrNullTerminated.h).

#include <vector>

#include "engine/Menu.h"
#include "kit/VyrNode.h"
#include "kit/VyrNullTerminated.h"

namespace engine {
class Array;
}

namespace tavolin {

class VyrButton : public VyrNode<engine::Menu> {
public:
    /// A menu of `item` and the further items, at (x, y) (points), added to
    /// `parent` (z 0). Autoreleased; nullptr when the menu cannot be set up.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrButton* btnAdd(engine::MenuItem* item, engine::Node* parent, float x, float y, Rest... rest) {
        return addMenu(parent, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...), true, x, y);
    }
    /// The same, left where a new menu sits: the window centre.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrButton* btnAdd(engine::MenuItem* item, engine::Node* parent, Rest... rest) {
        return addMenu(parent, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...), false, 0.f, 0.f);
    }
    /// The same with the parent first (menu at the window centre).
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrButton* btnAdd(engine::Node* parent, engine::MenuItem* item, Rest... rest) {
        return addMenu(parent, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...), false, 0.f, 0.f);
    }
    /// A menu of the array's items, not added anywhere; nullptr when it
    /// cannot be set up.
    static VyrButton* btnAddWithArray(engine::Array* array);

    // The align helpers (alignItemsHorizontally... / alignItemsVertically...)
    // are the engine menu's own.

    /// The whole menu takes touches or refuses them.
    void applyEnabled(bool enabled) { setEnabled(enabled); }
    [[nodiscard]] bool fetchEnable() const { return isEnabled(); }
    /// The layer's touch switch (registration with the touch dispatcher).
    void applyTouchEnabled(bool enabled) { setTouchEnabled(enabled); }
    [[nodiscard]] bool fetchTouchEnable() const { return isTouchEnabled(); }

    [[nodiscard]] std::string typeName() const override { return "VyrButton"; }

private:
    static VyrButton* addMenu(engine::Node* parent, engine::MenuItem* first, const std::vector<engine::MenuItem*>& rest,
                              bool place, float x, float y);
};

}  // namespace tavolin
