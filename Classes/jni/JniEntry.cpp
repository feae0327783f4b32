// The native side of the Java host: the library load, the engine glue's
// entries (surface, frames, touches, Back key, pause, resume) and the
// callbacks of the host's bridge class com.elvora.tavolin.AndroidJNI.
//
// Java classes (see README): com.elvora.engine.EngineNative holds the
// engine glue's static natives; com.elvora.tavolin.AndroidJNI the host
// callbacks. Callbacks that arrive on another thread than the engine's are
// queued and run at the start of the next frame, since the game takes no locks.

#include <jni.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JniHostBackend.h"
#include "app/AppDelegate.h"
#include "app/NativeEntry.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/HostBridge.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/SoftwareRenderer.h"
#include "platform/HostCallbacks.h"
#include "platform/demoClass.h"

namespace {

std::unique_ptr<engine::JniHostBackend> g_backend;
jint g_answeredVersion = 0;
tavolin::AppConfig g_config;

// The last engine log lines, for hosts that want to read them back.
constexpr std::size_t kKeptLogLines = 512;
std::mutex g_logMutex;
std::deque<std::string> g_log;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

void onEngineThread(std::function<void()> fn) {
    auto& d = engine::Director::instance();
    if (d.isEngineThread())
        fn();
    else
        d.runOnEngineThread(std::move(fn));
}

void touches(JNIEnv* env, engine::TouchPhase phase, jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (!ids || !xs || !ys) return;
    const jsize n = std::min({env->GetArrayLength(ids), env->GetArrayLength(xs), env->GetArrayLength(ys)});
    std::vector<jint> i(std::size_t(std::max<jsize>(n, 0)));
    std::vector<jfloat> x(i.size()), y(i.size());
    env->GetIntArrayRegion(ids, 0, n, i.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    std::vector<engine::TouchPoint> points;
    for (std::size_t k = 0; k < i.size(); ++k) points.push_back({int(i[k]), float(x[k]), float(y[k])});
    engine::Director::instance().handleTouches(phase, points);
}

void oneTouch(engine::TouchPhase phase, jint id, jfloat x, jfloat y) {
    const engine::TouchPoint p{int(id), float(x), float(y)};
    engine::Director::instance().handleTouches(phase, std::span<const engine::TouchPoint>(&p, 1));
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    g_backend = std::make_unique<engine::JniHostBackend>(vm);
    engine::HostBridge::setBackend(g_backend.get());
    g_answeredVersion = tavolin::nativeOnLoad(vm);
    return g_answeredVersion;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    engine::HostBridge::setBackend(nullptr);
    g_backend.reset();
}

// --- engine glue: com.elvora.engine.EngineNative --------------------------------

JNIEXPORT jint JNICALL Java_com_elvora_engine_EngineNative_nativeJniVersion(JNIEnv*, jclass) {
    return g_answeredVersion;
}

/// Where the assets and the writable directory are, and the tracking id;
/// called before the first surface.
JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeConfigure(JNIEnv* env, jclass, jstring assets,
                                                                           jstring writable, jstring trackingId) {
    engine::FileSystem::setAssetRoot(toString(env, assets));
    engine::FileSystem::setWritablePath(toString(env, writable));
    const std::string id = toString(env, trackingId);
    if (!id.empty()) g_config.trackingId = id;
    engine::setLogSink([](const std::string& line) {
        std::lock_guard lock(g_logMutex);
        g_log.push_back(line);
        if (g_log.size() > kKeptLogLines) g_log.pop_front();
    });
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeInit(JNIEnv*, jclass, jint w, jint h) {
    auto& d = engine::Director::instance();
    d.bindEngineThread();
    if (!d.hasView()) d.setRenderer(std::make_unique<engine::SoftwareRenderer>());
    tavolin::nativeSurfaceCreated(int(w), int(h), g_config);
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeRender(JNIEnv*, jclass, jfloat dt) {
    engine::Director::instance().stepFrame(double(dt));
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                              jfloat y) {
    oneTouch(engine::TouchPhase::Began, id, x, y);
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                            jfloat y) {
    oneTouch(engine::TouchPhase::Ended, id, x, y);
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                             jfloatArray xs, jfloatArray ys) {
    touches(env, engine::TouchPhase::Moved, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeTouchesCancel(JNIEnv* env, jclass, jintArray ids,
                                                                               jfloatArray xs, jfloatArray ys) {
    touches(env, engine::TouchPhase::Cancelled, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeKeyBack(JNIEnv*, jclass) {
    engine::Director::instance().handleBackKey();
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeOnPause(JNIEnv*, jclass) {
    if (auto* app = tavolin::AppDelegate::instance()) app->applicationDidEnterBackground();
}

JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeOnResume(JNIEnv*, jclass) {
    if (auto* app = tavolin::AppDelegate::instance()) app->applicationWillEnterForeground();
}

/// Diagnostics for host tests: the stored value of a key.
JNIEXPORT jfloat JNICALL Java_com_elvora_engine_EngineNative_nativeStoreFloat(JNIEnv* env, jclass, jstring key) {
    return engine::KeyValueStore::instance().getFloatForKey(toString(env, key), 0.f);
}

JNIEXPORT jboolean JNICALL Java_com_elvora_engine_EngineNative_nativeStoreBool(JNIEnv* env, jclass, jstring key) {
    return engine::KeyValueStore::instance().getBoolForKey(toString(env, key), false) ? JNI_TRUE : JNI_FALSE;
}

/// Diagnostics for host tests: the engine log lines kept since the last call.
JNIEXPORT jstring JNICALL Java_com_elvora_engine_EngineNative_nativeTakeLog(JNIEnv* env, jclass) {
    std::string all;
    {
        std::lock_guard lock(g_logMutex);
        for (const auto& l : g_log) all += l + "\n";
        g_log.clear();
    }
    return env->NewStringUTF(all.c_str());
}

/// Diagnostics for host tests: `count` round trips through the host bridge
/// (promotion pop-up off), to watch for reference leaks.
JNIEXPORT void JNICALL Java_com_elvora_engine_EngineNative_nativeBridgeRoundTrips(JNIEnv*, jclass, jint count) {
    for (jint i = 0; i < count; ++i) {
        tavolin::demoClass::VyrPromotion_ShowHomeScreenPopup(false);
        tavolin::demoClass::Open_Share_Sheet();
    }
}

// --- host callbacks: com.elvora.tavolin.AndroidJNI ------------------------------------

JNIEXPORT void JNICALL Java_com_elvora_tavolin_AndroidJNI_ScaleMyView(JNIEnv* env, jclass, jstring text) {
    std::string value = toString(env, text);
    onEngineThread([value] { tavolin::AndroidJNI::ScaleMyView(value); });
}

JNIEXPORT void JNICALL Java_com_elvora_tavolin_AndroidJNI_saveShareCallback(JNIEnv*, jclass) {
    onEngineThread([] { tavolin::AndroidJNI::saveShareCallback(); });
}

JNIEXPORT void JNICALL Java_com_elvora_tavolin_AndroidJNI_isAdColonyAdAvailable(JNIEnv*, jclass) {
    onEngineThread([] { tavolin::AndroidJNI::isAdColonyAdAvailable(); });
}

JNIEXPORT void JNICALL Java_com_elvora_tavolin_AndroidJNI_AdColonyVideoShown(JNIEnv*, jclass) {
    onEngineThread([] { tavolin::AndroidJNI::AdColonyVideoShown(); });
}

}  // extern "C"
