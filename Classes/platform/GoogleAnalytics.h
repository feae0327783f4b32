#pragma once
// Screen and event analytics through the host's analytics class. A missing
// method is logged under the tag "GoogleAnalyticsJni" and skipped.

#include <string>

namespace tavolin {

class GoogleAnalytics {
public:
    static void setTrackerWithTrackingId(const std::string& id);
    static void sendScreen(const std::string& name);
    static void sendEvent(const std::string& category, const std::string& action, const std::string& label, int value);
    static void setCustomDimension(int index, const std::string& value);
    static void setDispatchInterval(int seconds);
    static void setTrackUncaughtExceptions(bool enabled);
};

}  // namespace tavolin
