#pragma once
// A few worker threads for work that must not stall a frame: decoding the
// pictures a scene will show, encoding a saved picture. Jobs touch only the
// data they were given (never a Ref, a node or the log); the engine thread
// picks the result up.
//
// Where threads are not available (a browser build without them) or when
// turned off, post() reports false and the caller does the work itself when
// it needs the result, so results never depend on the threads. Work that
// can be cut into slices is then done between frames on the engine thread
// instead (postSlices()), a few milliseconds a frame.

#include <functional>

namespace engine {

class BackgroundWork {
public:
    /// What a slice is told of the frame it runs in.
    struct SliceClock {
        /// Game time of the frames since the one the work was posted in,
        /// this frame's included: what a timer started by the post has seen.
        double sincePosted = 0;
        /// This frame's game time (0 while paused).
        double frameSeconds = 0;
        /// True for the work's first slice in this frame.
        bool firstThisFrame = true;
    };

    /// Runs `job` on a worker thread, in the order posted. False, and the
    /// job is not taken, when there are no workers.
    static bool post(std::function<void()> job);
    /// True when post() takes jobs.
    [[nodiscard]] static bool available();
    /// Turns the workers off (false) or on again. Jobs already taken still run.
    static void setEnabled(bool on);
    /// Waits until every job taken so far has run, and runs every slice
    /// still waiting to the end (tests, clean shut-down).
    static void drain();
    /// True while a job taken (or sliced work) is waiting or running.
    [[nodiscard]] static bool busy();

    /// Where there are no workers: work cut into slices, each call of
    /// `slice` (told of its frame, see SliceClock) doing a little of it and
    /// returning true once it is all done.
    /// Slices run on the engine thread between frames (runSlices()), in the
    /// order posted. False, and nothing is taken, when there are workers:
    /// post() the work instead.
    static bool postSlices(std::function<bool(const SliceClock&)> slice);
    /// Engine thread: runs slices for about `seconds` (at least one, when
    /// any are waiting), leaving those posted since the last call for the
    /// next. The director calls it after every frame, with the frame's game
    /// time (`frameSeconds`), which is what the slices' clocks count.
    static void runSlices(double seconds, double frameSeconds = 0);
};

}  // namespace engine
