#pragma once
// Call-function factory: an instant action that calls a member function of
// the target when it is reached (usually last in a sequence).
// The target is retained while the action exists; nullptr when target or
// function is null.

#include "engine/Actions.h"
#include "kit/VyrCallbacks.h"

namespace tavolin {

class VyrCallFunc {
public:
    /// Calls (target->*fn)().
    [[nodiscard]] static engine::CallFunc* create(engine::Ref* target, engine::CallFn fn) {
        return engine::CallFunc::create(target, fn);
    }
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    [[nodiscard]] static engine::CallFunc* create(T* target, void (U::*fn)()) {
        return create(static_cast<engine::Ref*>(static_cast<U*>(target)), engine::callFn(fn));
    }
};

}  // namespace tavolin
