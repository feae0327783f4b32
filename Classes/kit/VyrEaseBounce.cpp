#include "kit/VyrEaseBounce.h"

namespace {

class PlainBounce : public engine::EaseBounce {
public:
    static PlainBounce* create(engine::ActionInterval* action) {
        auto* ease = new PlainBounce();
        if (!ease->initWithAction(action)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }
    [[nodiscard]] float ease(float t) const override { return t; }
    [[nodiscard]] PlainBounce* clone() const override {
        return create(static_cast<engine::ActionInterval*>(m_inner->clone()));
    }
};

}  // namespace

engine::EaseBounce* VyrEaseBounce::applyEaseBounce(engine::ActionInterval* action) {
    return PlainBounce::create(action);
}
