#pragma once
// A picture written to a file without stalling a frame. The pixels are
// copied on the engine thread; encoding them as PNG and writing the file
// atomically (a temporary file, synced, then renamed) happen on a worker
// thread. The engine thread asks for the outcome when it needs it: finish()
// waits for the end if the worker is not done yet, so what the game does
// next never depends on how fast the worker was.
//
// Without workers (a browser build without threads) the picture is encoded
// between frames on the engine thread, a few rows at a time, and finish()
// does whatever is left. A save told when finish() will come spreads its
// rows over the frames until then, so that a slow phone pays a little every
// frame instead of all of the rest in the frame that asks.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/BackgroundWork.h"
#include "engine/FileSystem.h"
#include "engine/Image.h"

namespace engine {

class PictureSave {
public:
    /// Starts saving width x height premultiplied ARGB32 pixels (top row
    /// first) to `path` as PNG with alpha. Never nullptr. `dueSeconds`, when
    /// above 0, is the game time after which finish() will be asked for:
    /// where the picture is encoded between frames, its rows are spread over
    /// the frames until then, so that finish() finds nothing left to do.
    [[nodiscard]] static std::shared_ptr<PictureSave> start(std::string path, std::vector<std::uint32_t> pixels,
                                                            int width, int height, double dueSeconds = 0);

    /// True once the file is in place or the save has failed; never waits.
    [[nodiscard]] bool isDone() const;
    /// Waits for the end. True when the whole file is in place under its
    /// name; on failure the reasons are logged here, on the calling thread
    /// (the first call only), and the old file, if any, is left as it was.
    [[nodiscard]] bool finish();
    [[nodiscard]] const std::string& path() const { return m_path; }
    /// After finish(): the memory the pixels were in, for the next save to
    /// copy into (its contents are not the picture's any more).
    [[nodiscard]] std::vector<std::uint32_t> takeBuffer();

    PictureSave(std::string path, std::vector<std::uint32_t> pixels, int width, int height, double dueSeconds = 0);

private:
    /// Runs the save unless someone has begun it; true when this call did.
    bool runIfWaiting(bool shareWithWorkers);
    /// Encodes and writes; logs nothing (it may run on a worker). Spare bands
    /// of the picture go to the workers only when `shareWithWorkers`.
    void run(bool shareWithWorkers);
    /// Without workers: encodes up to `rows` more rows, and writes the file
    /// once they are all packed; true when the save is done.
    bool runSlice(int rows);
    /// Rows the slice of a frame with `clock` packs: the frame's first one
    /// packs at least its share of what is left before the save is due.
    [[nodiscard]] int sliceRows(const BackgroundWork::SliceClock& clock) const;
    /// Writes the encoded file (nothing: the encoding failed) and ends the save.
    void complete(const std::optional<std::vector<std::uint8_t>>& bytes);

    const std::string m_path;
    const int m_width;
    const int m_height;
    const double m_dueSeconds;
    int m_rowsLeft;                       // rows the slices have not packed yet (engine thread)
    std::vector<std::uint32_t> m_pixels;  // kept for takeBuffer() once written

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_started = false;
    bool m_sliced = false;  // encoded between frames on the engine thread
    bool m_finished = false;
    bool m_written = false;
    std::vector<FileSystem::Note> m_notes;
    bool m_reported = false;
    /// The encoding while the worker runs it, so that a finish() that has
    /// to wait packs bands beside it instead of only waiting.
    std::optional<PngEncoding> m_encoding;
};

}  // namespace engine
