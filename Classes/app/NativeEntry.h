#pragma once
// The native entry points the host's engine glue calls. On a device they
// are exported over JNI; the desktop runner and the tests call them directly.

#include "app/AppDelegate.h"

namespace tavolin {

/// JNI version 1.4, answered to the library load.
inline constexpr int kJniVersion = 0x00010004;

/// Library load: keeps the host's VM handle for the host bridge.
int nativeOnLoad(void* javaVm);
/// The VM handle the library load received (nullptr before it, or off-device).
[[nodiscard]] void* javaVm();
/// Surface created, with the frame size in pixels. The first call creates and
/// starts the application with `config`; later calls only restore drawing state.
void nativeSurfaceCreated(int widthPx, int heightPx, const AppConfig& config = {});
/// Forgets the application object (tests and the runner start over).
void nativeShutdownForTests();
/// Forgets the application and puts every engine service and global setting
/// back to how a fresh process finds it: scenes, timers, audio, host bridge,
/// store, caches, message boxes, once-only log lines. The log sink is the
/// caller's to restore.
void resetApplication();

}  // namespace tavolin
