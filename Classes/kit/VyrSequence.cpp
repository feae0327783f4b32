/*
 * Builds one engine sequence from two actions, an array or a null-ended list, leaving the chaining
 * itself to engine::Sequence.
 */
#include "kit/VyrSequence.h"

namespace tavolin {

engine::Sequence* VyrSequence::applyWithTwoActions(engine::FiniteTimeAction* a, engine::FiniteTimeAction* b) {
    return engine::Sequence::createWithTwoActions(a, b);
}

// The array may hold mixed objects, so it is filtered by type first and only actions reach the
// sequence.
engine::Sequence* VyrSequence::applyWithArray(engine::Array* array) {
    return engine::Sequence::create(engine::objectsOfType<engine::FiniteTimeAction>(
        array, "VyrSequence: an object that is not an action was skipped"));
}

engine::Sequence* VyrSequence::applyWithVariableList(engine::FiniteTimeAction* first,
                                                     const std::vector<engine::FiniteTimeAction*>& list) {
    return engine::Sequence::create(vyr_detail::firstThenUntilNull(first, list));
}

}  // namespace tavolin
