/*
 * Starts the game and carries it through pauses. Launch stores default scale and ad settings, sets
 * up the view, then registers the scenes and runs the configured first one. Going to the
 * background and returning mirror each other, pausing and resuming the director and the audio,
 * with sound_flag deciding whether the volumes change too.
 */
#include "app/AppDelegate.h"

#include "app/Globals.h"
#include "app/SceneRegistry.h"
#include "app/Settings.h"
#include "app/ViewScale.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "platform/GoogleAnalytics.h"

namespace tavolin {

namespace {
AppDelegate* g_app = nullptr;

constexpr float kDesignWidth = 768.f;
constexpr float kDesignHeight = 1024.f;
/// The volume passed for "full": the audio engine plays anything at or above 1 at full volume.
constexpr float kFullVolume = 10.0f;
}  // namespace

AppDelegate::AppDelegate(AppConfig config) : m_config(std::move(config)) {
    g_app = this;
    engine::FileSystem::setAppName(kAppName);
}

AppDelegate* AppDelegate::instance() { return g_app; }

// Clears only the pointer; the owner calls this when it destroys the object, or instance() would
// keep returning a dead address.
void AppDelegate::forgetInstance() { g_app = nullptr; }

bool AppDelegate::applicationDidFinishLaunching() {
    GoogleAnalytics::setTrackerWithTrackingId(m_config.trackingId);

    saveSetting("Scale_Ratio", 1.0f);
    saveSetting("Ad_Gravity_Bottom", true);

    auto& director = engine::Director::instance();
    director.setProjection2D();
    engine::View* view = director.createView();
    view->setDesignResolution(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ExactFit);
    // Scenes that later replace or cover the running one take the stored Scale_Ratio through this
    // hook, so the 1.0 saved above leaves them unsqueezed.
    installViewScaleStep();

    saveSetting("AdScaleRatio", 1.0f);
    saveSetting("Scale_Ratio", 1.0f);
    saveSetting("Ad_Gravity_Bottom", true);

    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);

    // Must precede createScene, which looks factories up by name and returns null for an unknown
    // one.
    registerAllScenes();
    engine::Scene* first = createScene(m_config.firstScene);
    if (!first) {
        // Nothing to show under that name: start on an empty scene rather than none.
        engine::log("AppDelegate: no scene named %s; starting empty", m_config.firstScene.c_str());
        first = engine::Scene::create();
    }
    director.runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::instance().pause();
    auto& audio = engine::AudioEngine::instance();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
    if (sound_flag == 1) {
        audio.setBackgroundMusicVolume(0.0f);
        audio.setEffectsVolume(0.0f);
    }
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::instance().resume();
    auto& audio = engine::AudioEngine::instance();
    audio.resumeBackgroundMusic();
    audio.resumeAllEffects();
    // With sound off the volumes stay untouched, so returning does not turn a muted game up.
    if (sound_flag == 1) {
        audio.setBackgroundMusicVolume(kFullVolume);
        audio.setEffectsVolume(kFullVolume);
    }
}

}  // namespace tavolin
