#pragma once
// VyrBeganMenu: fires an item as soon as the finger comes down on it and
// lets the touch through to the layers behind (priority 0, not swallowing).

#include "kit/VyrMenuCreation.h"
#include "kit/VyrTouchBeganMenu.h"

namespace tavolin {

class VyrBeganMenu : public vyr_detail::TouchBeganMenu, public VyrMenuCreation<VyrBeganMenu> {
public:
    VYR_MENU_CREATION(VyrBeganMenu);

    /// A menu of the items at (x, y) (points), added to `parent`.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrBeganMenu* btnAdd(engine::Node* parent, float x, float y, engine::MenuItem* item, Rest... rest) {
        return addAt(parent, x, y, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...));
    }

    [[nodiscard]] std::string typeName() const override { return "VyrBeganMenu"; }
};

}  // namespace tavolin
