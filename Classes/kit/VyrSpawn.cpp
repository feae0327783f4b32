#include "kit/VyrSpawn.h"

#include "engine/Log.h"

engine::Spawn* VyrSpawn::applyWithTwoActions(engine::FiniteTimeAction* a, engine::FiniteTimeAction* b) {
    return engine::Spawn::createWithTwoActions(a, b);
}

engine::Spawn* VyrSpawn::applyWithArray(engine::Array* array) {
    std::vector<engine::FiniteTimeAction*> actions;
    if (array) {
        for (engine::Ref* object : *array) {
            if (auto* action = dynamic_cast<engine::FiniteTimeAction*>(object)) {
                actions.push_back(action);
            } else {
                engine::log("VyrSpawn: an object that is not an action was skipped");
            }
        }
    }
    return engine::Spawn::create(actions);
}

engine::Spawn* VyrSpawn::applyWithVariableList(engine::FiniteTimeAction* first,
                                               const std::vector<engine::FiniteTimeAction*>& list) {
    return engine::Spawn::create(vyr_detail::firstThenUntilNull(first, list));
}
