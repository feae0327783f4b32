/*
 * Wraps an action in an elastic-typed easing that stores a period but returns progress as it came,
 * so 0.25 stays 0.25 whatever the period.
 */
#include "kit/VyrEaseElastic.h"

namespace tavolin {

namespace {

class PlainElastic : public engine::EaseElastic {
public:
    static PlainElastic* create(engine::ActionInterval* action, float period) {
        auto* ease = new PlainElastic();
        return engine::autoreleasedIfInit(ease, ease->initWithAction(action, period));
    }
    [[nodiscard]] float ease(float t) const override { return t; }
    // The period goes along with the cloned inner action; otherwise a copy would lose a caller's
    // custom value.
    [[nodiscard]] PlainElastic* clone() const override { return create(m_inner->clone(), m_period); }
};

}  // namespace

engine::EaseElastic* VyrEaseElastic::applyEaseElastic(engine::ActionInterval* action) {
    return PlainElastic::create(action, engine::kElasticDefaultPeriod);
}

engine::EaseElastic* VyrEaseElastic::applyEaseElastic(engine::ActionInterval* action, float period) {
    return PlainElastic::create(action, period);
}

}  // namespace tavolin
