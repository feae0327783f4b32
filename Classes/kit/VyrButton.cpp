/*
 * Builds the menu from an item list or an engine array through the same makeMenu helper; only the
 * list form can place it and attach it.
 */
#include "kit/VyrButton.h"

#include "kit/VyrMenuFactory.h"

namespace tavolin {

VyrButton* VyrButton::addMenu(engine::Node* parent, engine::MenuItem* first, const std::vector<engine::MenuItem*>& rest,
                              bool place, float x, float y) {
    VyrButton* menu = vyr_detail::makeMenu<VyrButton>(vyr_detail::itemList(first, rest));
    // Leaving here keeps the parent untouched when set-up fails.
    if (!menu) return nullptr;
    if (place) menu->setPosition(x, y);
    if (parent) parent->addChild(menu);
    return menu;
}

VyrButton* VyrButton::btnAddWithArray(engine::Array* array) {
    return vyr_detail::makeMenu<VyrButton>(vyr_detail::menuItemsOf(array));
}

}  // namespace tavolin
