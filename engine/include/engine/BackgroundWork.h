#pragma once
// A few worker threads for work that must not stall a frame: decoding the
// pictures a scene will show, encoding a saved picture. Jobs touch only the
// data they were given (never a Ref, a node or the log); the engine thread
// picks the result up.
//
// Where threads are not available (a browser build without them) or when
// turned off, post() reports false and the caller does the work itself when
// it needs the result, so results never depend on the threads.

#include <functional>

namespace engine {

class BackgroundWork {
public:
    /// Runs `job` on a worker thread, in the order posted. False, and the
    /// job is not taken, when there are no workers.
    static bool post(std::function<void()> job);
    /// True when post() takes jobs.
    [[nodiscard]] static bool available();
    /// Turns the workers off (false) or on again. Jobs already taken still run.
    static void setEnabled(bool on);
    /// Waits until every job taken so far has run (tests, clean shut-down).
    static void drain();
    /// True while a job taken is waiting or running.
    [[nodiscard]] static bool busy();
};

}  // namespace engine
