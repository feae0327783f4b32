#include "engine/BackgroundWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

// --- internal ---------------------------------------------------------------------

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHaveThreads = false;
#else
constexpr bool kHaveThreads = true;
#endif

std::atomic<bool> g_enabled{true};
/// Jobs taken and not yet run to the end, changed under the workers' lock
/// and read without it (busy() must not start the workers).
std::atomic<std::size_t> g_unfinished{0};

/// Cores this process may run on. The machine's count is not it when the
/// process is held to fewer (taskset, a container's cpuset): workers beyond
/// them would take turns with the engine thread on its own core.
unsigned usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

/// Puts the calling worker thread behind the engine thread. A worker woken
/// by a post() lands on the engine thread's core as often as not, and as a
/// thread that has slept it would take the core from the engine thread for
/// a whole scheduling period (6 ms measured, in the tap that starts a
/// share); batch scheduling takes away that right to preempt on waking, and
/// a lower priority gives the engine thread most of a core they do share.
/// Where this is refused the worker runs as it was.
void yieldToEngineThread() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    const sched_param normal{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    constexpr int kWorkerNice = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
#endif
}

class Workers {
public:
    Workers() {
        // Leave a core to the engine thread; a few workers are plenty for
        // pictures, and a shared machine gets no more than it needs.
        const unsigned cores = std::max(2u, usableCores());
        const unsigned count = std::clamp(cores - 1u, 1u, 3u);
        for (unsigned i = 0; i < count; ++i) m_threads.emplace_back([this] { run(); });
    }
    ~Workers() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            g_unfinished.fetch_add(1, std::memory_order_relaxed);
        }
        m_wake.notify_one();
    }

    void drain() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [] { return g_unfinished.load(std::memory_order_relaxed) == 0; });
    }

private:
    void run() {
        yieldToEngineThread();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, nothing left
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // whatever the job held goes before it counts as done
            lock.lock();
            if (g_unfinished.fetch_sub(1, std::memory_order_release) == 1) m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

/// Sliced work waiting for the engine thread, the first being worked on,
/// each with the number of the runSlices() call it was posted before, the
/// game time since, and the call that last ran it. Only the engine thread
/// runs slices; the lock keeps busy() safe anywhere.
struct Sliced {
    std::uint64_t postedBefore = 0;
    double sincePosted = 0;
    std::uint64_t lastRound = std::numeric_limits<std::uint64_t>::max();
    std::function<bool(const BackgroundWork::SliceClock&)> slice;
};
std::mutex g_slicesMutex;
std::deque<Sliced> g_slices;
std::uint64_t g_sliceRounds = 0;

/// Runs the first waiting slice, unless it was posted since runSlices()
/// call number `round` - 1; true when there was one to run.
bool runOneSlice(std::uint64_t round, double frameSeconds) {
    Sliced first;
    {
        std::lock_guard lock(g_slicesMutex);
        if (g_slices.empty() || g_slices.front().postedBefore >= round) return false;
        first = std::move(g_slices.front());
        g_slices.pop_front();
    }
    const bool firstThisFrame = first.lastRound != round;
    first.lastRound = round;
    if (!first.slice({first.sincePosted, frameSeconds, firstThisFrame})) {
        // Not done: back at the front, ahead of anything posted meanwhile.
        std::lock_guard lock(g_slicesMutex);
        g_slices.push_front(std::move(first));
    }
    return true;
}

Workers& workers() {
    static Workers w;  // started on first use, joined at exit
    return w;
}

}  // namespace

// --- public functions -------------------------------------------------------------

bool BackgroundWork::post(std::function<void()> job) {
    if (!available() || !job) return false;
    workers().post(std::move(job));
    return true;
}

bool BackgroundWork::available() { return kHaveThreads && g_enabled.load(std::memory_order_relaxed); }

void BackgroundWork::setEnabled(bool on) { g_enabled.store(on, std::memory_order_relaxed); }

void BackgroundWork::drain() {
    if (kHaveThreads) workers().drain();
    while (runOneSlice(std::numeric_limits<std::uint64_t>::max(), 0)) {
    }
}

bool BackgroundWork::busy() {
    if (g_unfinished.load(std::memory_order_acquire) != 0) return true;
    std::lock_guard lock(g_slicesMutex);
    return !g_slices.empty();
}

bool BackgroundWork::postSlices(std::function<bool(const SliceClock&)> slice) {
    if (available() || !slice) return false;
    std::lock_guard lock(g_slicesMutex);
    Sliced work;
    work.postedBefore = g_sliceRounds;
    work.slice = std::move(slice);
    g_slices.push_back(std::move(work));
    return true;
}

void BackgroundWork::runSlices(double seconds, double frameSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                              std::chrono::duration<double>(seconds));
    std::uint64_t round = 0;
    {
        // Work posted since the last call waits for the next: the frame
        // after the tap that posted it has the tap's cost already.
        std::lock_guard lock(g_slicesMutex);
        round = g_sliceRounds++;
        // Work posted before the last call counts this frame's time: a timer
        // started beside the post sees the same frames.
        for (Sliced& work : g_slices)
            if (work.postedBefore < round) work.sincePosted += std::max(0.0, frameSeconds);
    }
    while (runOneSlice(round, frameSeconds) && std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace engine
