#pragma once
// Small helpers shared by the service tests: a log capture, a scratch
// directory used as writable path or asset root, and tiny sound files built
// byte by byte (so the tests need no generated assets).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace servicetest {

/// Collects engine log lines while alive; forgets what logOnce has seen.
class LogCapture {
public:
    LogCapture() {
        engine::resetLogOnce();
        m_previous = engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { engine::setLogSink(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::size_t countContaining(const std::string& needle) const {
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
    }

    std::vector<std::string> lines;

private:
    engine::LogSink m_previous;
};

/// A fresh directory under the system temp dir, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tavolin-") + (info ? info->test_suite_name() : "suite") + "-" +
                           (info ? info->name() : "test");
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps two checkouts testing at once out of each other's files.
        m_path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] std::string path() const { return m_path.string(); }
    [[nodiscard]] std::string file(const std::string& name) const { return (m_path / name).string(); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(m_path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) const {
        write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    [[nodiscard]] std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline void putU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putU64(std::vector<std::uint8_t>& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (const char* p = tag; *p; ++p) b.push_back(static_cast<std::uint8_t>(*p));
}

/// One OGG page header (CRC left zero: nothing here checks it) and its packet.
inline void putOggPage(std::vector<std::uint8_t>& b, std::uint64_t granule, std::uint32_t serial,
                       std::uint32_t sequence, const std::vector<std::uint8_t>& packet) {
    putTag(b, "OggS");
    b.push_back(0);  // version
    b.push_back(sequence == 0 ? 2 : 0);
    putU64(b, granule);
    putU32(b, serial);
    putU32(b, sequence);
    putU32(b, 0);
    b.push_back(packet.empty() ? 0 : 1);
    if (!packet.empty()) b.push_back(static_cast<std::uint8_t>(packet.size()));
    b.insert(b.end(), packet.begin(), packet.end());
}

/// A Vorbis stream skeleton lasting `samples` / `rate` seconds: the
/// identification page, a page whose granule is unset, and the last page.
inline std::vector<std::uint8_t> oggSound(std::uint32_t rate, std::uint64_t samples, std::uint32_t serial = 77) {
    std::vector<std::uint8_t> id;
    id.push_back(1);
    putTag(id, "vorbis");
    putU32(id, 0);  // version
    id.push_back(1);  // channels
    putU32(id, rate);
    putU32(id, 0);
    putU32(id, 0);
    putU32(id, 0);
    id.push_back(0xb8);
    id.push_back(1);
    std::vector<std::uint8_t> b;
    putOggPage(b, 0, serial, 0, id);
    putOggPage(b, samples, serial, 1, {9, 9, 9});
    putOggPage(b, ~std::uint64_t{0}, serial, 2, {9, 9});  // no packet ends here
    return b;
}

/// A 16-bit mono PCM WAV of `dataBytes` bytes at 8000 Hz (16000 bytes a second).
inline std::vector<std::uint8_t> wavSound(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> b;
    putTag(b, "RIFF");
    putU32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putU32(b, 16);
    putU16(b, 1);
    putU16(b, 1);
    putU32(b, 8000);
    putU32(b, 16000);
    putU16(b, 2);
    putU16(b, 16);
    putTag(b, "data");
    putU32(b, dataBytes);
    b.resize(b.size() + dataBytes, 0);
    return b;
}

}  // namespace servicetest
