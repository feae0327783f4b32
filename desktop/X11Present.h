#pragma once
// Presenting straight to the X server through shared memory, without
// waiting for it. SDL's window surface waits for the server after every
// frame (a round trip each time, which a busy machine makes several
// milliseconds long); here the frame's changed rows go into an image the
// server shares with us, the server is asked to show them, and the only wait
// is for the previous request to be done before those rows are written
// again, a frame later, when it almost always is. Uses its own connection to
// the server, so the completion notices are not lost in SDL's event queue.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/SoftwareRenderer.h"

struct SDL_Window;

namespace desktop {

class X11Present {
public:
    /// Set up for `window` at `width` x `height` pixels; nullptr when the
    /// window is not on X11 or the server cannot share memory with us in
    /// our pixel layout (the caller then uses SDL's window surface). In the
    /// second case `whyNot` says what was missing, for the one line the
    /// caller writes; it stays empty when there is no X server to ask.
    [[nodiscard]] static std::unique_ptr<X11Present> open(SDL_Window* window, int width, int height,
                                                          std::string& whyNot);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    /// A new image for a new window size; false when that failed (nothing
    /// can be shown through this any more).
    [[nodiscard]] bool resize(int width, int height);
    /// The server has not finished the last frame sent yet (a busy server);
    /// does not wait.
    [[nodiscard]] bool busy();
    /// Shows the rows of `frame` that differ from what was shown (every row
    /// with `all`), once the server is done with the last frame sent. The frame must have the image's size. Returns the
    /// rows sent, or -1 when the server did not take them (nothing can be shown through this any more).
    [[nodiscard]] int present(const engine::FramePixels& frame, bool all);

    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    /// What was last shown: rows of 4-byte pixels in our layout (the alpha
    /// byte may be anything), pitch() bytes apart. Waits for the server to
    /// be done with it.
    [[nodiscard]] const std::uint8_t* shownPixels();
    [[nodiscard]] std::size_t pitch() const;

private:
    struct State;
    explicit X11Present(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace desktop
