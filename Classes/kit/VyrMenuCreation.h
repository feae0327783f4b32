#pragma once
// The creation functions every touch-menu class offers, for the class Self:
// create(item, ..., nullptr), create(), createWithItems(item, list) and
// createWithArray(array). Each returns an autoreleased menu at the window
// centre holding the items in order, or nullptr when the menu cannot be set
// up. A class pulls them in with `using VyrMenuCreation<Self>::create;` etc.

#include <vector>

#include "kit/VyrMenuFactory.h"
#include "kit/VyrNullTerminated.h"

namespace tavolin {

template <class Self>
class VyrMenuCreation {
public:
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    [[nodiscard]] static Self* create(engine::MenuItem* first, Rest... rest) {
        return createWithItems(first, vyr_detail::collectUntilNull<engine::MenuItem>(rest...));
    }
    /// An empty menu.
    [[nodiscard]] static Self* create() { return vyr_detail::makeMenu<Self>({}); }
    /// `first`, then the list's items up to its first null.
    [[nodiscard]] static Self* createWithItems(engine::MenuItem* first, const std::vector<engine::MenuItem*>& list) {
        return vyr_detail::makeMenu<Self>(vyr_detail::itemList(first, list));
    }
    /// The array's menu items in order.
    [[nodiscard]] static Self* createWithArray(engine::Array* array) {
        return vyr_detail::makeMenu<Self>(vyr_detail::menuItemsOf(array));
    }

protected:
    /// A menu of the items at (x, y), added to `parent` (z 0).
    static Self* addAt(engine::Node* parent, float x, float y, engine::MenuItem* first,
                       const std::vector<engine::MenuItem*>& rest) {
        Self* menu = createWithItems(first, rest);
        if (!menu) return nullptr;
        menu->setPosition(x, y);
        if (parent) parent->addChild(menu);
        return menu;
    }
};

#define VYR_MENU_CREATION(Self)                   \
    using VyrMenuCreation<Self>::create;          \
    using VyrMenuCreation<Self>::createWithItems; \
    using VyrMenuCreation<Self>::createWithArray

}  // namespace tavolin
