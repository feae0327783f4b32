#pragma once
// A layer the player drags with one finger along one axis inside a viewport
// rectangle of its parent. While the finger is down the layer follows it
// without limits; after release it drifts on with the last drag speed, slowed
// by a friction factor per frame, and once it has left its allowed range it
// springs back by a quarter of the remaining gap per frame. Children are
// stacked top-down with addChildWithSize, which grows the layer to fit them.
//
// Every speed here is in points per frame, not per second: the per-frame
// update ignores the frame time, so the feel is tied to the 60 fps loop.
//
// The layer also publishes touch information for the accessory panel
// through the globals below, which the kit owns: SlideposX / SlideposY
// (where the latest touch it saw was) and TAG_IS_TOUCH_ENABLED (2 after a
// vertical drag step until the layer's next frame, else 1).

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

namespace tavolin {

// --- published touch information --------------------------------------------------

/// 2 from a vertical drag step of a sliding layer until its next frame, else 1.
extern int TAG_IS_TOUCH_ENABLED;
/// Location (GL points) of the latest touch a sliding layer saw.
extern float SlideposX;
extern float SlideposY;
/// Puts the three back to their start values (a fresh process, for tests).
void resetSlidingLayerGlobals();

// --- types ---------------------------------------------------------------------

/// The axis the layer moves along.
enum SlideDirection {
    SlideDirectionVertical = 0,    ///< y moves
    SlideDirectionHorizontal = 1,  ///< x moves
};

/// The spring that pulls a released layer back into its range, if any.
/// The values are those the layer has always stored (tests and logs read them).
enum class BounceState : int {
    None = 0,         ///< idle, dragged or drifting
    Down = 1,         ///< vertical: the layer is too high and comes down
    Up = -1,          ///< vertical: the layer's top is below the viewport's and goes up
    ToLeftEdge = 2,   ///< horizontal: the left edge goes back to the viewport's left
    ToRightEdge = 3,  ///< horizontal: the right edge goes back to its limit
};

/// How addChildWithSize places a child across the layer.
enum Alignment {
    AlignmentCenter = 0,  ///< anchor (0.5, 0.5), x = content width / 2
    AlignmentLeft = 1,    ///< anchor (0, 0.5), x = horizontalPadding
    AlignmentRight = 2,   ///< anchor (1, 0.5), x = content width - horizontalPadding
    AlignmentTop = 3,     ///< anchor (0.5, 1), x = content width / 2
    AlignmentBottom = 4,  ///< anchor (0.5, 0), x = content width / 2
};

class SlidingLayer : public engine::LayerColor {
public:
    // --- constants -------------------------------------------------------------
    /// Drift slow-down: the speed is multiplied by this every frame.
    static constexpr float kFriction = 0.96f;
    /// Share of the remaining gap a spring closes per frame.
    static constexpr float kSpringStep = 0.25f;
    /// Speeds below this (points per frame) count as standing still.
    static constexpr float kStopSpeed = 0.1f;
    /// Release speed = this x the last dragging frame's displacement.
    static constexpr float kReleaseShare = 0.5f;
    /// Padding above the first / below the last child, as a share of the viewport height.
    static constexpr float kVerticalPaddingShare = 0.025f;
    /// Side padding of left / right aligned children, as a share of the viewport width.
    static constexpr float kHorizontalPaddingShare = 0.04f;

    /// A layer of `contentSize` points moving along `direction` inside
    /// `viewRect` (parent space), filled with `color` (the game passes a fully
    /// transparent one). Autoreleased; nullptr when the set-up fails.
    [[nodiscard]] static SlidingLayer* create(SlideDirection direction, engine::Size contentSize, engine::Rect viewRect,
                                              engine::Color4B color);

    SlidingLayer() = default;
    ~SlidingLayer() override = default;

    /// Set-up: colour, fields, paddings, start position; starts the per-frame
    /// update and enables touches. False when the colour layer cannot be set up.
    [[nodiscard]] virtual bool initSlidingLayer(SlideDirection direction, engine::Size contentSize,
                                                engine::Rect viewRect, engine::Color4B color);

    /// Appends `child` below the children added before; only `size.height`
    /// is used, as the height reserved for it. Grows the layer when needed and
    /// puts its top back on the viewport's top. The child gets the tag
    /// childCount (0, 1, 2 ...).
    void addChildWithSize(engine::Node* child, engine::Size size, Alignment alignment);

    /// `value`, or 0 when it is a non-zero speed below kStopSpeed (which also
    /// ends any spring state).
    float round(float value);

    /// Drift, friction and spring-back; runs every frame.
    void update(float dt) override;

    /// Records the location for the accessory panel; claims touches inside viewRect.
    bool touchBegan(engine::Touch* touch) override;
    /// Follows the finger along the axis, relative to the previous event.
    void touchMoved(engine::Touch* touch) override;
    /// Lets go: the drift or the spring takes over from the next frame.
    void touchEnded(engine::Touch* touch) override;
    /// A touch the system takes away ends the drag like a lift, so the layer
    /// still springs back into range.
    void touchCancelled(engine::Touch* touch) override;
    /// Priority 0, not swallowing: every other handler still sees the touch.
    void registerWithTouchDispatcher() override;
    /// Forgets a finger that was down when the layer stopped taking touches
    /// (it left the scene, or its touches were switched off).
    void unregisterWithTouchDispatcher() override;

    [[nodiscard]] std::string typeName() const override { return "SlidingLayer"; }

    // --- state (the panel code and tests read these) ------------------------------
    SlideDirection direction = SlideDirectionVertical;
    /// Allowed range and touch area, in the parent's space (points).
    engine::Rect viewRect;
    BounceState bounceState = BounceState::None;
    /// From the first move of a claimed touch until it ends.
    bool dragging = false;
    /// Touch location (GL points) of the previous claimed begin or move.
    engine::Vec2 lastTouch;
    /// The layer's axis coordinate at the previous dragging frame.
    float lastPosition = 0.f;
    /// Displacement per frame on the axis (points per frame).
    float velocity = 0.f;
    /// Children added with addChildWithSize (tags 0 .. childCount - 1).
    int childCount = 0;
    /// viewRect height x kVerticalPaddingShare.
    float verticalPadding = 0.f;
    /// viewRect width x kHorizontalPaddingShare.
    float horizontalPadding = 0.f;

private:
    // The one finger that drags the layer. A second finger is not claimed:
    // its moves, measured from the first finger's last point, would throw
    // the layer back and forth.
    engine::RefPtr<engine::Touch> m_trackedTouch;

    /// Vertical or horizontal spring state for a layer that is not dragged.
    void chooseSpringState(engine::Vec2 pos, engine::Size size, float lowY, float highX);
    /// Publishes a touch location for the accessory panel (SlideposX / SlideposY).
    static void publishTouch(engine::Vec2 location);
    /// Drops the drag and publishes the lift location.
    void endDrag(engine::Touch* touch);
};

}  // namespace tavolin
