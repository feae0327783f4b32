#pragma once
// A texture that nodes can be drawn into at any time (a canvas the finger
// paints on), shown by a child sprite where the render texture node is.
//
// Between begin() and end(), drawNode(n) draws n with its own transform from
// the texture's origin (bottom-left, points = pixels, y up): the parents'
// transforms do not apply. Drawing accumulates until clear(). begin() may be
// called outside a frame (in a touch handler): it redirects the Director's
// renderer into the texture until end().

#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/PictureSave.h"
#include "engine/Texture2D.h"

namespace engine {

class Renderer;
class Sprite;

class RenderTexture : public Node {
public:
    /// Largest side in pixels; bigger requests fail.
    static constexpr int kMaxSide = 8192;

    /// A transparent canvas of the given size in points (= pixels). nullptr
    /// when a side is not positive or too large.
    [[nodiscard]] static RenderTexture* create(int widthPoints, int heightPoints,
                                               PixelFormat format = PixelFormat::RGBA8888);
    ~RenderTexture() override;

    /// Redirects the Director's renderer into the texture. A second begin()
    /// before end() is ignored (and logged).
    void begin();
    /// clear() then begin().
    void beginWithClear(float r, float g, float b, float a);
    /// Back to the previous target. Without begin() it does nothing.
    void end();
    [[nodiscard]] bool isDrawing() const { return m_renderer != nullptr; }

    /// Draws `node` and its subtree into the texture with the node's own
    /// transform (see targetTransform()). Only between begin() and end();
    /// otherwise ignored.
    void drawNode(Node* node);
    /// Maps the texture's point space (origin bottom-left, y up) to its
    /// pixels (origin top-left): what drawNode() hands to Node::visit().
    [[nodiscard]] AffineTransform targetTransform() const;

    /// Fills the whole texture with a colour, straight alpha, each 0..1
    /// (clamped). Works at any time.
    void clear(float r, float g, float b, float a);

    /// The sprite showing the texture, upright, centred on this node's
    /// content rectangle (a child of this node).
    [[nodiscard]] Sprite* getSprite() const { return m_sprite; }
    [[nodiscard]] Texture2D* getTexture() const { return m_texture; }

    /// Saves the pixels as PNG with alpha, atomically. A plain name goes into
    /// the writable directory, an absolute path is used as it is. False and
    /// a log line on failure.
    [[nodiscard]] bool saveToFile(const std::string& nameOrPath) const;
    /// The same without stalling the frame: the pixels are copied now and
    /// written off the engine thread (see PictureSave). nullptr, logged,
    /// without a name. The copy goes into `buffer` when it is big enough
    /// (one a save gave back: no fresh memory to touch). `dueSeconds`: when
    /// the caller will ask for the outcome (PictureSave::start).
    [[nodiscard]] std::shared_ptr<PictureSave> saveToFileSoon(const std::string& nameOrPath,
                                                              std::vector<std::uint32_t> buffer = {},
                                                              double dueSeconds = 0) const;
    /// Where saveToFile(nameOrPath) writes.
    [[nodiscard]] static std::string savePathFor(const std::string& nameOrPath);
    /// A copy of the pixels as an image.
    [[nodiscard]] Image newImage() const;
    /// Straight-alpha colour at (x, y) in texture pixels from the top-left;
    /// transparent outside.
    [[nodiscard]] Color4B readPixel(int x, int y) const;

    [[nodiscard]] std::string typeName() const override { return "RenderTexture"; }

private:
    RenderTexture() = default;
    [[nodiscard]] bool init(int width, int height, PixelFormat format);

    Texture2D* m_texture = nullptr;  // retained
    Sprite* m_sprite = nullptr;      // our child
    Renderer* m_renderer = nullptr;  // the renderer we pushed onto, while drawing
};

}  // namespace engine
