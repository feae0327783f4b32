#pragma once
// Member-function callbacks for the kit's helpers. Scenes pass their own
// member functions (`this, &HelloWorld::menuPlay`); the kit turns them into
// the engine's callback types. The function may belong to a base class of
// the target (a design scene calling a shared handler), which is why the
// target type and the function's class are deduced separately.

#include <type_traits>

#include "engine/Ref.h"

namespace tavolin {

namespace vyr_detail {

/// The target's class is the function's class or derives from it.
template <class T, class U>
concept CallableOn = std::is_base_of_v<engine::Ref, U> && std::is_base_of_v<U, T>;

}  // namespace vyr_detail

}  // namespace tavolin
