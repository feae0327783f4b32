/*
 * Shows one rectangle of a texture as a drawable node. The factories reach setTexture or
 * setDisplayFrame, and both end in setTextureRect, which keeps the source rectangle and the
 * content size in step. draw then copies that state into a quad for the renderer. The sprite holds
 * one reference on its texture, moved at each swap and given back in the destructor.
 */
#include "engine/Sprite.h"

#include "engine/Renderer.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace engine {

// --- internal functions -----------------------------------------------------------

namespace {
Rect wholeTexture(const Texture2D* t) {
    // Without a texture the rectangle is empty, so setTexture(nullptr) also shrinks the content
    // size to zero.
    return t ? Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())) : Rect();
}
}  // namespace

// --- public functions ---------------------------------------------------------------

Sprite* Sprite::create() { return autoreleased(new Sprite()); }

Sprite* Sprite::create(const std::string& file) {
    Texture2D* t = TextureCache::instance().addImage(file);  // logs a missing picture once
    return t ? createWithTexture(t) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) { return createWithTexture(texture, wholeTexture(texture)); }

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectPx) {
    if (!texture) return nullptr;
    auto* s = new Sprite();
    return autoreleasedIfInit(s, s->initWithTexture(texture, rectPx));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return nullptr;
    auto* s = autoreleased(new Sprite());
    s->setDisplayFrame(frame);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::instance().spriteFrameByName(name));
}

Sprite::Sprite() { m_anchor = Vec2(0.5f, 0.5f); }

Sprite::~Sprite() {
    if (m_texture) m_texture->release();
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rectPx) {
    if (!texture) return false;
    setTexture(texture);
    // Must follow setTexture, which has just set the rectangle to the whole texture.
    setTextureRect(rectPx);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture != m_texture) {
        // The new texture is retained before the old one is released, so nothing that release sets
        // off can free it.
        if (texture) texture->retain();
        if (m_texture) m_texture->release();
        m_texture = texture;
    }
    // Runs for an unchanged texture too, so calling this drops any part picked earlier with
    // setTextureRect.
    setTextureRect(wholeTexture(texture));
}

void Sprite::setTextureRect(const Rect& rectPx) {
    m_rect = rectPx;
    setContentSize(rectPx.size);
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return;
    // Frames cut from one sheet share a texture; switching between them changes only the
    // rectangle.
    if (frame->getTexture() != m_texture) {
        frame->getTexture()->retain();
        if (m_texture) m_texture->release();
        m_texture = frame->getTexture();
    }
    setTextureRect(frame->getRect());
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    // Compares texture and rectangle, not frame objects, so two frames over the same area both
    // count as displayed.
    return frame && m_texture && frame->getTexture() == m_texture && frame->getRect() == m_rect;
}

// Builds a new frame on each call, with no offset and the rectangle's size as its original size.
SpriteFrame* Sprite::displayFrame() const { return m_texture ? SpriteFrame::create(m_texture, m_rect) : nullptr; }

void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!m_texture || m_opacity == 0) return;
    QuadCommand q;
    q.texture = m_texture;
    q.source = m_rect;
    q.size = m_contentSize;
    q.toTarget = transform;
    q.flipX = m_flipX;
    q.flipY = m_flipY;
    q.color = m_color;
    q.opacity = m_opacity;
    q.blend = m_blend;
    renderer.drawQuad(q);
}

}  // namespace engine
