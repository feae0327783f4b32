#pragma once
// The Director owns the main loop, the scene stack, the view, the scheduler,
// the action manager, the touch and key dispatchers and the renderer.
//
// One frame (stepFrame): the scheduler runs (actions, per-frame updates,
// timers), a pending scene switch is carried out, the running scene is
// drawn, objects autoreleased during the frame are freed.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Touch.h"
#include "engine/View.h"

namespace engine {

class ActionManager;
class KeypadDispatcher;
class Node;
class NotificationCenter;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;

/// One touch as the host reports it: an id and a location in view pixels.
struct TouchPoint {
    int id = 0;
    float x = 0.f;
    float y = 0.f;
};

enum class SceneSwitch { Run, Replace, Push, Pop };

class Director {
public:
    /// Touches beyond this many at once are ignored (a touch storm must not
    /// grow without bound).
    static constexpr std::size_t kMaxTouches = 10;

    static Director& instance();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- view ------------------------------------------------------------------
    /// The view exists once the host reported a surface.
    [[nodiscard]] bool hasView() const { return m_view != nullptr; }
    View* createView();
    [[nodiscard]] View* getView() const { return m_view.get(); }
    /// Window size in design points (the design resolution, 768 x 1024 here).
    [[nodiscard]] Size getWinSize() const;
    /// View pixels to design points through the view's policy.
    [[nodiscard]] Vec2 convertToGL(Vec2 viewPoint) const;
    [[nodiscard]] Vec2 convertToUI(Vec2 glPoint) const;
    void setProjection2D() { m_projection2D = true; }
    void setDisplayStats(bool on) { m_displayStats = on; }
    [[nodiscard]] bool isDisplayStats() const { return m_displayStats; }

    // --- scenes ----------------------------------------------------------------
    void runWithScene(Scene* scene);
    /// Takes effect at the next frame; the old scene leaves, is cleaned up and
    /// released.
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    /// Popping the last scene ends the director.
    void popScene();
    void popToRootScene();
    void end();
    [[nodiscard]] bool isEnded() const { return m_ended; }
    [[nodiscard]] Scene* getRunningScene() const { return m_runningScene; }
    [[nodiscard]] std::size_t sceneStackSize() const { return m_stack.size(); }
    /// Called by replaceScene, pushScene and runWithScene at the moment they
    /// are called, with the incoming scene and the one running then (may be
    /// null). The application installs its view-factor step here.
    using SceneSwitchHook = std::function<void(SceneSwitch kind, Scene* incoming, Scene* running)>;
    void setSceneSwitchHook(SceneSwitchHook hook) { m_switchHook = std::move(hook); }
    /// Called after a switch was carried out, with the new running scene
    /// (the runner's trace hangs here).
    using SceneChangedHook = std::function<void(Scene* running)>;
    void setSceneChangedHook(SceneChangedHook hook) { m_changedHook = std::move(hook); }

    // --- time --------------------------------------------------------------------
    /// Timers, actions and drawing stop until resume().
    void pause();
    void resume();
    [[nodiscard]] bool isPaused() const { return m_paused; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    [[nodiscard]] double getAnimationInterval() const { return m_animationInterval; }
    /// Runs one frame of dt seconds. With `draw` false the frame is not
    /// composited (a headless run that shows nothing); the game's logic is
    /// the same either way.
    void stepFrame(double dt, bool draw = true);
    /// Runs one frame with the time read from the clock since the last call
    /// (the first call steps one animation interval).
    void mainLoop();
    /// The clock mainLoop reads, in seconds. Default: a steady clock.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); m_lastClock = -1; }
    /// Game time: the sum of every frame's dt while not paused.
    [[nodiscard]] double getTotalTime() const { return m_totalTime; }
    [[nodiscard]] unsigned long getFrameCount() const { return m_frames; }
    /// dt of the frame being run.
    [[nodiscard]] float getDeltaTime() const { return m_dt; }

    // --- services ----------------------------------------------------------------
    Scheduler& scheduler() { return *m_scheduler; }
    ActionManager& actionManager() { return *m_actionManager; }
    TouchDispatcher& touchDispatcher() { return *m_touchDispatcher; }
    KeypadDispatcher& keypadDispatcher() { return *m_keypadDispatcher; }
    NotificationCenter& notificationCenter() { return *m_notifications; }
    /// The renderer frames are drawn with (a NullRenderer until one is set).
    void setRenderer(std::unique_ptr<Renderer> renderer);
    [[nodiscard]] Renderer& renderer() { return *m_renderer; }
    /// Extra drawing after the scene each frame (debug overlays, host cards).
    using OverlayHook = std::function<void(Renderer&, const AffineTransform& designToFrame)>;
    void setOverlayHook(OverlayHook hook) { m_overlayHook = std::move(hook); }

    /// The drawing surface was re-created: renderer state invalidated, every
    /// texture reloaded from its file, "event_come_to_foreground" posted,
    /// drawing defaults restored. Game state is untouched.
    void surfaceRecreated();

    // --- threads -----------------------------------------------------------------
    /// Marks the calling thread as the engine's (the drawing thread).
    void bindEngineThread() { m_engineThread = std::this_thread::get_id(); }
    /// True on the engine's thread, or when none was bound yet.
    [[nodiscard]] bool isEngineThread() const;
    /// Queues `fn` to run on the engine's thread at the start of the next
    /// frame. Safe to call from any thread; the game itself takes no locks.
    void runOnEngineThread(std::function<void()> fn);

    // --- input -----------------------------------------------------------------
    /// Host touch entry: ids and view-pixel locations.
    void handleTouches(TouchPhase phase, std::span<const TouchPoint> points);
    void handleBackKey();
    /// Touches currently down.
    [[nodiscard]] std::size_t activeTouchCount() const { return m_touches.size(); }

    /// Drops every scene, timer, action, handler and touch, frees pending
    /// objects and restores the defaults: a fresh engine for the next test or
    /// run. The view is removed too.
    void reset();

private:
    Director();
    ~Director();
    void setNextScene();
    void drawScene();
    void notifySwitch(SceneSwitch kind, Scene* incoming);

    std::unique_ptr<View> m_view;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<TouchDispatcher> m_touchDispatcher;
    std::unique_ptr<KeypadDispatcher> m_keypadDispatcher;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<Renderer> m_renderer;

    std::vector<Scene*> m_stack;  // retained
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;  // retained while pending
    bool m_sendCleanupToScene = false;
    SceneSwitchHook m_switchHook;
    SceneChangedHook m_changedHook;
    OverlayHook m_overlayHook;

    std::unordered_map<int, Touch*> m_touches;  // retained

    bool m_paused = false;
    bool m_ended = false;
    bool m_projection2D = false;
    bool m_displayStats = false;
    double m_animationInterval = 1.0 / 60.0;
    double m_totalTime = 0.0;
    unsigned long m_frames = 0;
    float m_dt = 0.f;
    std::function<double()> m_clock;
    double m_lastClock = -1;

    std::thread::id m_engineThread;
    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_queue;
};

}  // namespace engine
