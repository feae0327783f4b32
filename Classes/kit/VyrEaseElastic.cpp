#include "kit/VyrEaseElastic.h"

namespace {

class PlainElastic : public engine::EaseElastic {
public:
    static PlainElastic* create(engine::ActionInterval* action, float period) {
        auto* ease = new PlainElastic();
        if (!ease->initWithAction(action, period)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }
    [[nodiscard]] float ease(float t) const override { return t; }
    [[nodiscard]] PlainElastic* clone() const override {
        return create(static_cast<engine::ActionInterval*>(m_inner->clone()), m_period);
    }
};

}  // namespace

engine::EaseElastic* VyrEaseElastic::applyEaseElastic(engine::ActionInterval* action) {
    return PlainElastic::create(action, engine::kElasticDefaultPeriod);
}

engine::EaseElastic* VyrEaseElastic::applyEaseElastic(engine::ActionInterval* action, float period) {
    return PlainElastic::create(action, period);
}
