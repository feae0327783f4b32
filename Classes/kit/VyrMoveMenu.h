#pragma once
// VyrMoveMenu: behaves like VyrBeganMenu (fires on touch began, priority 0,
// not swallowing); its btnAdd takes the first item before the parent.

#include "kit/VyrMenuCreation.h"
#include "kit/VyrTouchBeganMenu.h"

namespace tavolin {

class VyrMoveMenu : public vyr_detail::TouchBeganMenu, public VyrMenuCreation<VyrMoveMenu> {
public:
    VYR_MENU_CREATION(VyrMoveMenu);

    /// A menu of the items at (x, y) (points), added to `parent`.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrMoveMenu* btnAdd(engine::MenuItem* item, engine::Node* parent, float x, float y, Rest... rest) {
        return addAt(parent, x, y, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...));
    }

    [[nodiscard]] std::string typeName() const override { return "VyrMoveMenu"; }
};

}  // namespace tavolin
