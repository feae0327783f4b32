/*
 * Every imageAdd form ends in make, which builds the item, connects the callback if there is one
 * and returns it autoreleased. The picture and colour setters work on a finished item and can be
 * called at any time later.
 */
#include "kit/VyrButtonImage.h"

#include "engine/Sprite.h"

namespace tavolin {

VyrButtonImage* VyrButtonImage::make(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, engine::Ref* target, engine::MenuFn callback) {
    auto* item = new VyrButtonImage();
    item->initWithFiles(normal, selected, disabled);
    // Both are needed: a target without a callback, or the reverse, leaves the item without an
    // activation call, as the forms that pass two nulls do.
    if (target && callback) item->setTarget(target, callback);
    // The reference from new is handed to the autorelease pool, so the caller must add the item to
    // a menu or retain it to keep it.
    item->autorelease();
    return item;
}

VyrButtonImage* VyrButtonImage::imageAdd(const std::string& normal, const std::string& selected, engine::Ref* target,
                                         engine::MenuFn callback) {
    return make(normal, selected, {}, target, callback);
}

VyrButtonImage* VyrButtonImage::imageAdd(const std::string& normal, const std::string& selected) {
    return make(normal, selected, {}, nullptr, nullptr);
}

VyrButtonImage* VyrButtonImage::imageAdd(const std::string& normal, const std::string& selected,
                                         const std::string& disabled) {
    return make(normal, selected, disabled, nullptr, nullptr);
}

VyrButtonImage* VyrButtonImage::imageAdd(const std::string& normal, const std::string& selected,
                                         const std::string& disabled, engine::Ref* target, engine::MenuFn callback) {
    return make(normal, selected, disabled, target, callback);
}

void VyrButtonImage::applyColor(float r, float g, float b) {
    setColor({vyr_detail::channelByte(r), vyr_detail::channelByte(g), vyr_detail::channelByte(b)});
}

void VyrButtonImage::changeNormalImage(const std::string& file) {
    // The new sprite is made before the old picture is touched, so the swap happens only once
    // there is something to show.
    if (engine::Sprite* sprite = engine::Sprite::create(file)) setNormalImage(sprite);
}

void VyrButtonImage::changeSelectedImage(const std::string& file) {
    if (engine::Sprite* sprite = engine::Sprite::create(file)) setSelectedImage(sprite);
}

}  // namespace tavolin
