#pragma once
// Java classes of the host, by JNI class path, and the signatures the game
// uses. The activity path is the host's; the others are the paths our host
// app and engine glue use (the desktop and test hosts serve the same ones).

namespace tavolin::hostclass {

/// The host's activity.
inline constexpr const char* kActivity = "com/elvora/tavolin/Tavolin";
/// The host's JNI bridge class `AndroidJNI` (share sheet, native callbacks).
inline constexpr const char* kBridge = "com/elvora/tavolin/AndroidJNI";
/// The engine's Java activity, which the host extends with its ad methods.
inline constexpr const char* kEngineActivity = "com/elvora/engine/EngineActivity";
/// The engine's Java GL surface view.
inline constexpr const char* kGLSurfaceView = "com/elvora/engine/EngineGLSurfaceView";
/// The host's analytics class.
inline constexpr const char* kAnalytics = "com/elvora/tavolin/Analytics";
/// The host's video-ad activity.
inline constexpr const char* kVideoAd = "com/elvora/tavolin/VideoAdActivity";

/// No arguments, returns the activity object.
inline constexpr const char* kActivityInstanceSig = "()Lcom/elvora/tavolin/Tavolin;";
inline constexpr const char* kVoidSig = "()V";
inline constexpr const char* kStringVoidSig = "(Ljava/lang/String;)V";

}  // namespace tavolin::hostclass
