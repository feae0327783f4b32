#include "X11Present.h"

#if TAVOLIN_X11_PRESENT

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <vector>

#include "FrameUpload.h"

namespace desktop {

namespace {

/// Longest wait for the server to finish a request before presenting
/// through it is given up.
constexpr int kServerTimeoutMs = 2000;

/// Set by the error handler while a request that may fail is checked.
bool g_requestFailed = false;

int noteError(Display*, XErrorEvent*) {
    g_requestFailed = true;
    return 0;
}

}  // namespace

struct X11Present::State {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int completionType = 0;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    int pending = 0;  // requests the server has not finished

    ~State() {
        dropImage();
        if (gc) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
    }

    /// Takes the completion notices that have come in, without waiting.
    void takeCompletions() {
        while (pending > 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == completionType) --pending;
        }
    }

    /// Waits until the server is done with every request; false on a timeout.
    bool waitIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerTimeoutMs);
        while (pending > 0) {
            takeCompletions();
            if (pending == 0) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            (void)poll(&fd, 1, int(left.count()));
        }
        return true;
    }

    void dropImage() {
        if (!image) return;
        if (attached) {
            (void)waitIdle();
            XShmDetach(display, &segment);
            XSync(display, False);
        }
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
        segment = {};
        attached = false;
        pending = 0;
    }

    /// A shared image of that size; false with `whyNot` set when there is none.
    bool makeImage(int width, int height, std::string& whyNot) {
        dropImage();
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width),
                                unsigned(height));
        if (!image) {
            whyNot = "no shared image could be made for the window";
            return false;
        }
        // Our frame's layout: 32-bit pixels, red, green and blue bytes from
        // high to low, in this machine's byte order.
        const bool littleEndian = std::endian::native == std::endian::little;
        if (image->bits_per_pixel != 32 || image->red_mask != 0xff0000ul || image->green_mask != 0xff00ul ||
            image->blue_mask != 0xfful || (image->byte_order == LSBFirst) != littleEndian) {
            whyNot = "the window's pixels (depth " + std::to_string(depth) + ") are not in our 32-bit layout";
            dropImage();
            return false;
        }
        segment.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
        if (segment.shmid < 0) {
            whyNot = std::string("no shared memory for the frame: ") + std::strerror(errno);
            dropImage();
            return false;
        }
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
            whyNot = std::string("no shared memory for the frame: ") + std::strerror(errno);
            shmctl(segment.shmid, IPC_RMID, nullptr);
            dropImage();
            return false;
        }
        segment.readOnly = True;
        // A server on another machine cannot attach: that is an error
        // event, not a return value.
        g_requestFailed = false;
        XErrorHandler previous = XSetErrorHandler(noteError);
        const bool sent = XShmAttach(display, &segment) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        // Gone as soon as both sides let go of it.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        attached = sent && !g_requestFailed;
        if (!attached) {
            whyNot = "the X server cannot attach our shared memory, as on a display on another machine";
            dropImage();
            return false;
        }
        std::memset(image->data, 0, std::size_t(image->bytes_per_line) * std::size_t(height));
        return true;
    }
};

X11Present::X11Present(std::unique_ptr<State> state) : m_state(std::move(state)) {}

X11Present::~X11Present() = default;

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window, int width, int height, std::string& whyNot) {
    whyNot.clear();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || std::strcmp(driver, "x11") != 0) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!state->display) {
        whyNot = "cannot open a second connection to the X server";
        return nullptr;
    }
    state->window = info.info.x11.window;
    // Asked first because it is silent: the version query on a server
    // without the extension writes Xlib's own line to standard error.
    if (!XShmQueryExtension(state->display)) {
        whyNot = "the X server has no MIT-SHM extension";
        return nullptr;
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes attributes;
    if (!XShmQueryVersion(state->display, &major, &minor, &pixmaps) ||
        !XGetWindowAttributes(state->display, state->window, &attributes)) {
        whyNot = "the X server did not answer about the window";
        return nullptr;
    }
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->completionType = XShmGetEventBase(state->display) + ShmCompletion;
    state->gc = XCreateGC(state->display, state->window, 0, nullptr);
    if (!state->gc) {
        whyNot = "the X server gave no graphics context for the window";
        return nullptr;
    }
    if (!state->makeImage(width, height, whyNot)) return nullptr;
    return std::unique_ptr<X11Present>(new X11Present(std::move(state)));
}

bool X11Present::resize(int width, int height) {
    std::string whyNot;
    return m_state->makeImage(width, height, whyNot);
}

int X11Present::width() const { return m_state->image ? m_state->image->width : 0; }
int X11Present::height() const { return m_state->image ? m_state->image->height : 0; }
std::size_t X11Present::pitch() const { return m_state->image ? std::size_t(m_state->image->bytes_per_line) : 0; }

const std::uint8_t* X11Present::shownPixels() {
    if (!m_state->image || !m_state->waitIdle()) return nullptr;
    return reinterpret_cast<const std::uint8_t*>(m_state->image->data);
}

bool X11Present::busy() {
    m_state->takeCompletions();
    return m_state->pending > 0;
}

int X11Present::present(const engine::FramePixels& frame, bool all) {
    State& s = *m_state;
    if (!s.image || frame.width != s.image->width || frame.height != s.image->height) return -1;
    // The server may still be reading the rows about to be written.
    if (!s.waitIdle()) {
        std::cerr << "tavolin: the X server did not finish showing a frame; presenting through SDL from now on\n";
        return -1;
    }
    const std::vector<RowSpan> spans = updateChangedRows(frame, s.image->data, pitch(), all);
    int rows = 0;
    for (const RowSpan& span : spans) {
        // One completion notice each; only the last is needed, but the
        // count keeps the wait simple.
        XShmPutImage(s.display, s.window, s.gc, s.image, 0, span.first, 0, span.first, unsigned(frame.width),
                     unsigned(span.count), True);
        ++s.pending;
        rows += span.count;
    }
    if (!spans.empty()) XFlush(s.display);
    return rows;
}

}  // namespace desktop

#else  // built without the X11 libraries: SDL's window surface only

namespace desktop {

struct X11Present::State {};
X11Present::X11Present(std::unique_ptr<State> state) : m_state(std::move(state)) {}
X11Present::~X11Present() = default;
std::unique_ptr<X11Present> X11Present::open(SDL_Window*, int, int, std::string& whyNot) {
    whyNot.clear();
    return nullptr;
}
bool X11Present::resize(int, int) { return false; }
int X11Present::present(const engine::FramePixels&, bool) { return -1; }
int X11Present::width() const { return 0; }
int X11Present::height() const { return 0; }
const std::uint8_t* X11Present::shownPixels() { return nullptr; }
bool X11Present::busy() { return false; }
std::size_t X11Present::pitch() const { return 0; }

}  // namespace desktop

#endif
