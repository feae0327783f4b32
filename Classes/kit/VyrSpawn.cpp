/*
 * Builds one engine spawn from two actions, an array or a null-ended list, leaving the parallel
 * running to engine::Spawn.
 */
#include "kit/VyrSpawn.h"

namespace tavolin {

engine::Spawn* VyrSpawn::applyWithTwoActions(engine::FiniteTimeAction* a, engine::FiniteTimeAction* b) {
    return engine::Spawn::createWithTwoActions(a, b);
}

// Filtering by type comes first, so a foreign object costs a log line, not the whole spawn.
engine::Spawn* VyrSpawn::applyWithArray(engine::Array* array) {
    return engine::Spawn::create(engine::objectsOfType<engine::FiniteTimeAction>(
        array, "VyrSpawn: an object that is not an action was skipped"));
}

engine::Spawn* VyrSpawn::applyWithVariableList(engine::FiniteTimeAction* first,
                                               const std::vector<engine::FiniteTimeAction*>& list) {
    return engine::Spawn::create(vyr_detail::firstThenUntilNull(first, list));
}

}  // namespace tavolin
