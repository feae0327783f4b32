/*
 * Implements clickable items: the base class holds one action and the enabled and selected flags,
 * and the picture classes add a look for each state. An action is either a target with a member
 * function or a callback object, and setting one kind clears the other. In the sprite class, each
 * accepted change of picture and each change of flag ends in updateImagesVisibility, which picks
 * the one picture to show. The file-based class just turns names into sprites and passes them on.
 */
#include "engine/MenuItem.h"

#include <utility>

#include "engine/Log.h"
#include "engine/Sprite.h"

namespace engine {

// --- constants ------------------------------------------------------------

namespace {
/// Items are placed by their centre, which is what menu alignment assumes.
constexpr Vec2 kItemAnchor{0.5f, 0.5f};

// --- internal functions ------------------------------------------------------

/// A sprite from a picture file, or nullptr for "" or a picture that cannot
/// be loaded (Sprite::create logs the missing file itself).
Node* spriteOrNull(const std::string& file) {
    if (file.empty()) return nullptr;
    return Sprite::create(file);
}
}  // namespace

// --- MenuItem -----------------------------------------------------------------

MenuItem* MenuItem::create() { return autoreleased(new MenuItem()); }

MenuItem* MenuItem::create(Ref* target, MenuFn fn) {
    MenuItem* item = create();
    item->setTarget(target, fn);
    return item;
}

MenuItem* MenuItem::create(Callback callback) {
    MenuItem* item = create();
    item->setCallback(std::move(callback));
    return item;
}

MenuItem::MenuItem() { m_anchor = kItemAnchor; }

MenuItem::~MenuItem() = default;

void MenuItem::setTarget(Ref* target, MenuFn fn) {
    // Half a pair is not stored: if either the target or the function is null, both become null
    // and activate() has nothing to call. Any earlier callback is dropped as well.
    m_target = fn ? target : nullptr;
    m_fn = target ? fn : nullptr;
    m_callback = nullptr;
}

void MenuItem::setCallback(Callback callback) {
    m_callback = std::move(callback);
    // Clearing the pair matters because activate() looks at it first and would otherwise never
    // reach the callback.
    m_target = nullptr;
    m_fn = nullptr;
}

void MenuItem::activate() {
    // A disabled item ignores activation even when code calls it directly, without a touch.
    if (!m_enabled) return;
    // The callback often leaves the scene or removes this very button; keep
    // the item (and so the callback object) alive until the call returns.
    RefPtr<MenuItem> keepAlive(this);
    if (m_target && m_fn) {
        (m_target->*m_fn)(this);
    } else if (m_callback) {
        Callback callback = m_callback;  // the call may replace m_callback
        callback(this);
    }
}

void MenuItem::selected() { m_selected = true; }

void MenuItem::unselected() { m_selected = false; }

void MenuItem::setEnabled(bool enabled) { m_enabled = enabled; }

// --- MenuItemSprite -------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    auto* item = new MenuItemSprite();
    item->autorelease();
    // There is no result to check, so creation does not fail over a missing picture; its slot just
    // stays empty.
    item->initWithImages(normal, selected, disabled);
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, MenuFn fn) {
    // Without a disabled picture, the normal one is shown while the item is disabled.
    return create(normal, selected, nullptr, target, fn);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target, MenuFn fn) {
    MenuItemSprite* item = create(normal, selected, disabled);
    item->setTarget(target, fn);
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    MenuItemSprite* item = create(normal, selected, disabled);
    item->setCallback(std::move(callback));
    return item;
}

void MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled) {
    // Each slot is filled on its own, so one refused picture does not stop the others from being
    // set.
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
}

bool MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image, const char* which) {
    // Has to come before the parent check: a picture already in this slot normally has this item
    // as its parent and would be refused. Null for an empty slot also counts as success.
    if (image == slot.get()) return true;
    // This also refuses one node for two slots of the same item, since the first slot has already
    // made it a child.
    if (image && image->getParent()) {
        log("[MenuItemSprite] %s image already has a parent; not set", which);
        return false;
    }
    // The old picture may have been taken out of the item by other code, so it is removed only if
    // it is still a child here.
    if (slot && slot->getParent() == this) removeChild(slot.get(), true);
    slot = image;
    if (image) {
        // The picture covers the item's content rectangle exactly.
        image->setAnchorPoint(Vec2(0.f, 0.f));
        image->setPosition(0.f, 0.f);
        // A picture set late takes over the current opacity and colour, so it matches those
        // already in place.
        image->setOpacity(getOpacity());
        image->setColor(getColor());
        addChild(image);
    }
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!replaceImage(m_normal, image, "normal")) return;
    // Only the normal picture sets the item's size; larger selected or disabled pictures do not
    // change it. The picture's own scale is not counted, and no normal picture means a zero size.
    setContentSize(m_normal ? m_normal->getContentSize() : Size());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (!replaceImage(m_selectedImage, image, "selected")) return;
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (!replaceImage(m_disabled, image, "disabled")) return;
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // The normal image stands in for whichever state picture is missing.
    Node* showing = m_normal.get();
    // Disabled outranks selected. An item that is both, but has no disabled picture, shows the
    // normal one and not the selected one.
    if (!m_enabled) {
        if (m_disabled) showing = m_disabled.get();
    } else if (m_selected) {
        if (m_selectedImage) showing = m_selectedImage.get();
    }
    for (Node* image : images()) {
        // If the wanted picture and the normal one are both missing, showing is null and any other
        // picture is hidden.
        if (image) image->setVisible(image == showing);
    }
}

void MenuItemSprite::selected() {
    // The flag has to change first, because the visibility update reads it.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    // Base first here too: the picture is chosen from the new m_enabled.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::setOpacity(std::uint8_t opacity) {
    MenuItem::setOpacity(opacity);
    for (Node* image : images()) {
        // Node::visit hands children a transform but no opacity, so the value is pushed to each
        // picture, hidden ones included. They are then right when a state change reveals them.
        if (image) image->setOpacity(opacity);
    }
}

void MenuItemSprite::setColor(Color3B color) {
    MenuItem::setColor(color);
    for (Node* image : images()) {
        // Colour is not passed down while drawing either, so each picture gets its own copy.
        if (image) image->setColor(color);
    }
}

// --- MenuItemImage ----------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile) {
    // An empty name becomes a null picture, so the normal one also serves the disabled state.
    return create(normalFile, selectedFile, std::string());
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile) {
    auto* item = new MenuItemImage();
    item->autorelease();
    // A file that cannot be loaded leaves its slot empty; the caller still gets an item, not null.
    item->initWithFiles(normalFile, selectedFile, disabledFile);
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile, Ref* target,
                                     MenuFn fn) {
    return create(normalFile, selectedFile, std::string(), target, fn);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Ref* target, MenuFn fn) {
    MenuItemImage* item = create(normalFile, selectedFile, disabledFile);
    item->setTarget(target, fn);
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    MenuItemImage* item = create(normalFile, selectedFile, disabledFile);
    item->setCallback(std::move(callback));
    return item;
}

void MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile) {
    // If the normal file is the one that fails, the item has zero size even when the other
    // pictures load.
    initWithImages(spriteOrNull(normalFile), spriteOrNull(selectedFile), spriteOrNull(disabledFile));
}

}  // namespace engine
