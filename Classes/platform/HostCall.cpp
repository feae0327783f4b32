#include "platform/HostCall.h"

namespace tavolin::hostcall {

bool callStatic(const char* classPath, const char* name, const char* signature,
                const std::vector<engine::HostArg>& args) {
    auto method = engine::HostBridge::findStaticMethod(classPath, name, signature);
    if (!method) return false;
    const engine::HostValue result = method->call(args);
    // The game never keeps what the host hands back.
    if (result.kind() == engine::HostValue::Kind::Object) engine::HostBridge::releaseObject(result.object());
    return true;
}

}  // namespace tavolin::hostcall
