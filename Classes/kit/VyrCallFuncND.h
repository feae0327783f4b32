#pragma once
// Call-function factory that passes the node and a pointer of the caller's.
// The target is retained while the action exists; nullptr when target or
// function is null.

#include "engine/Actions.h"
#include "kit/VyrCallbacks.h"

namespace tavolin {

class VyrCallFuncND {
public:
    /// Calls (target->*fn)(node, data); `data` is passed through, not owned.
    [[nodiscard]] static engine::CallFuncND* create(engine::Ref* target, engine::CallNodeDataFn fn, void* data) {
        return engine::CallFuncND::create(target, fn, data);
    }
    template <class T, class U>
    requires vyr_detail::CallableOn<T, U>
    [[nodiscard]] static engine::CallFuncND* create(T* target, void (U::*fn)(engine::Node*, void*), void* data) {
        return create(static_cast<engine::Ref*>(static_cast<U*>(target)), engine::callNodeDataFn(fn), data);
    }
};

}  // namespace tavolin
