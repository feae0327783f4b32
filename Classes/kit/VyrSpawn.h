#pragma once
// Spawn factory: runs its actions together, lasting as long as the longest. Lists end with nullptr
// (`applySequence(a, b, nullptr)`, checked by the compiler); reading stops at the
// first null. Every form returns nullptr (the engine logs it) when no action is left.

#include <vector>

#include "engine/Actions.h"
#include "engine/Array.h"
#include "kit/VyrNullTerminated.h"

namespace tavolin {

class VyrSpawn {
public:
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::FiniteTimeAction, Rest...>
    static engine::Spawn* applySpawn(engine::FiniteTimeAction* first, Rest... rest) {
        return applyWithVariableList(first, vyr_detail::collectUntilNull<engine::FiniteTimeAction>(rest...));
    }
    static engine::Spawn* applyWithTwoActions(engine::FiniteTimeAction* a, engine::FiniteTimeAction* b);
    /// The array's actions in order (other objects are logged and skipped).
    static engine::Spawn* applyWithArray(engine::Array* array);
    /// `first`, then the list's actions up to its first null.
    static engine::Spawn* applyWithVariableList(engine::FiniteTimeAction* first,
                                                const std::vector<engine::FiniteTimeAction*>& list);
};

}  // namespace tavolin
