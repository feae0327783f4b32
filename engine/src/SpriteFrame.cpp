/*
 * Ties a retained texture to a pixel rectangle, an offset and an original size. The shorter
 * factories fill in defaults and end in the four-argument create, where the reference is taken
 * that the destructor gives back.
 */
#include "engine/SpriteFrame.h"

#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectPx) {
    // A frame given only a rectangle has zero offset and its own size as original size.
    return create(texture, rectPx, Vec2(), rectPx.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectPx, Vec2 offsetPx, Size originalSizePx) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    texture->retain();
    f->m_texture = texture;
    f->m_rect = rectPx;
    f->m_offset = offsetPx;
    f->m_originalSize = originalSizePx;
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::create(const std::string& fileName) {
    Texture2D* t = TextureCache::instance().addImage(fileName);
    if (!t) return nullptr;
    return create(t, Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())));
}

SpriteFrame::~SpriteFrame() {
    if (m_texture) m_texture->release();
}

}  // namespace engine
