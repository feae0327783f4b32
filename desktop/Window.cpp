#include "Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "FrameStats.h"
#include "FrameUpload.h"
#include "X11Present.h"
#include "engine/Image.h"
#include "engine/SoftwareRenderer.h"
#include "sdl/SdlAudioDevice.h"

namespace desktop {

namespace {

// --- constants ----------------------------------------------------------------------

/// Window height at most this share of the usable screen height.
constexpr double kScreenShare = 0.92;
/// Largest and smallest window height chosen at start, in pixels.
constexpr int kMaxStartHeight = 1024;
constexpr int kMinStartHeight = 320;
/// Frame time of the game (the animation interval), in seconds.
constexpr double kFrameSeconds = 1.0 / 60.0;
/// A stall longer than this is not made up for by running frames back to back.
constexpr double kMaxLag = 0.1;
/// Longest frame step of interactive play, in seconds (a dragged window).
constexpr double kMaxStep = 0.25;
/// Touch id of the mouse; touch-screen fingers count from 1.
constexpr int kMouseTouchId = 0;

// --- types --------------------------------------------------------------------------

class Window {
public:
    Window(const Options& options, Trace& trace) : m_options(options), m_trace(trace) {}
    // Both are kept by reference for the window's whole life.
    Window(const Options&& options, Trace& trace) = delete;
    ~Window();
    /// False (with the reason on standard error) when no window can be opened.
    [[nodiscard]] bool open();
    [[nodiscard]] int run(SessionConfig config, const Script* script);

private:
    void startSession(SessionConfig config);
    void handle(const SDL_Event& event);
    /// Shows the session's frame: only the rows that changed since the last
    /// frame shown, nothing when none did. Unless `wait`, a frame is let go
    /// while the X server is still busy with the last one (the next frame
    /// is shown instead).
    void present(bool wait = false);
    /// The next present() sends the whole frame (what the window shows is
    /// not known).
    void presentAllNext() { m_presentAll = true; }
    [[nodiscard]] bool saveWindow(const std::string& path);
    void screenshot();
    void sendTouch(engine::TouchPhase phase, int id, float xPx, float yPx);
    /// Window coordinates (SDL's points) to frame pixels.
    [[nodiscard]] std::pair<float, float> toPixels(int x, int y) const;
    void resized();
    void goBackground();
    void goForeground();

    const Options& m_options;
    Trace& m_trace;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<Session> m_session;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    bool m_quit = false;
    bool m_background = false;
    bool m_mouseDown = false;
    std::map<SDL_FingerID, int> m_fingers;
    std::map<int, std::pair<float, float>> m_lastTouch;  // fingers down, by touch id, in frame pixels
    int m_nextFinger = 1;
    int m_screenshots = 0;
    FrameStats m_stats;
    bool m_presentAll = true;
    std::uint64_t m_shownSerial = 0;         // the session's frame serial last shown
    const void* m_shownPixels = nullptr;     // the window surface's pixels it was shown in
    std::vector<std::uint32_t> m_shownCopy;  // what is shown, for a surface not in our layout
    std::vector<SDL_Rect> m_rects;
    std::unique_ptr<X11Present> m_x11;  // presenting without SDL's wait, when on X11
};

// --- internal functions -------------------------------------------------------------

Window::~Window() {
    m_session.reset();
    // Before the window goes: a frame the server has not drawn yet would
    // otherwise find no window, an error that ends the process.
    m_x11.reset();
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
}

bool Window::open() {
    // SDL falls back on its offscreen or dummy driver when it finds no
    // display: a window nobody sees, that never ends. Those count as no
    // display unless SDL_VIDEODRIVER asked for them.
    const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
    const bool driverAsked = askedDriver && *askedDriver;
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* noDisplay =
        "tavolin: no display to open a window on; run it on a display, or play a script with "
        "--headless --script FILE (or --headless --tour)";
    if (!driverAsked && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::cerr << noDisplay << " (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return false;
    }
    // Each finger once: no mouse events made from touches, no touches from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window surface as SDL's own image of the window, which shows the
    // rows asked for. Where SDL finds OpenGL it backs the surface with a
    // texture instead, uploaded and drawn whole on every update whatever the
    // rows; with a software OpenGL (Mesa's, on a machine without a GPU driver
    // or under Xvfb) that drawing took most of every frame on the CPU. The
    // frame is the window's size, so there is nothing for a GPU to scale.
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << noDisplay << " (" << SDL_GetError() << ")\n";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    if (!driverAsked && (driverName.empty() || driverName == "offscreen" || driverName == "dummy")) {
        std::cerr << noDisplay << " (SDL found only its \"" << driverName << "\" video driver)\n";
        return false;
    }
    int width = m_options.frameWidth, height = m_options.frameHeight;
    if (!m_options.frameSizeGiven) {
        // Portrait 3:4, as tall as fits on the screen.
        SDL_Rect usable{0, 0, 768, 1024};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 768, 1024};
        height = std::clamp(int(usable.h * kScreenShare), kMinStartHeight, kMaxStartHeight);
        height -= height % 4;
        width = height * 3 / 4;
    }
    m_window = SDL_CreateWindow("Tavolin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        std::cerr << "tavolin: cannot open a window (" << SDL_GetError() << ")\n";
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) {
        std::cerr << "tavolin: the window has no surface to draw on (" << SDL_GetError() << ")\n";
        return false;
    }
    m_pixelWidth = surface->w;
    m_pixelHeight = surface->h;
    // TAVOLIN_PRESENT=sdl keeps SDL's own presenting (for comparing the two).
    const char* presenting = std::getenv("TAVOLIN_PRESENT");
    if (!(presenting && std::strcmp(presenting, "sdl") == 0)) {
        std::string whyNot;
        m_x11 = X11Present::open(m_window, m_pixelWidth, m_pixelHeight, whyNot);
        // On X11 without it the game still plays, through SDL's slower way.
        if (!m_x11 && !whyNot.empty())
            std::cerr << "tavolin: cannot hand frames to the X server through shared memory (" << whyNot
                      << "); presenting through SDL\n";
    }
    return true;
}

// Needs the pixel size from open(). It overwrites the frame size in the config, so a size set by
// the caller does not reach the session.
void Window::startSession(SessionConfig config) {
    config.frameWidth = m_pixelWidth;
    config.frameHeight = m_pixelHeight;
    // The echo is off in one case: the trace is enabled and its path is "-", meaning standard
    // output.
    config.echoLog = !m_trace.enabled() || m_options.tracePath != "-";
    m_session = std::make_unique<Session>(std::move(config), m_trace);
    if (!m_options.headless) m_session->useAudioDevice(std::make_unique<engine::SdlAudioDevice>());
    // The writer is in place before start(), and capturing this is fine because the window owns
    // the session and outlives it.
    m_session->setShotWriter([this](const std::string& path) { return saveWindow(path); });
    m_session->start();
    // Shows what start() has drawn before the loop begins; without a frame of the right size,
    // present() simply returns.
    present();
}

// Scales by surface pixels per point on each axis. With a window 800 points wide and a surface of
// 1600 pixels, x = 100 becomes 200. A zero window size gives a factor of 1 instead of a division
// by zero.
std::pair<float, float> Window::toPixels(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    const float sx = w > 0 ? float(m_pixelWidth) / float(w) : 1.f;
    const float sy = h > 0 ? float(m_pixelHeight) / float(h) : 1.f;
    return {float(x) * sx, float(y) * sy};
}

// Mouse and finger events both pass through here, which keeps m_lastTouch equal to the set of
// touches the session believes are down. goBackground() depends on that to cancel them.
void Window::sendTouch(engine::TouchPhase phase, int id, float xPx, float yPx) {
    if (phase == engine::TouchPhase::Began || phase == engine::TouchPhase::Moved) {
        m_lastTouch[id] = {xPx, yPx};
    } else {
        m_lastTouch.erase(id);
    }
    const engine::TouchPoint point{id, xPx, yPx};
    // The span covers one local point, so it is valid just for the duration of this call.
    m_session->touchPixels(phase, std::span<const engine::TouchPoint>(&point, 1));
}

void Window::resized() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    m_pixelWidth = surface->w;
    m_pixelHeight = surface->h;
    if (m_x11 && !m_x11->resize(m_pixelWidth, m_pixelHeight)) {
        std::cerr << "tavolin: cannot share a frame image with the X server at the new size; presenting through SDL\n";
        m_x11.reset();
    }
    m_session->setFrameSize(m_pixelWidth, m_pixelHeight);
}

// Touches are cancelled before the session is paused, so the game sees them end while it is still
// in the foreground.
void Window::goBackground() {
    if (m_background) return;
    m_background = true;
    // Fingers down when the window goes away will never be lifted here.
    const auto down = m_lastTouch;
    // Walks a copy because sendTouch() erases the entry from m_lastTouch, which would invalidate
    // the iterator of a loop over the map itself.
    for (const auto& [id, at] : down) sendTouch(engine::TouchPhase::Cancelled, id, at.first, at.second);
    // With the ids forgotten, a late motion or lift of a cancelled finger finds no entry in
    // handle() and is ignored.
    m_fingers.clear();
    m_nextFinger = 1;
    m_mouseDown = false;
    m_session->background();
}

void Window::goForeground() {
    if (!m_background) return;
    m_background = false;
    presentAllNext();
    m_session->foreground();
}

void Window::handle(const SDL_Event& e) {
    using engine::TouchPhase;
    switch (e.type) {
        case SDL_QUIT:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
            // The display lost (or never had) the window's contents.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                presentAllNext();
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) goBackground();
            if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) goForeground();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            goBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            goForeground();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_mouseDown) break;
            m_mouseDown = true;
            {
                const auto [x, y] = toPixels(e.button.x, e.button.y);
                sendTouch(TouchPhase::Began, kMouseTouchId, x, y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
            {
                const auto [x, y] = toPixels(e.motion.x, e.motion.y);
                sendTouch(TouchPhase::Moved, kMouseTouchId, x, y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown) break;
            m_mouseDown = false;
            {
                const auto [x, y] = toPixels(e.button.x, e.button.y);
                sendTouch(TouchPhase::Ended, kMouseTouchId, x, y);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const float x = e.tfinger.x * float(m_pixelWidth), y = e.tfinger.y * float(m_pixelHeight);
            auto it = m_fingers.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (it != m_fingers.end()) break;  // a second down for a finger we know: ignore it
                const int id = m_nextFinger++;
                m_fingers.emplace(e.tfinger.fingerId, id);
                sendTouch(TouchPhase::Began, id, x, y);
            } else if (it != m_fingers.end()) {
                const int id = it->second;
                if (e.type == SDL_FINGERUP) m_fingers.erase(it);
                sendTouch(e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, id, x, y);
            }
            if (m_fingers.empty()) m_nextFinger = 1;
            break;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_BACKSPACE:
                case SDLK_AC_BACK:
                    m_session->backKey();
                    break;
                case SDLK_F1:
                    m_session->setShowBounds(!m_session->showBounds());
                    break;
                case SDLK_F12:
                    screenshot();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void Window::present(bool wait) {
    const auto start = std::chrono::steady_clock::now();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    const engine::FramePixels frame = m_session->renderer().frame();
    // Right after a resize the frame may still have the old size: show it
    // next frame rather than stretched by SDL.
    if (!surface || !frame.pixels || frame.width != surface->w || frame.height != surface->h) return;
    if (m_x11) {
        if (m_x11->width() != frame.width || m_x11->height() != frame.height) return;
        // Nothing new, or a server still busy with the last frame: the game
        // goes on rather than wait for it. The frame is not marked shown, so
        // a later one goes out even if nothing changes after it.
        if ((!m_presentAll && m_session->frameSerial() == m_shownSerial) || (!wait && m_x11->busy())) {
            m_stats.presented(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0);
            return;
        }
        const int rows = m_x11->present(frame, m_presentAll);
        if (rows >= 0) {
            m_presentAll = false;
            m_shownSerial = m_session->frameSerial();
            m_stats.presented(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                              double(rows) / double(frame.height));
            return;
        }
        // The server stopped taking frames this way: SDL's surface from now on.
        m_x11.reset();
        m_presentAll = true;
    }
    const bool all = m_presentAll || surface->pixels != m_shownPixels;
    // Nothing drew into the frame since it was shown (a paused game): it
    // holds the same pixels, and neither the rows nor the display are touched.
    if (!all && m_session->frameSerial() == m_shownSerial) {
        m_stats.presented(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0);
        return;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const Uint32 format = surface->format->format;
    std::vector<RowSpan> spans;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        // The window takes our pixel layout as it is (the frame is opaque):
        // the surface keeps the last frame shown, and only changed rows are
        // copied into it.
        spans = updateChangedRows(frame, surface->pixels, std::size_t(surface->pitch), all);
    } else {
        // Another layout: what is shown is kept in ours to compare with, and
        // only changed rows are converted.
        const std::size_t size = std::size_t(frame.width) * std::size_t(frame.height);
        const bool fresh = m_shownCopy.size() != size;
        if (fresh) m_shownCopy.assign(size, 0);
        spans = updateChangedRows(frame, m_shownCopy.data(), std::size_t(frame.width) * 4, all || fresh);
        for (const RowSpan& span : spans) {
            SDL_ConvertPixels(
                frame.width, span.count, SDL_PIXELFORMAT_ARGB8888,
                m_shownCopy.data() + std::size_t(span.first) * std::size_t(frame.width), frame.width * 4, format,
                static_cast<std::uint8_t*>(surface->pixels) + std::size_t(span.first) * std::size_t(surface->pitch),
                surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    int rows = 0;
    if (!spans.empty()) {
        m_rects.clear();
        for (const RowSpan& span : spans) {
            m_rects.push_back({0, span.first, frame.width, span.count});
            rows += span.count;
        }
        // A failed upload leaves the display behind what the surface holds:
        // the next frame sends everything again.
        m_presentAll = SDL_UpdateWindowSurfaceRects(m_window, m_rects.data(), int(m_rects.size())) != 0;
    } else {
        m_presentAll = false;
    }
    m_shownSerial = m_session->frameSerial();
    m_shownPixels = surface->pixels;
    m_stats.presented(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                      double(rows) / double(frame.height));
}

bool Window::saveWindow(const std::string& path) {
    if (m_x11) {
        // What the window shows: the image the server was last sent, with
        // the frame of this moment in it.
        present(true);
        if (!m_x11) return saveWindow(path);
        const std::uint8_t* shown = m_x11->shownPixels();
        if (!shown) return false;
        const int w = m_x11->width(), h = m_x11->height();
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels.data() + std::size_t(y) * std::size_t(w), shown + std::size_t(y) * m_x11->pitch(),
                        std::size_t(w) * 4);
        for (auto& p : pixels) p |= 0xff000000u;  // the window is opaque
        return engine::Image::savePng(path, pixels.data(), w, h);
    }
    // What the window shows, read back from its surface.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    std::vector<std::uint32_t> pixels(std::size_t(surface->w) * std::size_t(surface->h));
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int rc = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                     SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (rc != 0) return false;
    for (auto& p : pixels) p |= 0xff000000u;  // the window is opaque
    return engine::Image::savePng(path, pixels.data(), surface->w, surface->h);
}

void Window::screenshot() {
    const std::string dir = m_options.shotsDir.empty() ? m_session->config().dataDir : m_options.shotsDir;
    std::error_code ec;
    // The error code is not examined here; if the folder cannot be made, saveWindow() fails and
    // that gets reported.
    std::filesystem::create_directories(dir, ec);
    // Never overwrite an earlier screenshot.
    std::string path;
    do {
        char name[64];
        // The counter moves on with each name tried and keeps its value between calls. With 001
        // and 002 already on disk, the first screenshot of a run becomes 003. Numbers above 999
        // just get longer.
        std::snprintf(name, sizeof name, "screenshot-%03d.png", ++m_screenshots);
        path = (std::filesystem::path(dir) / name).string();
    } while (std::filesystem::exists(path, ec) && m_screenshots < 100000);
    if (saveWindow(path)) {
        std::cerr << "tavolin: screenshot saved to " << path << '\n';
    } else {
        std::cerr << "tavolin: cannot save a screenshot to " << path << '\n';
    }
}

int Window::run(SessionConfig config, const Script* script) {
    startSession(std::move(config));
    std::optional<StepCursor> cursor;
    if (script) cursor.emplace(*script);
    long framesLeft = 0;  // of the current FramesStep
    auto last = std::chrono::steady_clock::now();
    auto deadline = last;
    while (!m_quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        if (m_quit) break;

        double dt = kFrameSeconds;
        if (script) {
            // Steps between frames run at once; each frame of a wait is one frame here.
            for (Step step; framesLeft == 0 && cursor->next(step);) {
                if (const auto* frames = std::get_if<FramesStep>(&step.action)) {
                    framesLeft = frames->count;
                } else {
                    m_session->play(step.action);
                }
            }
            if (framesLeft == 0) break;  // the script has run to its end
            --framesLeft;
        } else {
            const auto now = std::chrono::steady_clock::now();
            dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxStep);
            last = now;
        }
        m_session->frame(dt);
        m_stats.stepped(m_session->lastFrameTimes());
        // A minimised window shows nothing; the paused game draws nothing new.
        if (!m_background) present();
        m_stats.frameDone();

        // Pace to the game's animation interval.
        double interval = engine::Director::instance().getAnimationInterval();
        if (!(interval > 0.001 && interval < 1.0)) interval = kFrameSeconds;
        deadline +=
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval));
        const auto now = std::chrono::steady_clock::now();
        if (deadline > now) {
            SDL_Delay(Uint32(std::chrono::duration<double, std::milli>(deadline - now).count()));
        } else if (now - deadline > std::chrono::duration<double>(kMaxLag)) {
            deadline = now;
        }
    }
    if (!m_options.statsPath.empty()) {
        std::ofstream out(m_options.statsPath);
        out << m_stats.summary();
        // Most of it is still buffered here: only the close shows a full disk.
        out.close();
        if (out.fail()) std::cerr << "tavolin: cannot write the frame figures to " << m_options.statsPath << '\n';
    }
    const int failed = m_session->failedShots();
    // A store that cannot be saved is said on standard error; the run's result
    // is the script's and the shots'.
    (void)m_session->saveStore();
    m_session.reset();
    return failed > 0 ? 1 : 0;
}

}  // namespace

// --- public functions ---------------------------------------------------------------

int runWindow(const Options& options, SessionConfig config, Trace& trace, const Script* script) {
    Window window(options, trace);
    // The destructor cleans up on this path too, after a partly completed open().
    if (!window.open()) return kNoDisplayExitStatus;
    return window.run(std::move(config), script);
}

}  // namespace desktop
