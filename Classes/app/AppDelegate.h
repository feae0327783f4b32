#pragma once
// The application object the engine drives: start-up, going to the
// background and coming back. One per process.

#include <string>

namespace tavolin {

/// The game's name as the engine and the hosts use it for folders: the
/// default writable directory and the desktop's $XDG_DATA_HOME/tavolin.
inline constexpr const char* kAppName = "tavolin";

/// Analytics tracking identifier used when no other is configured.
inline constexpr const char* kDefaultTrackingId = "UA-00000000-1";

/// What the host may configure before start-up.
struct AppConfig {
    std::string trackingId = kDefaultTrackingId;
    /// Class name of the first scene; the splash unless a runner asks otherwise.
    std::string firstScene = "SplashActivity";
};

class AppDelegate {
public:
    explicit AppDelegate(AppConfig config = {});
    /// Start-up sequence: analytics tracker, store entries, view, first scene.
    bool applicationDidFinishLaunching();
    /// Pauses the director and the audio (volumes to 0 when sound is on).
    void applicationDidEnterBackground();
    /// Resumes them (volumes to 10 when sound is on).
    void applicationWillEnterForeground();
    [[nodiscard]] const AppConfig& config() const { return m_config; }

    /// The one application object, once the surface was first created.
    [[nodiscard]] static AppDelegate* instance();
    /// Drops the pointer kept by instance() (the object is owned elsewhere).
    static void forgetInstance();

private:
    AppConfig m_config;
};

}  // namespace tavolin
