#include "engine/PictureSave.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/BackgroundWork.h"
#include "engine/Image.h"
#include "engine/Log.h"

namespace engine {

namespace {
/// Rows a slice between frames encodes: sixteen rows of a 768-pixel picture
/// take under half a millisecond here, so a frame's time for slices is kept
/// closely.
constexpr int kSliceRows = 16;
/// A frame's game time when the frame says none (paused, or draining).
constexpr double kAssumedFrameSeconds = 1.0 / 60.0;
}  // namespace

// --- public functions -------------------------------------------------------------

PictureSave::PictureSave(std::string path, std::vector<std::uint32_t> pixels, int width, int height, double dueSeconds)
    : m_path(std::move(path)),
      m_width(width),
      m_height(height),
      m_dueSeconds(dueSeconds),
      m_rowsLeft(std::max(0, height)),
      m_pixels(std::move(pixels)) {}

std::shared_ptr<PictureSave> PictureSave::start(std::string path, std::vector<std::uint32_t> pixels, int width,
                                                int height, double dueSeconds) {
    auto save = std::make_shared<PictureSave>(std::move(path), std::move(pixels), width, height, dueSeconds);
    // The worker, or the slices between frames, hold the save: it is
    // finished even if nobody waits for it.
    if (BackgroundWork::post([save] { save->runIfWaiting(false); })) return save;
    save->m_sliced = BackgroundWork::postSlices(
        [save](const BackgroundWork::SliceClock& clock) { return save->runSlice(save->sliceRows(clock)); });
    if (!save->m_sliced) save->runIfWaiting(false);
    return save;
}

bool PictureSave::isDone() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool PictureSave::finish() {
    std::vector<FileSystem::Note> notes;
    bool written = false;
    // Waiting anyway: a save the worker has not come to yet is done here,
    // with the workers' help, and one it is on gets its spare bands packed
    // here beside it. One being encoded between frames is ended here.
    if (m_sliced) {
        while (!runSlice(std::numeric_limits<int>::max())) {
        }
    } else if (!runIfWaiting(true)) {
        std::optional<PngEncoding> encoding;
        {
            std::lock_guard lock(m_mutex);
            encoding = m_encoding;
        }
        if (encoding) encoding->help();
    }
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
        written = m_written;
        if (!m_reported) notes = std::move(m_notes);
        m_reported = true;
    }
    for (const FileSystem::Note& note : notes) {
        if (note.onceKey.empty())
            logLine(note.line);
        else
            logOnce(note.onceKey, note.line);
    }
    return written;
}

std::vector<std::uint32_t> PictureSave::takeBuffer() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished; });
    return std::move(m_pixels);
}

// --- internal functions -------------------------------------------------------------

bool PictureSave::runIfWaiting(bool shareWithWorkers) {
    {
        std::lock_guard lock(m_mutex);
        if (m_started) return false;
        m_started = true;
    }
    run(shareWithWorkers);
    return true;
}

void PictureSave::run(bool shareWithWorkers) {
    // On a worker the picture's spare bands wait for whoever waits for the
    // save: handed to the other workers, they would take turns with the
    // engine thread while it plays on.
    const auto encoding = PngEncoding::start(m_pixels.data(), m_width, m_height, 0, shareWithWorkers);
    if (!encoding) {
        complete(std::nullopt);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_encoding = encoding;
    }
    complete(encoding->finish());
}

bool PictureSave::runSlice(int rows) {
    // Only the engine thread comes here: the slices between frames and
    // finish(), one after the other.
    if (isDone()) return true;
    if (!m_encoding) {
        {
            std::lock_guard lock(m_mutex);
            m_started = true;
        }
        m_encoding = PngEncoding::start(m_pixels.data(), m_width, m_height, 0, false);
        if (!m_encoding) {
            complete(std::nullopt);
            return true;
        }
    }
    m_rowsLeft = rows >= m_rowsLeft ? 0 : m_rowsLeft - rows;
    if (!m_encoding->step(rows)) return false;
    complete(m_encoding->finish());
    return true;
}

int PictureSave::sliceRows(const BackgroundWork::SliceClock& clock) const {
    // The frame's first slice only: the later ones are the frame's spare
    // time, which a fast machine has and a phone may not.
    if (!(m_dueSeconds > 0) || !clock.firstThisFrame) return kSliceRows;  // NaN is no due time either
    const double frame = clock.frameSeconds > 0 ? clock.frameSeconds : kAssumedFrameSeconds;
    // Frames that still run slices before finish() is asked for, this one
    // included, less one spare: the frames to come may be longer than this
    // one. Otherwise the last rows would be packed all at once, in the frame
    // that hands the picture on (50 ms on a slow phone for a share).
    const double framesUntilDue = std::floor((m_dueSeconds - clock.sincePosted) / frame + 1e-6);
    const double frames = std::max(1.0, framesUntilDue - 1.0);
    const double share = std::ceil(double(m_rowsLeft) / frames);
    return std::max(kSliceRows, int(std::min(share, double(std::numeric_limits<int>::max()))));
}

void PictureSave::complete(const std::optional<std::vector<std::uint8_t>>& bytes) {
    std::vector<FileSystem::Note> notes;
    bool written = false;
    if (!bytes) {
        notes.push_back({"", "Image: cannot encode a " + std::to_string(m_width) + "x" + std::to_string(m_height) +
                                 " picture for \"" + m_path + "\""});
    } else {
        written = FileSystem::writeFileAtomic(m_path, *bytes, notes);
        if (!written) notes.push_back({"", "Image: cannot write \"" + m_path + "\""});
    }
    {
        std::lock_guard lock(m_mutex);
        m_encoding.reset();
        m_written = written;
        m_notes = std::move(notes);
        m_finished = true;
    }
    m_done.notify_all();
}

}  // namespace engine
