#pragma once
// A node that shows part of a sprite's picture according to a percentage:
// a bar that grows from a midpoint along chosen axes, or a radial wipe that
// sweeps clockwise from 12 o'clock around the midpoint.
//
// Geometry is computed in the unit square of the sprite's content rectangle
// (0..1 on both axes, y up) and scaled to points only for drawing, so the
// visible part can be checked without a renderer.

#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"

namespace engine {

class Sprite;

enum class ProgressTimerType {
    /// A wedge around the midpoint, sweeping clockwise from 12 o'clock.
    Radial,
    /// A rectangle growing from the midpoint along the change-rate axes.
    Bar,
};

class ProgressTimer : public Node {
public:
    /// Percentages are clamped to this range.
    static constexpr float kMinPercentage = 0.f;
    static constexpr float kMaxPercentage = 100.f;

    /// Shows `sprite` (retained; may be nullptr, then nothing is drawn). Starts
    /// radial, at 0 %, midpoint (0.5, 0.5), change rate (1, 1).
    [[nodiscard]] static ProgressTimer* create(Sprite* sprite);

    ProgressTimer();
    ~ProgressTimer() override;
    [[nodiscard]] bool initWithSprite(Sprite* sprite);

    /// The sprite whose picture, tint, opacity and flips are shown (retained);
    /// the content size follows it. Its own position and transform are not used.
    void setSprite(Sprite* sprite);
    [[nodiscard]] Sprite* getSprite() const;

    void setType(ProgressTimerType type) { m_type = type; }
    [[nodiscard]] ProgressTimerType getType() const { return m_type; }
    /// 0..100; values outside are clamped, NaN is ignored. Virtual, so the
    /// progress actions reach timers that react to it (picture states).
    virtual void setPercentage(float percent);
    [[nodiscard]] float getPercentage() const { return m_percentage; }
    /// Fraction of the content rectangle (0..1 each, y up) that the bar grows
    /// from or the wedge turns around. Clamped to 0..1.
    void setMidpoint(Vec2 midpoint);
    [[nodiscard]] Vec2 getMidpoint() const { return m_midpoint; }
    /// Bar only: how much each axis follows the percentage (0: always full,
    /// 1: grows with it). (1, 0) is a horizontal bar. Clamped to 0..1.
    void setBarChangeRate(Vec2 rate);
    [[nodiscard]] Vec2 getBarChangeRate() const { return m_barChangeRate; }
    /// Radial: sweeps counter-clockwise instead. Bar: grows from the mirrored
    /// midpoint, i.e. from the other side.
    void setReverseDirection(bool reverse) { m_reverse = reverse; }
    [[nodiscard]] bool isReverseDirection() const { return m_reverse; }

    /// Passed to the sprite as well.
    void setOpacity(std::uint8_t opacity) override;
    /// Passed to the sprite as well.
    void setColor(Color3B color) override;

    /// Bar: the visible rectangle in the unit square.
    [[nodiscard]] Rect visibleBarRect() const;
    /// Radial: the visible polygon in the unit square, the midpoint first,
    /// then the boundary in sweep order; empty at 0 %.
    [[nodiscard]] std::vector<Vec2> visibleRadialPolygon() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    [[nodiscard]] std::string typeName() const override { return "ProgressTimer"; }

private:
    Sprite* m_sprite = nullptr;  // retained
    ProgressTimerType m_type = ProgressTimerType::Radial;
    float m_percentage = 0.f;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_barChangeRate{1.f, 1.f};
    bool m_reverse = false;
};

/// Moves a progress timer's percentage from where it is when started to `percent`.
class ProgressTo : public ActionInterval {
public:
    /// `duration` in seconds, `percent` 0..100. Autoreleased.
    [[nodiscard]] static ProgressTo* create(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] ProgressTo* clone() const override;

protected:
    float m_to = 0.f;
    float m_from = 0.f;
};

/// Moves a progress timer's percentage from `from` to `to`.
class ProgressFromTo : public ActionInterval {
public:
    /// `duration` in seconds, percentages 0..100. Autoreleased.
    [[nodiscard]] static ProgressFromTo* create(float duration, float from, float to);
    void update(float t) override;
    [[nodiscard]] ProgressFromTo* clone() const override;
    /// From `to` back to `from`.
    [[nodiscard]] ProgressFromTo* reverse() const override;

protected:
    float m_from = 0.f;
    float m_to = 0.f;
};

}  // namespace engine
