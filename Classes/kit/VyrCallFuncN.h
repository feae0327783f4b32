#pragma once
// Call-function factory that passes the node the action runs on.
// The target is retained while the action exists; nullptr when target or
// function is null.

#include "engine/Actions.h"
#include "kit/VyrCallbacks.h"

namespace tavolin {

class VyrCallFuncN {
public:
    /// Calls (target->*fn)(node) with the node the action runs on.
    [[nodiscard]] static engine::CallFuncN* create(engine::Ref* target, engine::CallNodeFn fn) {
        return engine::CallFuncN::create(target, fn);
    }
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    [[nodiscard]] static engine::CallFuncN* create(T* target, void (U::*fn)(engine::Node*)) {
        return create(static_cast<engine::Ref*>(static_cast<U*>(target)), engine::callNodeFn(fn));
    }
};

}  // namespace tavolin
