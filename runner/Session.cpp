/*
 * Runs the game for the desktop player: it hooks one session into the engine's shared singletons
 * and turns script steps into director, app and host calls. A frame moves the host first, then the
 * director, then the audio, while a renderer wrapper times the compositing and counts changes to
 * the picture. Log lines and audio, store, host and scene events meet in one trace, stamped with
 * the director's time. The constructor only prepares the engine; start brings the app up and has
 * to come before the steps. Shots may be encoded while the script goes on, so their outcome is
 * known only once they are finished.
 */
#include "Session.h"

#include <filesystem>
#include <iostream>

#include "Navigation.h"
#include "app/AppDelegate.h"
#include "app/Globals.h"
#include "app/NativeEntry.h"
#include "app/SceneRegistry.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"
#include "platform/HostCallbacks.h"

namespace desktop {

namespace {

// --- constants ----------------------------------------------------------------------

/// Shots written behind the script at once, at most; each holds a frame.
constexpr std::size_t kShotsInFlight = 6;

/// F1 colours: boxes of nodes that draw, and of hidden ones (hit areas).
constexpr engine::Color4B kShownBox{40, 230, 90, 255};
constexpr engine::Color4B kHiddenBox{255, 40, 200, 255};

// --- internal functions -------------------------------------------------------------

double secondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock never goes back, so a change of the system time cannot give a negative
    // duration.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The compositor, with the time each frame spends in it measured.
class TimedRenderer : public engine::Renderer {
public:
    explicit TimedRenderer(std::unique_ptr<engine::SoftwareRenderer> inner) : m_inner(std::move(inner)) {}
    engine::SoftwareRenderer& inner() { return *m_inner; }
    // A reference, because Session keeps its address: frame zeroes the value before a step and
    // reads it afterwards, although the director owns this wrapper by then.
    double& compositing() { return m_compositing; }
    // Session keeps this address too. The number grows when a frame begins, when something is
    // drawn straight into the frame and on invalidate, so two equal readings mean that none of
    // these happened in between.
    [[nodiscard]] const std::uint64_t& frameSerial() const { return m_frameSerial; }

    void beginFrame(int widthPx, int heightPx) override {
        // Taken before the inner call, so that the compositor's own work at the start of a frame
        // is measured too.
        m_begin = std::chrono::steady_clock::now();
        ++m_frameSerial;
        m_inner->beginFrame(widthPx, heightPx);
    }
    void endFrame() override {
        m_inner->endFrame();
        // Overwrites instead of adding: if a step composited two frames, the time of the second
        // would remain.
        m_compositing = secondsSince(m_begin);
    }
    void drawQuad(const engine::QuadCommand& quad) override {
        drawing();
        m_inner->drawQuad(quad);
    }
    void drawTriangles(const engine::Texture2D& texture, std::span<const engine::TexturedVertex> vertices,
                       engine::Color3B color, std::uint8_t opacity, engine::BlendFunc blend) override {
        drawing();
        m_inner->drawTriangles(texture, vertices, color, opacity, blend);
    }
    void fillRect(engine::Size size, const engine::AffineTransform& toTarget, engine::Color4B color) override {
        drawing();
        m_inner->fillRect(size, toTarget, color);
    }
    void strokeRect(const engine::Rect& rect, const engine::AffineTransform& toTarget, engine::Color4B color) override {
        drawing();
        m_inner->strokeRect(rect, toTarget, color);
    }
    void pushTarget(engine::Texture2D& target) override { m_inner->pushTarget(target); }
    void pushBlackTarget(engine::Texture2D& target) override { m_inner->pushBlackTarget(target); }
    [[nodiscard]] bool untouchedBlack() const override { return m_inner->untouchedBlack(); }
    void popTarget() override { m_inner->popTarget(); }
    [[nodiscard]] engine::Size targetSize() const override { return m_inner->targetSize(); }
    void invalidate() override {
        ++m_frameSerial;
        m_inner->invalidate();
    }
    void restoreDefaults() override { m_inner->restoreDefaults(); }

private:
    /// Drawing outside a render target changes the frame, even between frames.
    void drawing() {
        // Depth 0 means that no texture is pushed as target. Drawing into a pushed texture leaves
        // the frame as it was and does not count.
        if (m_inner->targetDepth() == 0) ++m_frameSerial;
    }

    std::unique_ptr<engine::SoftwareRenderer> m_inner;
    std::chrono::steady_clock::time_point m_begin;
    double m_compositing = 0;
    std::uint64_t m_frameSerial = 0;
};

// Draws a node's box before those of its children, so inner boxes lie on top of outer ones.
void drawBounds(engine::Renderer& renderer, const engine::AffineTransform& designToFrame, const engine::Node& node,
                bool hidden) {
    // Hiddenness is handed down: a child that is itself visible still gets the hidden colour below
    // a hidden parent.
    hidden = hidden || !node.isVisible();
    // The box the hit tests use: axis-aligned, in the parent's space.
    const engine::Node* parent = node.getParent();
    const engine::AffineTransform parentToFrame =
        parent ? designToFrame.after(parent->nodeToWorldTransform()) : designToFrame;
    // A root has no parent space, so its content rectangle goes through its own transform and the
    // result is taken as design points.
    const engine::Rect box = parent ? node.boundingBox()
                                    : node.nodeToParentTransform().applyToRect(engine::Rect(
                                          0, 0, node.getContentSize().width, node.getContentSize().height));
    renderer.strokeRect(box, parentToFrame, hidden ? kHiddenBox : kShownBox);
    for (const engine::Node* child : node.getChildren()) drawBounds(renderer, designToFrame, *child, hidden);
}

}  // namespace

// --- public functions ---------------------------------------------------------------

std::string Session::sceneName(const engine::Scene* scene) {
    // A scene that has children is named after the first one, so a plain scene wrapping a layer
    // shows the layer's type. An empty scene shows its own type.
    if (!scene) return "none";
    if (!scene->getChildren().empty()) return scene->getChildren().front()->typeName();
    return scene->typeName();
}

// The hooks set here capture this session, so it must stay at its address while they are
// installed.
Session::Session(SessionConfig config, Trace& trace) : m_config(std::move(config)), m_trace(trace) {
    // Has to come first: it empties the log sink, which would undo the one installed below.
    resetEngine();
    std::error_code ec;
    // The error_code form keeps a file system error from throwing out of the constructor; a folder
    // that already exists is no error.
    std::filesystem::create_directories(m_config.dataDir, ec);
    engine::FileSystem::setAssetRoot(m_config.assetDir);
    engine::FileSystem::setWritablePath(m_config.dataDir);
    // Seeded before start brings up the first scene, so that the scene already draws from the
    // configured seed.
    engine::Random::seed(m_config.seed);
    // A run that composites only its shots decodes only what a shot shows:
    // the other pictures are sized from their headers and never decoded.
    engine::Texture2D::setDecodeAhead(m_config.drawEveryFrame);

    engine::setLogSink([this](const std::string& line) {
        traceEvent("log: " + line);
        if (m_config.echoLog) std::cerr << line << '\n';
    });
    engine::AudioEngine::instance().setObserver(
        [this](const engine::AudioEvent& event) { traceEvent(engine::formatAudioEvent(event)); });
    engine::KeyValueStore::instance().setObserver(
        [this](const engine::StoreEvent& event) { traceEvent(engine::formatStoreEvent(event)); });

    // Needs the writable path set above. The host gets a function for the time, not a value, so it
    // can ask for the current time whenever it needs it.
    m_host = std::make_unique<DesktopHost>(engine::FileSystem::writablePath(), [this] { return time(); });
    // The bridge gets a bare pointer; m_host remains the owner.
    engine::HostBridge::setBackend(m_host.get());
    engine::HostBridge::setObserver(
        [this](const engine::HostEvent& event) { traceEvent(engine::formatHostEvent(event)); });
    engine::setMessageBoxHandler([this](const std::string& text, const std::string& title) {
        traceEvent(engine::formatMessageBox(text, title));
        m_host->showMessage(title, text);
    });

    auto& director = engine::Director::instance();
    auto timed = std::make_unique<TimedRenderer>(std::make_unique<engine::SoftwareRenderer>());
    // These three addresses are taken before the wrapper moves into the director. Only ownership
    // moves, the object stays where it is, so they hold for as long as the director keeps this
    // renderer.
    m_renderer = &timed->inner();
    m_compositing = &timed->compositing();
    m_frameSerial = &timed->frameSerial();
    director.setRenderer(std::move(timed));
    director.setSceneChangedHook([this](engine::Scene* running) {
        // A transition scene holds two scenes for a while; the trace names
        // the scene that is running once it is over.
        if (running && running->isTransition()) return;
        traceEvent("scene: " + sceneName(running));
    });
    director.setOverlayHook(
        [this](engine::Renderer& renderer, const engine::AffineTransform& root) { drawOverlay(renderer, root); });
    tavolin::registerAllScenes();
}

// The engine is reset in the body, while the members that the hooks use still exist. The trace is
// held by reference and must outlive the session.
Session::~Session() {
    (void)failedShots();  // shots still being written end first (their log lines go to the trace)
    m_trace.flush();
    resetEngine();
}

// Used at both ends of a session. The sink is dropped last, so that lines logged during the
// application's reset still reach it.
void Session::resetEngine() {
    tavolin::resetApplication();
    engine::setLogSink({});
}

void Session::useAudioDevice(std::unique_ptr<engine::AudioDevice> device) {
    engine::AudioEngine::instance().setDevice(std::move(device));
}

double Session::time() const { return engine::Director::instance().getTotalTime(); }

void Session::traceEvent(const std::string& event) { m_trace.write(time(), event); }

// Works once; later calls return without doing anything.
void Session::start(bool shotFollows) {
    if (m_started) return;
    m_started = true;
    tavolin::AppConfig app;
    // Empty settings leave the defaults of AppConfig in place.
    if (!m_config.trackingId.empty()) app.trackingId = m_config.trackingId;
    if (!m_config.startScene.empty()) app.firstScene = m_config.startScene;
    tavolin::nativeOnLoad(nullptr);
    tavolin::nativeSurfaceCreated(m_config.frameWidth, m_config.frameHeight, app);
    // The start-up frame: the first scene enters at time 0.
    frame(0, shotFollows);
    if (m_config.bannerPercent) {
        const int percent = *m_config.bannerPercent;
        m_host->setBanner(percent,
                          m_config.bannerAtTop ? DesktopHost::BannerSide::Top : DesktopHost::BannerSide::Bottom);
        // A device's host records the banner's side where the game's view
        // step reads it, then reports the height left for the game view.
        // A fixed key the store always takes.
        (void)engine::KeyValueStore::instance().setBoolForKey("Ad_Gravity_Bottom", !m_config.bannerAtTop);
        // The banner's share becomes the game's share: a banner of 15 percent sends "85".
        tavolin::AndroidJNI::ScaleMyView(std::to_string(100 - percent));
    }
}

// The compositing time is zeroed first because a step that draws nothing does not reach endFrame,
// and the last drawn frame's time would be reported again.
void Session::frame(double seconds, bool draw) {
    const auto start = std::chrono::steady_clock::now();
    *m_compositing = 0;
    m_host->advance(seconds);
    // With drawEveryFrame set, the draw argument makes no difference.
    engine::Director::instance().stepFrame(seconds, draw || m_config.drawEveryFrame);
    engine::AudioEngine::instance().update(seconds);
    m_times.step = secondsSince(start);
    m_times.compositing = *m_compositing;
}

void Session::touch(engine::TouchPhase phase, int id, float gx, float gy) {
    const engine::Vec2 view = engine::Director::instance().convertToUI({gx, gy});
    const engine::TouchPoint point{id, view.x, view.y};
    // The span points at a local variable, so it is valid only during this call.
    touchPixels(phase, std::span<const engine::TouchPoint>(&point, 1));
}

void Session::touchPixels(engine::TouchPhase phase, std::span<const engine::TouchPoint> points) {
    engine::Director::instance().handleTouches(phase, points);
}

void Session::backKey() { engine::Director::instance().handleBackKey(); }

void Session::background() {
    if (auto* app = tavolin::AppDelegate::instance()) app->applicationDidEnterBackground();
}

void Session::foreground() {
    if (auto* app = tavolin::AppDelegate::instance()) app->applicationWillEnterForeground();
}

// Uses the view's present size, which may differ from the one at start. Without a view it takes
// the configured size, which setFrameSize keeps up to date.
void Session::surfaceRecreated() {
    const engine::View* view = engine::Director::instance().getView();
    const engine::Size size =
        view ? view->getFrameSize() : engine::Size(float(m_config.frameWidth), float(m_config.frameHeight));
    tavolin::nativeSurfaceCreated(int(size.width), int(size.height));
}

// The argument reaches only ScaleMyView; the other callbacks ignore it.
void Session::hostCallback(HostCallback callback, const std::string& argument) {
    switch (callback) {
        case HostCallback::ScaleMyView:
            tavolin::AndroidJNI::ScaleMyView(argument);
            break;
        case HostCallback::SaveShareCallback:
            tavolin::AndroidJNI::saveShareCallback();
            break;
        case HostCallback::IsAdColonyAdAvailable:
            tavolin::AndroidJNI::isAdColonyAdAvailable();
            break;
        case HostCallback::AdColonyVideoShown:
            tavolin::AndroidJNI::AdColonyVideoShown();
            break;
    }
}

// An unknown name is logged and otherwise ignored; the log sink carries the line into the trace.
void Session::hostCallback(const std::string& name, const std::string& argument) {
    if (const HostCallbackInfo* info = findHostCallback(name)) {
        hostCallback(info->callback, argument);
    } else {
        engine::log("Session: no host callback named %s", name.c_str());
    }
}

// True does not always mean a written file: without a shots folder nothing is written, and a shot
// handed to the workers may still fail later. Such a failure shows up in failedShots.
bool Session::shot(const std::string& fileName) {
    // Traced before the folder is checked, so the trace has this line with or without a shots
    // folder.
    traceEvent("shot: \"" + fileName + "\"");
    if (m_config.shotsDir.empty()) {
        if (!m_warnedNoShots) std::cerr << "tavolin: no --shots folder given; shots are not written\n";
        m_warnedNoShots = true;
        return true;
    }
    const std::string path = (std::filesystem::path(m_config.shotsDir) / fileName).string();
    const engine::FramePixels frame = m_renderer->frame();
    // A custom shot writer takes precedence over the workers. A frame without pixels also goes the
    // direct way below, where a failure is reported at once.
    if (m_config.writeShotsBehind && !m_shotWriter && frame.pixels) {
        // Encoding a shot costs many frames of play: the workers do it while
        // the script goes on, a few shots at a time so memory stays bounded.
        std::vector<std::uint32_t> pixels;
        // Reuses the memory of a finished shot, so a long run of shots does not allocate a whole
        // frame each time.
        if (!m_shotBuffers.empty()) {
            pixels = std::move(m_shotBuffers.back());
            m_shotBuffers.pop_back();
        }
        // A copy, because later frames are drawn while the worker encodes this one. The sizes are
        // widened before multiplying, so the product is not computed in int.
        pixels.assign(frame.pixels, frame.pixels + std::size_t(frame.width) * std::size_t(frame.height));
        // The new shot starts before the limit is applied: with six in flight a seventh begins,
        // then the loop waits for the oldest, which leaves six.
        m_shotsInFlight.push_back(engine::PictureSave::start(path, std::move(pixels), frame.width, frame.height));
        while (m_shotsInFlight.size() > kShotsInFlight) finishOldestShot();
        return true;
    }
    const bool ok = m_shotWriter ? m_shotWriter(path) : m_renderer->saveFramePng(path);
    if (!ok) {
        ++m_failedShots;
        std::cerr << "tavolin: cannot write the shot \"" << path << "\"\n";
    }
    return ok;
}

// Expects at least one shot in flight; it waits for the one that was started first.
void Session::finishOldestShot() {
    const std::shared_ptr<engine::PictureSave> save = std::move(m_shotsInFlight.front());
    m_shotsInFlight.pop_front();
    if (!save->finish()) {
        ++m_failedShots;
        std::cerr << "tavolin: cannot write the shot \"" << save->path() << "\"\n";
    }
    // Taken back only after finish, when the worker is done with the pixels, and kept for the next
    // shot even if writing failed.
    m_shotBuffers.push_back(save->takeBuffer());
}

// Not a plain getter: it waits for the shots still in flight, so the count is complete. The
// destructor calls it just for that wait.
int Session::failedShots() {
    while (!m_shotsInFlight.empty()) finishOldestShot();
    return m_failedShots;
}

void Session::present(const std::string& scene, std::optional<int> kind, double seconds) {
    engine::Scene* next = tavolin::createScene(scene);
    if (!next) {
        engine::log("Session: no scene named %s to present", scene.c_str());
        return;
    }
    // Seconds count only together with a kind; without one, presentScene is called with the scene
    // alone.
    if (kind) {
        presentScene(next, *kind, seconds);
    } else {
        presentScene(next);
    }
}

void Session::play(const StepAction& action, bool shotFollows) {
    // A step type without a branch here would do nothing, so a new one needs its own.
    std::visit(
        [this, shotFollows](const auto& step) {
            using T = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<T, TouchStep>) {
                touch(step.phase, step.id, step.x, step.y);
            } else if constexpr (std::is_same_v<T, FramesStep>) {
                // Only the last frame is asked to draw for the shot: of 60 frames, the first 59
                // are stepped without that request. A count of 0 plays nothing and so draws
                // nothing.
                for (long i = 0; i < step.count; ++i) frame(kScriptFrameSeconds, shotFollows && i + 1 == step.count);
            } else if constexpr (std::is_same_v<T, BackKeyStep>) {
                backKey();
            } else if constexpr (std::is_same_v<T, LifecycleStep>) {
                step.background ? background() : foreground();
            } else if constexpr (std::is_same_v<T, SurfaceRecreatedStep>) {
                surfaceRecreated();
            } else if constexpr (std::is_same_v<T, HostStep>) {
                // A missing argument becomes an empty string.
                hostCallback(step.callback, step.argument.value_or(""));
            } else if constexpr (std::is_same_v<T, ShotStep>) {
                (void)shot(step.fileName);  // a failed shot is said and counted; the script goes on
            } else if constexpr (std::is_same_v<T, PresentStep>) {
                present(step.scene, step.kind, step.seconds);
            }
        },
        action);
}

bool Session::saveStore() {
    auto& store = engine::KeyValueStore::instance();
    // Removed first so that the flush adds nothing to the trace. It is not put back, so later
    // store events go untraced and this belongs at the end of a run.
    store.setObserver({});
    if (store.flush()) return true;
    std::cerr << "tavolin: cannot save the store in \"" << m_config.dataDir << "\"; its old file is kept\n";
    return false;
}

// The configuration changes even when there is no view yet, so a later start uses the new size.
void Session::setFrameSize(int widthPx, int heightPx) {
    if (engine::View* view = engine::Director::instance().getView())
        view->setFrameSize(float(widthPx), float(heightPx));
    m_config.frameWidth = widthPx;
    m_config.frameHeight = heightPx;
}

// The host draws last, so whatever it shows lies over the node boxes.
void Session::drawOverlay(engine::Renderer& renderer, const engine::AffineTransform& designToFrame) {
    if (m_showBounds)
        if (const engine::Scene* scene = engine::Director::instance().getRunningScene())
            drawBounds(renderer, designToFrame, *scene, false);
    m_host->draw(renderer, designToFrame);
}

}  // namespace desktop
