#include "kit/VyrAction.h"

namespace {

class EmptyAction : public engine::ActionInstant {
public:
    static EmptyAction* make() {
        auto* action = new EmptyAction();
        action->autorelease();
        return action;
    }
    [[nodiscard]] EmptyAction* clone() const override { return make(); }
    [[nodiscard]] EmptyAction* reverse() const override { return make(); }
};

}  // namespace

engine::FiniteTimeAction* VyrAction::create() { return EmptyAction::make(); }
