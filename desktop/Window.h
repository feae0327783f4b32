#pragma once
// The game in an SDL window. The engine composites every frame on the CPU
// exactly as in headless runs; SDL only presents the finished frame on the
// window's surface. Only the rows that changed since the last frame shown
// are copied and sent to the display, and a frame with no change sends
// nothing; an uncovered, restored or resized window gets the whole frame
// again. On X11 the rows go to the server through shared memory without
// waiting for it (X11Present.h); elsewhere, or when that cannot be set up
// (said in one line), through SDL's window surface. The frame size is the window's size in pixels and the
// design area is stretched to it (exact fit).
//
// Input: the mouse is one finger (touch id 0), a touch screen gives real
// multi-touch (ids from 1), and each finger is seen once: SDL's mouse events
// made from touches and touches made from the mouse are switched off.
// Escape and Backspace are the Back key; minimising sends the game to the
// background and restoring brings it back; F1 shows every node's bounding
// box, hidden ones included; F12 saves a screenshot of the window.

#include <string>

#include "Options.h"
#include "Script.h"
#include "Session.h"

namespace desktop {

/// Exit status when no window can be opened (no display): scripts fall
/// back to the headless tour on it.
inline constexpr int kNoDisplayExitStatus = 3;

/// Opens the window and plays until it is closed, or, when `script` is
/// given, until the script has run (in real time, at the script's fixed
/// step), then closes. The session is made here, once the window's pixel
/// size is known (it replaces the frame size in `config`). Returns the exit
/// status: 0, 1 when a shot could not be written, kNoDisplayExitStatus
/// without a display.
[[nodiscard]] int runWindow(const Options& options, SessionConfig config, Trace& trace, const Script* script);

}  // namespace desktop
