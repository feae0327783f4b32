/*
 * Draws nodes into a texture of its own and shows that texture through a child sprite. begin()
 * puts the texture on the director's renderer as target and end() takes it off; m_renderer is set
 * for just that span, and drawNode() refuses to work outside it. Clearing, saving and reading go
 * straight to the texture's pixels, so they need no begin().
 */
#include "engine/RenderTexture.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

// --- internal functions ----------------------------------------------------------------

namespace {
std::uint8_t unitToByte(float v) {
    if (!(v > 0.f)) return 0;  // also NaN
    if (v >= 1.f) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. The tests above keep the cast
    // within a byte.
    return static_cast<std::uint8_t>(v * 255.f + 0.5f);
}
}  // namespace

// --- public functions --------------------------------------------------------------------

RenderTexture* RenderTexture::create(int widthPoints, int heightPoints, PixelFormat format) {
    auto* rt = new RenderTexture();
    return autoreleasedIfInit(rt, rt->init(widthPoints, heightPoints, format));
}

bool RenderTexture::init(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        log("RenderTexture: cannot make a %dx%d canvas", width, height);
        return false;
    }
    m_texture = Texture2D::createEmpty(width, height, format);
    if (!m_texture) return false;
    // This reference is the one the destructor gives back, also when the sprite below cannot be
    // made.
    m_texture->retain();
    m_sprite = Sprite::createWithTexture(m_texture);
    if (!m_sprite) return false;
    // Texture rows are stored top first and the sprite draws them that way,
    // so it is upright without a flip.
    setContentSize(Size(float(width), float(height)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_sprite->setPosition(float(width) * 0.5f, float(height) * 0.5f);
    addChild(m_sprite);
    return true;
}

RenderTexture::~RenderTexture() {
    // A target still pushed is popped before the texture is released, so the renderer is not left
    // holding a pointer to it.
    end();
    if (m_texture) m_texture->release();
}

void RenderTexture::begin() {
    // A second push would need a second pop, but end() pops once and then forgets the renderer.
    if (m_renderer) {
        logOnce("RenderTexture:begin", "RenderTexture: begin() twice without end(); ignored");
        return;
    }
    Renderer& r = Director::instance().renderer();
    r.pushTarget(*m_texture);
    m_renderer = &r;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The clear happens even when begin() then ignores a repeated call.
    clear(r, g, b, a);
    begin();
}

void RenderTexture::end() {
    if (!m_renderer) return;
    m_renderer->popTarget();
    m_renderer = nullptr;
}

void RenderTexture::drawNode(Node* node) {
    if (!node) return;
    if (!m_renderer) {
        logOnce("RenderTexture:draw", "RenderTexture: drawNode() outside begin()/end(); ignored");
        return;
    }
    // A first walk only asks for pictures to be decoded, the second draws. Both take the same
    // transform, so they meet the same quads.
    DecodeAheadRenderer::prepare(*node, *m_renderer, targetTransform(), m_texture->getContentSize());
    node->visit(*m_renderer, targetTransform());
}

AffineTransform RenderTexture::targetTransform() const {
    // Nodes count y upwards, texture rows downwards: on a canvas 100 pixels high, y = 30 lands at
    // 100 - 30 = 70.
    return {1.f, 0.f, 0.f, -1.f, 0.f, float(m_texture->pixelsHigh())};
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Without an alpha channel the canvas is cleared opaque, whatever `a` says.
    const std::uint8_t alpha = m_texture->hasAlpha() ? unitToByte(a) : 255;
    const std::uint32_t p = packPremultiplied({unitToByte(r), unitToByte(g), unitToByte(b), alpha});
    // The texture knows what was drawn since it was last cleared: clearing a
    // canvas after a stroke writes only the stroke's part again.
    m_texture->fill(p);
}

// A relative name is appended to the writable path with no separator put between. Callers turn
// away empty names first, which would give the bare directory.
std::string RenderTexture::savePathFor(const std::string& nameOrPath) {
    if (!nameOrPath.empty() && nameOrPath.front() == '/') return nameOrPath;
    return FileSystem::writablePath() + nameOrPath;
}

bool RenderTexture::saveToFile(const std::string& nameOrPath) const {
    if (nameOrPath.empty()) {
        log("RenderTexture: saveToFile needs a file name");
        return false;
    }
    return Image::savePng(savePathFor(nameOrPath), m_texture->data(), m_texture->pixelsWide(), m_texture->pixelsHigh());
}

std::shared_ptr<PictureSave> RenderTexture::saveToFileSoon(const std::string& nameOrPath,
                                                           std::vector<std::uint32_t> buffer, double dueSeconds) const {
    if (nameOrPath.empty()) {
        log("RenderTexture: saveToFileSoon needs a file name");
        return nullptr;
    }
    const std::uint32_t* first = m_texture->data();
    const std::size_t count = std::size_t(m_texture->pixelsWide()) * std::size_t(m_texture->pixelsHigh());
    // The pixels are copied before the save starts, so later strokes do not reach the file. A
    // buffer moved in with enough room is reused without a new allocation.
    buffer.assign(first, first + count);
    return PictureSave::start(savePathFor(nameOrPath), std::move(buffer), m_texture->pixelsWide(),
                              m_texture->pixelsHigh(), dueSeconds);
}

Image RenderTexture::newImage() const {
    return Image(m_texture->pixelsWide(), m_texture->pixelsHigh(),
                 std::vector<std::uint32_t>(m_texture->data(),
                                            m_texture->data() + static_cast<std::size_t>(m_texture->pixelsWide()) *
                                                                    m_texture->pixelsHigh()));
}

// Premultiplied storage rounds colours at low alpha, so a translucent pixel may not read back
// exactly as it was given.
Color4B RenderTexture::readPixel(int x, int y) const { return unpackPremultiplied(m_texture->pixel(x, y)); }

}  // namespace engine
