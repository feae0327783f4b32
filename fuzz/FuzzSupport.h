#pragma once
// Shared pieces of the fuzz harnesses: a quiet log, a scratch directory of
// the process's own, and a check that stops the run on a broken promise (a
// mismatch is a finding just as a crash is).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzzing {

/// Stops the run with `what` on standard error; libFuzzer saves the input.
[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what.c_str());
    std::abort();
}

#define FUZZ_CHECK(cond, what)                                      \
    do {                                                            \
        if (!(cond)) ::fuzzing::fail(__FILE__, __LINE__, (what));   \
    } while (0)

/// Log lines go nowhere: a harness runs millions of inputs, most of them bad.
inline void quietLog() {
    engine::setLogSink([](const std::string&) {});
}

/// A directory of this process, made on first use and emptied by the caller
/// as it needs. In memory where the system offers it: the store syncs every
/// file it writes, which on a disk would make each run wait for it.
inline const std::filesystem::path& scratchDir() {
    // Removed again when the process ends normally.
    struct Scratch {
        std::filesystem::path dir;
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static const Scratch scratch{[] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
        const auto dir = base / ("tavolin-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }()};
    return scratch.dir;
}

/// Reads the fuzzer's bytes front to back; past the end every read gives 0,
/// so a short input is still a whole (if dull) one.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    [[nodiscard]] bool empty() const { return m_pos >= m_size; }
    [[nodiscard]] std::size_t remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return std::uint16_t(lo | (std::uint16_t(byte()) << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (std::uint32_t(u16()) << 16);
    }
    /// Up to `most` bytes as text (may hold any byte, NUL included).
    std::string text(std::size_t most) {
        const std::size_t n = std::min<std::size_t>(most, remaining());
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

/// Printable form of arbitrary bytes for a failure message.
inline std::string escaped(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace fuzzing
