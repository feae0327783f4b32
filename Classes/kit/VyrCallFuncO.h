#pragma once
// Call-function factory that passes an object (retained with the action).
// The target is retained while the action exists; nullptr when target or
// function is null.

#include "engine/Actions.h"
#include "kit/VyrCallbacks.h"

namespace tavolin {

class VyrCallFuncO {
public:
    /// Calls (target->*fn)(object); the object is retained with the action.
    [[nodiscard]] static engine::CallFuncO* create(engine::Ref* target, engine::CallObjectFn fn, engine::Ref* object) {
        return engine::CallFuncO::create(target, fn, object);
    }
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    [[nodiscard]] static engine::CallFuncO* create(T* target, void (U::*fn)(engine::Ref*), engine::Ref* object) {
        return create(static_cast<engine::Ref*>(static_cast<U*>(target)), engine::callObjectFn(fn), object);
    }
};

}  // namespace tavolin
