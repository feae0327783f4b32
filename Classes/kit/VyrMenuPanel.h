#pragma once
// VyrMenuPanel: fires like the plain menu (on lift over the item) but lets
// the touch through to the layers behind it (priority 0, not swallowing).

#include "kit/VyrButton.h"
#include "kit/VyrMenuCreation.h"

namespace tavolin {

class VyrMenuPanel : public VyrButton, public VyrMenuCreation<VyrMenuPanel> {
public:
    static constexpr int kTouchPriority = 0;

    VYR_MENU_CREATION(VyrMenuPanel);

    /// A menu of the items at (x, y) (points), added to `parent`.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::MenuItem, Rest...>
    static VyrMenuPanel* btnAdd(engine::Node* parent, float x, float y, engine::MenuItem* item, Rest... rest) {
        return addAt(parent, x, y, item, vyr_detail::collectUntilNull<engine::MenuItem>(rest...));
    }

    VyrMenuPanel();
    /// Priority 0, not swallowing.
    void registerWithTouchDispatcher() override;
    [[nodiscard]] std::string typeName() const override { return "VyrMenuPanel"; }
};

}  // namespace tavolin
