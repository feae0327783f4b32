#pragma once
// The one drawing interface. The software compositor draws into CPU pixel
// buffers; the null renderer draws nothing (logic-only tests). Geometry
// arrives already transformed: `toTarget` maps a node's space (points, y up)
// to the current target's pixels (y down).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Node;
class Texture2D;

/// A vertex of a textured triangle: position in target pixels, texture
/// coordinates in texture pixels.
struct TexturedVertex {
    Vec2 position;
    Vec2 uv;
};

/// Quad of a texture region drawn into the node's content rectangle.
struct QuadCommand {
    const Texture2D* texture = nullptr;
    /// Region of the texture, in texture pixels, origin top-left.
    Rect source;
    /// Size of the destination rectangle in node points, from (0, 0).
    Size size;
    AffineTransform toTarget;
    bool flipX = false;
    bool flipY = false;
    Color3B color = Color3B::white();
    std::uint8_t opacity = 255;
    BlendFunc blend = BlendFunc::normal();
};

class Renderer {
public:
    virtual ~Renderer() = default;

    /// Starts a frame of the given pixel size, cleared to opaque black.
    virtual void beginFrame(int widthPx, int heightPx) = 0;
    virtual void endFrame() = 0;

    virtual void drawQuad(const QuadCommand& quad) = 0;
    /// Triangles (vertex count a multiple of 3) of one texture.
    virtual void drawTriangles(const Texture2D& texture, std::span<const TexturedVertex> vertices, Color3B color,
                               std::uint8_t opacity, BlendFunc blend) = 0;
    /// A solid rectangle from (0, 0) of `size` points in node space.
    virtual void fillRect(Size size, const AffineTransform& toTarget, Color4B color) = 0;
    /// A one-pixel outline of a node-space rectangle (debug overlays).
    virtual void strokeRect(const Rect& rect, const AffineTransform& toTarget, Color4B color) = 0;

    /// Redirects drawing into a texture (render textures) until popTarget().
    virtual void pushTarget(Texture2D& target) = 0;
    /// The stack keeps the texture, so a temporary one would dangle.
    void pushTarget(Texture2D&&) = delete;
    virtual void popTarget() = 0;
    /// pushTarget() onto a texture whose pixels start opaque black all over,
    /// as the frame's do (a scene grabbed whole for a transition). A
    /// compositor may put the black off until it knows what the first draw
    /// leaves uncovered; here it is written at once.
    virtual void pushBlackTarget(Texture2D& target);
    /// Pixel size of the current target (frame or texture).
    [[nodiscard]] virtual Size targetSize() const = 0;
    /// Whether the current target is still opaque black all over with
    /// nothing drawn into it yet (a frame just begun, a black target just
    /// pushed): what is drawn now comes out as it would in a black target of
    /// its own. False unless the renderer knows.
    [[nodiscard]] virtual bool untouchedBlack() const { return false; }

    /// The drawing surface was lost: drop cached state.
    virtual void invalidate() {}
    /// Blending on, clear colour opaque black.
    virtual void restoreDefaults() {}
};

/// Draws nothing; keeps the target stack consistent.
class NullRenderer : public Renderer {
public:
    void beginFrame(int widthPx, int heightPx) override { m_frame = Size(float(widthPx), float(heightPx)); }
    void endFrame() override {}
    void drawQuad(const QuadCommand&) override {}
    void drawTriangles(const Texture2D&, std::span<const TexturedVertex>, Color3B, std::uint8_t, BlendFunc) override {}
    void fillRect(Size, const AffineTransform&, Color4B) override {}
    void strokeRect(const Rect&, const AffineTransform&, Color4B) override {}
    void pushTarget(Texture2D& target) override;
    /// Writes no pixels, black ones neither.
    void pushBlackTarget(Texture2D& target) override { pushTarget(target); }
    void popTarget() override;
    [[nodiscard]] Size targetSize() const override;

private:
    Size m_frame;
    std::vector<const Texture2D*> m_targets;
};

/// Draws nothing either, but starts decoding every picture the drawing reads
/// on the worker threads (Texture2D::decodeSoon). Walked over a tree before
/// it is really drawn, where pictures are not decoded ahead (the headless
/// runner), it lets the workers decode them side by side while the real
/// drawing takes the first ones, instead of the drawing decoding each in
/// turn on the engine thread. The pixels are the same either way.
class DecodeAheadRenderer : public NullRenderer {
public:
    void drawQuad(const QuadCommand& quad) override;
    void drawTriangles(const Texture2D& texture, std::span<const TexturedVertex>, Color3B, std::uint8_t,
                       BlendFunc) override;

    /// Walks `node` as `renderer` is about to draw it at `transform`, into a
    /// target of `targetSize` pixels, when pictures are not decoded ahead and
    /// the renderer really draws; otherwise does nothing.
    static void prepare(Node& node, const Renderer& renderer, const AffineTransform& transform, Size targetSize);
};

}  // namespace engine
