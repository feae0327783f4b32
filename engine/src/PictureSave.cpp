#include "engine/PictureSave.h"

#include <utility>

#include "engine/BackgroundWork.h"
#include "engine/Image.h"
#include "engine/Log.h"

namespace engine {

// --- public functions -------------------------------------------------------------

PictureSave::PictureSave(std::string path, std::vector<std::uint32_t> pixels, int width, int height)
    : m_path(std::move(path)), m_width(width), m_height(height), m_pixels(std::move(pixels)) {}

std::shared_ptr<PictureSave> PictureSave::start(std::string path, std::vector<std::uint32_t> pixels, int width,
                                                int height) {
    auto save = std::make_shared<PictureSave>(std::move(path), std::move(pixels), width, height);
    // The worker holds the save: it is finished even if nobody waits for it.
    if (!BackgroundWork::post([save] { save->run(); })) save->run();
    return save;
}

bool PictureSave::isDone() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool PictureSave::finish() {
    std::vector<FileSystem::Note> notes;
    bool written = false;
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

void PictureSave::run() {
    std::vector<FileSystem::Note> notes;
    bool written = false;
    const auto bytes = Image::encodePng(m_pixels.data(), m_width, m_height);
    if (!bytes) {
        notes.push_back({"", "Image: cannot encode a " + std::to_string(m_width) + "x" + std::to_string(m_height) +
                                 " picture for \"" + m_path + "\""});
    } else {
        written = FileSystem::writeFileAtomic(m_path, *bytes, notes);
        if (!written) notes.push_back({"", "Image: cannot write \"" + m_path + "\""});
    }
    {
        std::lock_guard lock(m_mutex);
        m_written = written;
        m_notes = std::move(notes);
        m_finished = true;
    }
    m_done.notify_all();
}

}  // namespace engine
