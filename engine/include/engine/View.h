#pragma once
// The drawing surface as the engine sees it: a frame size in pixels and a
// design resolution in points, related by a resolution policy.

#include "engine/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    /// The whole design area fills the frame, stretched unevenly if needed.
    ExactFit,
};

class View {
public:
    void setFrameSize(float widthPx, float heightPx);
    [[nodiscard]] Size getFrameSize() const { return m_frame; }
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    [[nodiscard]] Size getDesignResolution() const { return m_design; }
    [[nodiscard]] ResolutionPolicy getPolicy() const { return m_policy; }
    /// Pixels per design point along each axis.
    [[nodiscard]] float scaleX() const;
    [[nodiscard]] float scaleY() const;
    /// View pixels (origin top-left) to design points (origin bottom-left).
    [[nodiscard]] Vec2 viewToDesign(Vec2 viewPx) const;
    /// Design points to view pixels.
    [[nodiscard]] Vec2 designToView(Vec2 design) const;
    /// Maps design points (y up) to frame pixels (y down): the root drawing transform.
    [[nodiscard]] AffineTransform designToFrameTransform() const;

private:
    Size m_frame{768.f, 1024.f};
    Size m_design{768.f, 1024.f};
    ResolutionPolicy m_policy = ResolutionPolicy::ExactFit;
};

}  // namespace engine
