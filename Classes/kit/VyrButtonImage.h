#pragma once
// VyrButtonImage: the kit's button, an image menu item with a normal, a
// selected and an optional disabled picture whose activation calls a member
// function of its target (normally the scene layer, not retained).
//
// A picture file that cannot be loaded leaves that picture empty (logged once
// by the texture cache); the item is made anyway, so a missing file never
// takes a button or its scene down.

#include <string>

#include "engine/MenuItem.h"
#include "kit/VyrCallbacks.h"
#include "kit/VyrNode.h"

namespace tavolin {

class VyrButtonImage : public VyrNode<engine::MenuItemImage> {
public:
    /// Activation calls (target->*callback)(item). `target` must outlive the item.
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected, engine::Ref* target,
                                    engine::MenuFn callback);
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected, T* target,
                                    void (U::*callback)(engine::Ref*)) {
        return imageAdd(normal, selected, static_cast<engine::Ref*>(static_cast<U*>(target)), engine::menuFn(callback));
    }
    /// Without a callback.
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected);
    /// With a disabled picture, without a callback.
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected,
                                    const std::string& disabled);
    /// The full form.
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected, const std::string& disabled,
                                    engine::Ref* target, engine::MenuFn callback);
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    static VyrButtonImage* imageAdd(const std::string& normal, const std::string& selected, const std::string& disabled,
                                    T* target, void (U::*callback)(engine::Ref*)) {
        return imageAdd(normal, selected, disabled, static_cast<engine::Ref*>(static_cast<U*>(target)),
                        engine::menuFn(callback));
    }

    /// Tint, each channel 0..255 as a float, truncated; passed to the pictures.
    void applyColor(float r, float g, float b);

    /// Touches reach the item only while it is enabled.
    void applyEnabled(bool enabled) { setEnabled(enabled); }
    [[nodiscard]] bool fetchEnable() const { return isEnabled(); }

    /// Replaces the normal picture by a new sprite of the file; a missing
    /// file leaves the current picture.
    void changeNormalImage(const std::string& file);
    /// Replaces the selected picture the same way.
    void changeSelectedImage(const std::string& file);

    [[nodiscard]] std::string typeName() const override { return "VyrButtonImage"; }

private:
    static VyrButtonImage* make(const std::string& normal, const std::string& selected, const std::string& disabled,
                                engine::Ref* target, engine::MenuFn callback);
};

}  // namespace tavolin
