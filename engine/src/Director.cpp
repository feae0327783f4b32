/*
 * Keeps the scene stack and drives each frame. Scene calls such as pushScene() and popScene()
 * change the stack and note a successor at once, but scenes enter and exit later, inside
 * stepFrame(), so a scene may ask for its own replacement from a callback. The host calls
 * mainLoop(), which measures the time step and hands it to stepFrame(); that runs queued
 * functions, timers, the scene switch, drawing and background slices in this order. The stack
 * holds one reference to each scene in it, and the running scene holds a second one.
 */
#include "engine/Director.h"

#include <algorithm>
#include <chrono>

#include "engine/ActionManager.h"
#include "engine/BackgroundWork.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/NotificationCenter.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {
/// What a frame gives work cut into slices where there are no worker
/// threads (a share's PNG in the browser): 2.5 ms, which keeps the frame's
/// logic within 4 ms and still encodes a menu-sized picture here inside the
/// quarter second before it is handed on.
constexpr double kSliceSecondsPerFrame = 0.0025;

// Only differences between two readings mean anything, as the clock's starting point is arbitrary.
// It is monotonic, so changing the system time does not disturb frame steps.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Director& Director::instance() {
    static Director director;
    return director;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_touchDispatcher(std::make_unique<TouchDispatcher>()),
      m_keypadDispatcher(std::make_unique<KeypadDispatcher>()),
      m_notifications(std::make_unique<NotificationCenter>()),
      m_renderer(std::make_unique<NullRenderer>()) {
    // The action manager is stepped only through this callback given to the scheduler; stepFrame()
    // never calls it directly.
    m_scheduler->setPreUpdate([this](float dt) { m_actionManager->update(dt); });
    m_clock = steadySeconds;
}

Director::~Director() {
    // Whatever is still scheduled or running at exit calls back into the
    // scheduler and the action manager as it is freed (a node forgets its
    // pause marks), so both must outlive everything they hold.
    m_actionManager->removeAllActions();
    m_scheduler->unscheduleAll();
}

// --- view -------------------------------------------------------------------

View* Director::createView() {
    // Later calls return the same view. The Director owns it, so the pointer dies with reset().
    if (!m_view) m_view = std::make_unique<View>();
    return m_view.get();
}

Size Director::getWinSize() const {
    if (m_view) return m_view->getDesignResolution();
    // Without a view the answer comes from a default-constructed one, so callers get usable
    // numbers before createView().
    return View().getDesignResolution();
}

Vec2 Director::convertToGL(Vec2 viewPoint) const {
    if (m_view) return m_view->viewToDesign(viewPoint);
    return View().viewToDesign(viewPoint);
}

Vec2 Director::convertToUI(Vec2 glPoint) const {
    if (m_view) return m_view->designToView(glPoint);
    return View().designToView(glPoint);
}

// --- scenes ------------------------------------------------------------------

void Director::notifySwitch(SceneSwitch kind, Scene* incoming) {
    // Called before the stack changes, so m_runningScene is still the outgoing scene, or null on
    // the first run.
    if (m_switchHook) m_switchHook(kind, incoming, m_runningScene);
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    // Both tests are needed: before the first frame the stack is filled but nothing runs, and
    // after the last scene is popped the stack is empty while that scene runs until stepFrame()
    // ends it.
    if (m_runningScene || !m_stack.empty()) {
        log("Director: a scene is already running; use replaceScene");
        return;
    }
    m_ended = false;
    notifySwitch(SceneSwitch::Run, scene);
    scene->retain();
    m_stack.push_back(scene);
    m_nextScene = scene;
    m_sendCleanupToScene = false;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (m_stack.empty()) {
        runWithScene(scene);
        return;
    }
    notifySwitch(SceneSwitch::Replace, scene);
    // Retained before the old entry is released, so replacing a scene with itself cannot free it
    // in between.
    scene->retain();
    // If this is the running scene, the reference taken in setNextScene() keeps it alive until the
    // switch.
    m_stack.back()->release();
    m_stack.back() = scene;
    m_nextScene = scene;
    m_sendCleanupToScene = true;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    notifySwitch(SceneSwitch::Push, scene);
    scene->retain();
    m_stack.push_back(scene);
    m_nextScene = scene;
    // The covered scene gets onExit() but no cleanup(), because it stays on the stack and may be
    // entered again.
    m_sendCleanupToScene = false;
}

void Director::popScene() {
    if (m_stack.empty()) return;
    m_stack.back()->release();
    m_stack.pop_back();
    if (m_stack.empty()) {
        end();
        return;
    }
    m_nextScene = m_stack.back();
    m_sendCleanupToScene = true;
}

void Director::popToRootScene() {
    if (m_stack.size() <= 1) return;
    while (m_stack.size() > 1) {
        Scene* top = m_stack.back();
        m_stack.pop_back();
        // Scenes below the top one are not running, but they did enter once.
        if (top != m_runningScene) {
            top->cleanup();
        }
        top->release();
    }
    m_nextScene = m_stack.back();
    // If the running scene was among those popped, the loop skipped its cleanup(); this flag makes
    // setNextScene() do it after onExit().
    m_sendCleanupToScene = true;
}

// Only marks the end. stepFrame() does the teardown, after queued functions and timers have
// returned.
void Director::end() { m_ended = true; }

void Director::setNextScene() {
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    // The scene on screen is also the successor, for example after a push and a pop within one
    // frame: it neither exits nor enters again.
    if (next == m_runningScene) return;
    Scene* old = m_runningScene;
    if (old) {
        old->onExit();
        if (m_sendCleanupToScene) old->cleanup();
    }
    m_runningScene = next;
    // The running scene's own reference, besides the stack's. It lets a scene leave the stack and
    // still finish its frame.
    next->retain();
    if (old) old->release();
    next->onEnter();
    next->onEnterTransitionDidFinish();
    if (m_changedHook) m_changedHook(m_runningScene);
}

// --- time --------------------------------------------------------------------

void Director::pause() { m_paused = true; }
void Director::resume() { m_paused = false; }

bool Director::isEngineThread() const {
    // A default id means no engine thread has been recorded, and then every thread passes.
    return m_engineThread == std::thread::id() || m_engineThread == std::this_thread::get_id();
}

void Director::runOnEngineThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(std::move(fn));
}

void Director::stepFrame(double dt, bool draw) {
    if (dt < 0) dt = 0;
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard lock(m_queueMutex);
        // Swapped out so the functions run without the lock: one that calls runOnEngineThread()
        // does not deadlock, and what it adds waits for the next frame.
        queued.swap(m_queue);
    }
    for (auto& fn : queued) fn();
    m_dt = m_paused ? 0.f : float(dt);
    if (!m_paused) {
        m_totalTime += dt;
        m_scheduler->update(float(dt));
    }
    // Done even while paused, though the new scene is not drawn until resume().
    if (m_nextScene) setNextScene();
    if (m_ended) {
        // Ending drops the whole stack; the view and services stay.
        if (m_runningScene) {
            m_runningScene->onExit();
            m_runningScene->cleanup();
            m_runningScene->release();
            m_runningScene = nullptr;
        }
        for (Scene* s : m_stack) s->release();
        m_stack.clear();
    }
    if (!m_paused && draw) drawScene();
    AutoreleasePool::drain();
    // While paused the slices still run but their clock gets 0. The budget is checked after each
    // slice, so a long one can overrun it.
    BackgroundWork::runSlices(kSliceSecondsPerFrame, m_paused ? 0.0 : dt);
    ++m_frames;
}

void Director::mainLoop() {
    const double now = m_clock ? m_clock() : steadySeconds();
    double dt = m_animationInterval;
    // A negative m_lastClock marks the first frame, which takes the nominal interval. Later steps
    // are clamped below: readings of 10.0 and 13.0 give 0.25, not 3, and a clock running backwards
    // gives 0.
    if (m_lastClock >= 0) dt = now - m_lastClock;
    m_lastClock = now;
    // A long stall (debugger, suspended window) must not fire every timer at once.
    dt = std::clamp(dt, 0.0, 0.25);
    stepFrame(dt);
}

void Director::drawScene() {
    if (!m_view) return;
    const Size frame = m_view->getFrameSize();
    m_renderer->beginFrame(int(frame.width), int(frame.height));
    const AffineTransform root = m_view->designToFrameTransform();
    if (m_runningScene) {
        DecodeAheadRenderer::prepare(*m_runningScene, *m_renderer, root, frame);
        m_runningScene->visit(*m_renderer, root);
    }
    if (m_overlayHook) m_overlayHook(*m_renderer, root);
    m_renderer->endFrame();
}

// --- services ----------------------------------------------------------------

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    // Null selects a NullRenderer, so m_renderer can be used without a check.
    m_renderer = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void Director::surfaceRecreated() {
    m_renderer->invalidate();
    TextureCache::instance().reloadAllTextures();
    m_notifications->postNotification("event_come_to_foreground");
    if (!m_view) log("Director: no view while restoring drawing defaults");
    m_renderer->restoreDefaults();
}

// --- input ---------------------------------------------------------------------

void Director::handleTouches(TouchPhase phase, std::span<const TouchPoint> points) {
    TouchSet set;
    for (const TouchPoint& p : points) {
        const Vec2 view{p.x, p.y};
        const Vec2 design = convertToGL(view);
        auto it = m_touches.find(p.id);
        if (phase == TouchPhase::Began) {
            if (it != m_touches.end()) {
                // The host lost an end; treat the old finger as gone first.
                log("Director: touch %d began twice; restarting it", p.id);
                it->second->setTouchInfo(p.id, view, design, true);
                set.push_back(it->second);
                continue;
            }
            // A finger over the limit gets no entry, so its later moves and its end are skipped
            // below as unknown.
            if (m_touches.size() >= kMaxTouches) continue;
            auto* touch = new Touch();
            touch->setTouchInfo(p.id, view, design, true);
            // The map keeps the reference that came with new, until the touch ends or reset()
            // runs.
            m_touches.emplace(p.id, touch);
            set.push_back(touch);
        } else {
            if (it == m_touches.end()) continue;  // never began here, or dropped
            it->second->setTouchInfo(p.id, view, design, false);
            set.push_back(it->second);
        }
    }
    if (set.empty()) return;
    // A handler may call reset(), which releases the touches in the map; these references keep the
    // set valid until the last loop.
    for (Touch* t : set) t->retain();
    m_touchDispatcher->dispatch(phase, set);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (Touch* t : set) {
            auto it = m_touches.find(t->getId());
            // Looked up again because handlers may have changed the map. An id listed twice in one
            // call is also released only once.
            if (it != m_touches.end() && it->second == t) {
                m_touches.erase(it);
                t->release();
            }
        }
    }
    for (Touch* t : set) t->release();
}

void Director::handleBackKey() { m_keypadDispatcher->dispatchBack(); }

// --- reset ------------------------------------------------------------------------

void Director::reset() {
    if (m_runningScene) {
        m_runningScene->onExit();
        m_runningScene->cleanup();
    }
    for (Scene* s : m_stack) {
        if (s != m_runningScene) s->cleanup();
    }
    Scene* running = m_runningScene;
    m_runningScene = nullptr;
    m_nextScene = nullptr;
    std::vector<Scene*> stack;
    // The member is emptied first, so code run by a scene's destruction sees no half-released
    // stack.
    stack.swap(m_stack);
    for (Scene* s : stack) s->release();
    if (running) running->release();

    for (auto& [id, touch] : m_touches) touch->release();
    m_touches.clear();
    m_touchDispatcher->removeAllDelegates();
    m_touchDispatcher->setDispatchEvents(true);
    m_keypadDispatcher->removeAllDelegates();
    m_actionManager->removeAllActions();
    m_scheduler->unscheduleAll();
    m_notifications = std::make_unique<NotificationCenter>();
    AutoreleasePool::drain();

    m_switchHook = nullptr;
    m_changedHook = nullptr;
    m_overlayHook = nullptr;
    m_view.reset();
    m_renderer = std::make_unique<NullRenderer>();
    m_paused = false;
    m_ended = false;
    m_projection2D = false;
    m_displayStats = false;
    m_animationInterval = 1.0 / 60.0;
    m_totalTime = 0;
    m_frames = 0;
    m_dt = 0;
    m_clock = steadySeconds;
    m_lastClock = -1;
    m_sendCleanupToScene = false;
    m_engineThread = {};
    // Other threads may be posting at this moment. Functions still queued are dropped without
    // being run.
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
}

}  // namespace engine
