/*
 * Builds an instant action that does nothing; clone and reverse each return a fresh one, so
 * sequences holding it can be copied or reversed.
 */
#include "kit/VyrAction.h"

namespace tavolin {

namespace {

class EmptyAction : public engine::ActionInstant {
public:
    static EmptyAction* make() { return engine::autoreleased(new EmptyAction()); }
    [[nodiscard]] EmptyAction* clone() const override { return make(); }
    [[nodiscard]] EmptyAction* reverse() const override { return make(); }
};

}  // namespace

engine::FiniteTimeAction* VyrAction::create() { return EmptyAction::make(); }

}  // namespace tavolin
