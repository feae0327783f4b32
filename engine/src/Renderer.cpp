/*
 * Keeps a stack of borrowed render targets; the innermost one sets the reported size, and the
 * frame size applies when none is pushed.
 */
#include "engine/Renderer.h"

#include "engine/Texture2D.h"

namespace engine {

void NullRenderer::pushTarget(Texture2D& target) { m_targets.push_back(&target); }

void NullRenderer::popTarget() {
    if (!m_targets.empty()) m_targets.pop_back();
}

Size NullRenderer::targetSize() const {
    if (!m_targets.empty()) return {float(m_targets.back()->pixelsWide()), float(m_targets.back()->pixelsHigh())};
    return m_frame;
}

}  // namespace engine
