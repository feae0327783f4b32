#pragma once
// Shared creation of the kit's menu classes: a menu of the given class
// holding the items in order (null ones skipped), autoreleased, or nullptr
// when the menu cannot be set up.

#include <vector>

#include "engine/Array.h"
#include "engine/MenuItem.h"
#include "engine/Ref.h"

namespace tavolin {

namespace vyr_detail {

template <class M>
[[nodiscard]] M* makeMenu(const std::vector<engine::MenuItem*>& items) {
    auto* menu = new M();
    return engine::autoreleasedIfInit(menu, menu->initWithItems(items));
}

/// The menu items of an array, in order; other objects are logged and skipped.
[[nodiscard]] inline std::vector<engine::MenuItem*> menuItemsOf(const engine::Array* array) {
    return engine::objectsOfType<engine::MenuItem>(
        array, "[Vyr] menu from an array: an object that is not a menu item was skipped");
}

/// `first` then the items of `rest` up to the first null.
[[nodiscard]] inline std::vector<engine::MenuItem*> itemList(engine::MenuItem* first,
                                                             const std::vector<engine::MenuItem*>& rest) {
    std::vector<engine::MenuItem*> items;
    if (first) items.push_back(first);
    for (engine::MenuItem* item : rest) {
        if (!item) break;
        items.push_back(item);
    }
    return items;
}

}  // namespace vyr_detail

}  // namespace tavolin
