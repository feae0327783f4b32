#pragma once
// A node that shows a region of a texture in its content rectangle, with its
// own tint (Node colour), opacity, flips and blend function. Its content size
// is the region's size in points (pixels at content scale 1).

#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    /// An empty sprite (no texture, draws nothing).
    [[nodiscard]] static Sprite* create();
    /// The whole picture of a file, through the texture cache. nullptr when
    /// it cannot be loaded (the cache has logged it once).
    [[nodiscard]] static Sprite* create(const std::string& file);
    /// The whole texture; nullptr when `texture` is nullptr.
    [[nodiscard]] static Sprite* createWithTexture(Texture2D* texture);
    /// A region (texture pixels, origin top-left); nullptr when `texture` is nullptr.
    [[nodiscard]] static Sprite* createWithTexture(Texture2D* texture, const Rect& rectPx);
    /// nullptr when `frame` is nullptr.
    [[nodiscard]] static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// A frame from the sprite-frame cache; nullptr when there is none of that name.
    [[nodiscard]] static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    /// Shows the whole of `texture` (retained); the content size follows it.
    /// nullptr leaves the sprite empty.
    void setTexture(Texture2D* texture);
    [[nodiscard]] Texture2D* getTexture() const { return m_texture; }
    /// The region shown, in texture pixels (origin top-left); the content
    /// size becomes its size.
    void setTextureRect(const Rect& rectPx);
    [[nodiscard]] const Rect& getTextureRect() const { return m_rect; }

    /// Shows a frame's texture and region. nullptr is ignored.
    void setDisplayFrame(SpriteFrame* frame);
    /// True when the sprite shows exactly that frame's texture and region.
    [[nodiscard]] bool isFrameDisplayed(const SpriteFrame* frame) const;
    /// A new frame (autoreleased) of what is shown now; nullptr when empty.
    [[nodiscard]] SpriteFrame* displayFrame() const;

    /// Mirrors the picture inside the content rectangle; the transform,
    /// bounding box and children are not affected.
    void setFlipX(bool flip) { m_flipX = flip; }
    void setFlipY(bool flip) { m_flipY = flip; }
    [[nodiscard]] bool isFlipX() const { return m_flipX; }
    [[nodiscard]] bool isFlipY() const { return m_flipY; }

    /// Default: premultiplied normal blending (One, OneMinusSrcAlpha).
    void setBlendFunc(BlendFunc blend) { m_blend = blend; }
    [[nodiscard]] BlendFunc getBlendFunc() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    [[nodiscard]] std::string typeName() const override { return "Sprite"; }

protected:
    [[nodiscard]] bool initWithTexture(Texture2D* texture, const Rect& rectPx);

    Texture2D* m_texture = nullptr;  // retained
    Rect m_rect;
    bool m_flipX = false;
    bool m_flipY = false;
    BlendFunc m_blend = BlendFunc::normal();
};

}  // namespace engine
