#include "engine/Renderer.h"

#if __has_include("engine/Texture2D.h") && !defined(ENGINE_CORE_ONLY)
#include "engine/Texture2D.h"
#define ENGINE_HAS_TEXTURE 1
#endif

namespace engine {

void NullRenderer::pushTarget(Texture2D& target) { m_targets.push_back(&target); }

void NullRenderer::popTarget() {
    if (!m_targets.empty()) m_targets.pop_back();
}

Size NullRenderer::targetSize() const {
#ifdef ENGINE_HAS_TEXTURE
    if (!m_targets.empty()) return {float(m_targets.back()->pixelsWide()), float(m_targets.back()->pixelsHigh())};
#endif
    return m_frame;
}

}  // namespace engine
