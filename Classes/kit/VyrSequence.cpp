#include "kit/VyrSequence.h"

#include "engine/Log.h"

engine::Sequence* VyrSequence::applyWithTwoActions(engine::FiniteTimeAction* a, engine::FiniteTimeAction* b) {
    return engine::Sequence::createWithTwoActions(a, b);
}

engine::Sequence* VyrSequence::applyWithArray(engine::Array* array) {
    std::vector<engine::FiniteTimeAction*> actions;
    if (array) {
        for (engine::Ref* object : *array) {
            if (auto* action = dynamic_cast<engine::FiniteTimeAction*>(object)) {
                actions.push_back(action);
            } else {
                engine::log("VyrSequence: an object that is not an action was skipped");
            }
        }
    }
    return engine::Sequence::create(actions);
}

engine::Sequence* VyrSequence::applyWithVariableList(engine::FiniteTimeAction* first,
                                                     const std::vector<engine::FiniteTimeAction*>& list) {
    return engine::Sequence::create(vyr_detail::firstThenUntilNull(first, list));
}
