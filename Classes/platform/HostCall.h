#pragma once
// The one shape of every outgoing host call: look the static method up,
// call it with its arguments, let go of what the call created.

#include <string>
#include <vector>

#include "engine/HostBridge.h"

namespace tavolin::hostcall {

/// Calls a static host method; false when the host does not have it.
[[nodiscard]] bool callStatic(const char* classPath, const char* name, const char* signature,
                              const std::vector<engine::HostArg>& args = {});

}  // namespace tavolin::hostcall
