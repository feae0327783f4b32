#pragma once
// Menu items: the buttons a Menu holds. A plain MenuItem is an invisible hit
// area with a callback; MenuItemSprite shows one of three pictures (normal,
// selected, disabled) that follow the item's state; MenuItemImage builds
// those pictures from picture files.
//
// The callback runs only through activate(), which the owning menu calls
// when a touch ends over the item. The target of a member-function callback
// is not retained: it is normally the scene layer that owns the menu, and
// holding it would keep the scene alive through its own button.

#include <array>
#include <functional>
#include <string>

#include "engine/Node.h"

namespace engine {

class MenuItem : public Node {
public:
    /// Callback form for engine internals and tests; `sender` is the item.
    using Callback = std::function<void(Ref* sender)>;

    /// An item without a callback (autoreleased).
    [[nodiscard]] static MenuItem* create();
    /// An item whose activation calls (target->*fn)(item). `target` is not
    /// retained and must outlive the item.
    [[nodiscard]] static MenuItem* create(Ref* target, MenuFn fn);
    /// An item whose activation calls `callback(item)`.
    [[nodiscard]] static MenuItem* create(Callback callback);

    MenuItem();
    ~MenuItem() override;

    /// Replaces the callback by a member function of `target` (not retained);
    /// a null fn leaves the item without a callback.
    void setTarget(Ref* target, MenuFn fn);
    /// Replaces the callback by a function object (empty: no callback).
    void setCallback(Callback callback);

    /// Runs the callback with this item as the sender, if the item is enabled.
    /// The item stays alive for the call even when the callback removes it.
    virtual void activate();
    /// The finger is over the item (the menu tracks it).
    virtual void selected();
    /// The finger left the item or was lifted.
    virtual void unselected();
    [[nodiscard]] bool isSelected() const { return m_selected; }

    /// A disabled item is skipped by menus and its activate() does nothing.
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    /// Hit area in the parent's (the menu's) space, in points: the bounding
    /// box, so position, anchor, scale and rotation all count.
    [[nodiscard]] Rect rect() const { return boundingBox(); }

    [[nodiscard]] std::string typeName() const override { return "MenuItem"; }

protected:
    Ref* m_target = nullptr;  // not retained, see the file comment
    MenuFn m_fn = nullptr;
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

/// An item that shows pictures: the selected image while selected, the
/// disabled image while disabled, the normal image otherwise (the normal one
/// stands in for a missing selected or disabled image). The images are
/// children of the item placed on its lower-left corner, and the item takes
/// the normal image's content size. Opacity and colour set on the item are
/// passed to every image, including images set later.
class MenuItemSprite : public MenuItem {
public:
    /// Any image may be null; a null normal image leaves an empty item of
    /// size zero. Images must not have a parent yet.
    [[nodiscard]] static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    [[nodiscard]] static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, MenuFn fn);
    [[nodiscard]] static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target, MenuFn fn);
    [[nodiscard]] static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Callback callback);

    /// Sets the three images at once (any may be null).
    void initWithImages(Node* normal, Node* selected, Node* disabled);

    /// Replaces the normal image (the old one is removed and cleaned up) and
    /// takes its content size. Null removes it.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    /// The images, or nullptr; valid while the item holds them.
    [[nodiscard]] Node* getNormalImage() const { return m_normal.get(); }
    [[nodiscard]] Node* getSelectedImage() const { return m_selectedImage.get(); }
    [[nodiscard]] Node* getDisabledImage() const { return m_disabled.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void setOpacity(std::uint8_t opacity) override;
    void setColor(Color3B color) override;

    [[nodiscard]] std::string typeName() const override { return "MenuItemSprite"; }

protected:
    /// Shows the image that matches the state and hides the others.
    void updateImagesVisibility();

private:
    /// Swaps `slot` for `image` among the children; false when `image`
    /// belongs to another parent (the slot is then left unchanged).
    /// The three slots, null ones included.
    [[nodiscard]] std::array<Node*, 3> images() const {
        return {m_normal.get(), m_selectedImage.get(), m_disabled.get()};
    }
    [[nodiscard]] bool replaceImage(RefPtr<Node>& slot, Node* image, const char* which);

    // Children of this item; also retained here so that a picture somebody
    // else removes from the item never leaves a dangling slot.
    RefPtr<Node> m_normal;
    RefPtr<Node> m_selectedImage;
    RefPtr<Node> m_disabled;
};

/// A MenuItemSprite whose images are sprites made from picture files. A file
/// that cannot be loaded leaves its image empty (the sprite loader logs it);
/// the item is created anyway, so a missing picture never takes a button, or
/// the scene around it, down. An empty file name means "no such image".
class MenuItemImage : public MenuItemSprite {
public:
    [[nodiscard]] static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile);
    [[nodiscard]] static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                               const std::string& disabledFile);
    /// `target` is not retained and must outlive the item.
    [[nodiscard]] static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                               Ref* target, MenuFn fn);
    [[nodiscard]] static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                               const std::string& disabledFile, Ref* target, MenuFn fn);
    [[nodiscard]] static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                               const std::string& disabledFile, Callback callback);

    /// Loads the three pictures ("" skips one) and sets them as the images.
    void initWithFiles(const std::string& normalFile, const std::string& selectedFile, const std::string& disabledFile);

    [[nodiscard]] std::string typeName() const override { return "MenuItemImage"; }
};

}  // namespace engine
