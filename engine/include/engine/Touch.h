#pragma once
// One finger. The host reports view pixels (origin top-left); the Director
// keeps the design-point location (origin bottom-left) next to it, and the
// previous and starting locations.

#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    [[nodiscard]] int getId() const { return m_id; }
    /// Design points (GL coordinates), y up.
    [[nodiscard]] Vec2 getLocation() const { return m_location; }
    [[nodiscard]] Vec2 getPreviousLocation() const { return m_previous; }
    [[nodiscard]] Vec2 getStartLocation() const { return m_start; }
    /// View pixels, y down, as the host reported them.
    [[nodiscard]] Vec2 getLocationInView() const { return m_viewLocation; }
    [[nodiscard]] Vec2 getPreviousLocationInView() const { return m_viewPrevious; }
    [[nodiscard]] Vec2 getDelta() const { return m_location - m_previous; }

    /// Used by the Director when a touch starts (first) or moves.
    void setTouchInfo(int id, Vec2 viewLocation, Vec2 designLocation, bool first);

private:
    int m_id = 0;
    Vec2 m_location, m_previous, m_start;
    Vec2 m_viewLocation, m_viewPrevious;
};

using TouchSet = std::vector<Touch*>;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// A handler that is offered single touches one at a time and claims them by
/// returning true from touchBegan. It then receives moves and the end of
/// those touches only.
class TargetedTouchDelegate {
public:
    virtual ~TargetedTouchDelegate() = default;
    virtual bool touchBegan(Touch* touch) = 0;
    virtual void touchMoved(Touch* touch) { (void)touch; }
    virtual void touchEnded(Touch* touch) { (void)touch; }
    virtual void touchCancelled(Touch* touch) { (void)touch; }
};

/// A handler that receives the touches no swallowing handler took, as sets.
class StandardTouchDelegate {
public:
    virtual ~StandardTouchDelegate() = default;
    virtual void touchesBegan(const TouchSet& touches) { (void)touches; }
    virtual void touchesMoved(const TouchSet& touches) { (void)touches; }
    virtual void touchesEnded(const TouchSet& touches) { (void)touches; }
    virtual void touchesCancelled(const TouchSet& touches) { (void)touches; }
};

/// A receiver of the Back key.
class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    virtual void keyBackClicked() {}
};

}  // namespace engine
