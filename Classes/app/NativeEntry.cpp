#include "app/NativeEntry.h"

#include <memory>

#include "app/Globals.h"
#include "engine/Audio.h"
#include "engine/BackgroundWork.h"
#include "engine/Director.h"
#include "engine/HostBridge.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/View.h"

namespace tavolin {

namespace {
void* g_javaVm = nullptr;
std::unique_ptr<AppDelegate> g_application;
}  // namespace

int nativeOnLoad(void* javaVm) {
    g_javaVm = javaVm;
    return kJniVersion;
}

void* javaVm() { return g_javaVm; }

void nativeSurfaceCreated(int widthPx, int heightPx, const AppConfig& config) {
    auto& director = engine::Director::instance();
    // The view can outlive the application after nativeShutdownForTests(), so both are checked; if
    // either is missing, a full start follows.
    if (!director.hasView() || !g_application) {
        director.createView()->setFrameSize(float(widthPx), float(heightPx));
        g_application = std::make_unique<AppDelegate>(config);
        g_application->applicationDidFinishLaunching();
        return;
    }
    // The drawing context was lost and re-created while the process lived:
    // restore drawing state only, never start a second time.
    director.surfaceRecreated();
}

void nativeShutdownForTests() {
    g_application.reset();
    // Destroying the object leaves instance() pointing at it, so the pointer is cleared straight
    // after.
    AppDelegate::forgetInstance();
}

void resetApplication() {
    nativeShutdownForTests();
    engine::Director::instance().reset();
    engine::AudioEngine::instance().reset();
    engine::HostBridge::reset();
    engine::KeyValueStore::instance().reset();
    engine::TextureCache::purge();
    engine::SpriteFrameCache::purge();
    // Pictures still being decoded or saved behind the scenes end first: the
    // next start may point the asset and writable folders elsewhere.
    engine::BackgroundWork::drain();
    engine::setMessageBoxHandler({});
    engine::resetLogOnce();
    resetGlobals();
}

}  // namespace tavolin
