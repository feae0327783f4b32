/*
 * Wraps an action in a bounce-typed easing whose curve is the identity, so its timing is
 * unchanged.
 */
#include "kit/VyrEaseBounce.h"

namespace tavolin {

namespace {

class PlainBounce : public engine::EaseBounce {
public:
    static PlainBounce* create(engine::ActionInterval* action) {
        auto* ease = new PlainBounce();
        return engine::autoreleasedIfInit(ease, ease->initWithAction(action));
    }
    [[nodiscard]] float ease(float t) const override { return t; }
    // Clones the inner action too, so the copy wraps its own action.
    [[nodiscard]] PlainBounce* clone() const override { return create(m_inner->clone()); }
};

}  // namespace

engine::EaseBounce* VyrEaseBounce::applyEaseBounce(engine::ActionInterval* action) {
    return PlainBounce::create(action);
}

}  // namespace tavolin
