/*
 * Holds the plain fill-then-push form of a black target, a renderer that only tracks its target
 * stack, and one that walks a node tree ahead of the real drawing to get its textures decoding.
 */
#include "engine/Renderer.h"

#include "engine/Node.h"
#include "engine/Texture2D.h"

namespace engine {

void Renderer::pushBlackTarget(Texture2D& target) {
    // Opaque black is written at once, before the push, so every later draw lands on it.
    target.fill(0xff000000u);
    pushTarget(target);
}

void NullRenderer::pushTarget(Texture2D& target) { m_targets.push_back(&target); }

void NullRenderer::popTarget() {
    if (!m_targets.empty()) m_targets.pop_back();
}

// The innermost pushed target counts; with none pushed, the frame does.
Size NullRenderer::targetSize() const {
    if (!m_targets.empty()) return {float(m_targets.back()->pixelsWide()), float(m_targets.back()->pixelsHigh())};
    return m_frame;
}

void DecodeAheadRenderer::drawQuad(const QuadCommand& quad) {
    if (quad.texture) quad.texture->decodeSoon();
}

void DecodeAheadRenderer::drawTriangles(const Texture2D& texture, std::span<const TexturedVertex>, Color3B,
                                        std::uint8_t, BlendFunc) {
    texture.decodeSoon();
}

void DecodeAheadRenderer::prepare(Node& node, const Renderer& renderer, const AffineTransform& transform,
                                  Size targetSize) {
    // Pictures decoded ahead are on their way already, and a renderer that
    // draws nothing reads no pixels.
    if (Texture2D::decodeAhead() || dynamic_cast<const NullRenderer*>(&renderer)) return;
    DecodeAheadRenderer ahead;
    // The walk gets the real target's size and transform, to visit the node as the drawing will.
    ahead.beginFrame(int(targetSize.width), int(targetSize.height));
    node.visit(ahead, transform);
}

}  // namespace engine
