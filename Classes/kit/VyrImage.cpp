#include "kit/VyrImage.h"

#include "engine/Log.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace tavolin {

namespace {

VyrImage* newImage() { return engine::autoreleased(new VyrImage()); }

}  // namespace

VyrImage* VyrImage::imageAdd(engine::Node* parent, const std::string& file, float x, float y) {
    VyrImage* image = imageAdd(file);
    image->setPosition(x, y);
    if (parent) parent->addChild(image);
    return image;
}

VyrImage* VyrImage::imageAdd(engine::Node* parent, const std::string& file) { return imageAdd(parent, file, 0.f, 0.f); }

VyrImage* VyrImage::imageAdd(const std::string& file) {
    VyrImage* image = newImage();
    // The cache logs a missing picture once; the sprite then stays empty.
    if (engine::Texture2D* texture = engine::TextureCache::instance().addImage(file)) image->setTexture(texture);
    return image;
}

VyrImage* VyrImage::imageAddWithSpriteFrame(engine::SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return nullptr;
    VyrImage* image = newImage();
    image->setDisplayFrame(frame);
    return image;
}

VyrImage* VyrImage::imageAddWithSpriteFrameName(const std::string& name) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance().spriteFrameByName(name);
    if (!frame) {
        // The name is data, never a format: it goes in as an argument, and a
        // name longer than the line keeps its full text.
        engine::logAssert("Invalid spriteFrameName: " + name, kAssertSource, "imageAddWithSpriteFrameName",
                          kAssertLine);
        return nullptr;
    }
    return imageAddWithSpriteFrame(frame);
}

void VyrImage::imageChange(const std::string& file) {
    if (engine::Texture2D* texture = engine::TextureCache::instance().addImage(file)) setTexture(texture);
}

void VyrImage::applyColor(int r, int g, int b) {
    setColor({vyr_detail::channelByte(r), vyr_detail::channelByte(g), vyr_detail::channelByte(b)});
}

}  // namespace tavolin
