/*
 * Forwards each analytics call to a static method of the host's analytics class, pairing the Java
 * method name with its JNI signature. Nothing is stored here, and callers get no result, so a
 * failed lookup shows only in the log.
 */
#include "platform/GoogleAnalytics.h"

#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "platform/HostCall.h"
#include "platform/HostClasses.h"

namespace tavolin {

namespace {
constexpr const char* kTag = "GoogleAnalyticsJni";

// The signature is part of the lookup, so a wrong one is reported just like a missing method.
// `args` must follow it in number, order and type.
void forward(const char* name, const char* signature, const std::vector<engine::HostArg>& args) {
    if (!hostcall::callStatic(hostclass::kAnalytics, name, signature, args))
        engine::log("%s: Failed to find static method of %s", kTag, name);
}
}  // namespace

void GoogleAnalytics::setTrackerWithTrackingId(const std::string& id) {
    forward("setTrackerWithTrackingId", "(Ljava/lang/String;)V", {id});
}

void GoogleAnalytics::sendScreen(const std::string& name) {
    engine::log("%s: called", kTag);
    forward("sendScreen", "(Ljava/lang/String;)V", {name});
}

void GoogleAnalytics::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                int value) {
    // Three strings, then I: a Java int is 32 bits, hence the int32_t.
    forward("sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
            {category, action, label, std::int32_t(value)});
}

void GoogleAnalytics::setCustomDimension(int index, const std::string& value) {
    forward("setCustomDimension", "(ILjava/lang/String;)V", {std::int32_t(index), value});
}

void GoogleAnalytics::setDispatchInterval(int seconds) {
    forward("setDispatchInterval", "(I)V", {std::int32_t(seconds)});
}

void GoogleAnalytics::setTrackUncaughtExceptions(bool enabled) {
    forward("setTrackUncaughtExceptions", "(Z)V", {enabled});
}

}  // namespace tavolin
