#pragma once
// A region of a texture that a sprite shows: the texture (retained) and a
// rectangle in texture pixels (origin top-left).

#include <string>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Texture2D;

class SpriteFrame : public Ref {
public:
    /// nullptr when `texture` is nullptr. `rectPx` is in texture pixels.
    [[nodiscard]] static SpriteFrame* create(Texture2D* texture, const Rect& rectPx);
    /// A trimmed frame: `offsetPx` moves the trimmed region's centre from the
    /// centre of the untrimmed picture of `originalSizePx`.
    [[nodiscard]] static SpriteFrame* create(Texture2D* texture, const Rect& rectPx, Vec2 offsetPx,
                                             Size originalSizePx);
    /// The whole picture of a file, through the texture cache. nullptr when
    /// it cannot be loaded (the cache has logged it).
    [[nodiscard]] static SpriteFrame* create(const std::string& fileName);

    ~SpriteFrame() override;

    [[nodiscard]] Texture2D* getTexture() const { return m_texture; }
    /// Texture pixels, origin top-left.
    [[nodiscard]] const Rect& getRect() const { return m_rect; }
    /// Pixels; the untrimmed size (equal to the rect size when not trimmed).
    [[nodiscard]] Size getOriginalSize() const { return m_originalSize; }
    /// Pixels; zero when not trimmed.
    [[nodiscard]] Vec2 getOffset() const { return m_offset; }

private:
    SpriteFrame() = default;

    Texture2D* m_texture = nullptr;  // retained
    Rect m_rect;
    Vec2 m_offset;
    Size m_originalSize;
};

}  // namespace engine
