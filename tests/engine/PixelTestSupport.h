#pragma once
// Helpers for pixel tests of the compositor: textures made from colours in
// the test, colour comparison with a tolerance, a log capture, and a scratch
// directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Texture2D.h"

namespace engine::testing {

/// A texture filled with one straight-alpha colour.
inline Texture2D* solidTexture(int w, int h, Color4B c) {
    return Texture2D::createWithPixels(
        std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), packPremultiplied(c)), w, h);
}

/// A texture whose four quadrants (as stored: top-left, top-right,
/// bottom-left, bottom-right) have the given colours; w and h even.
inline Texture2D* quadrantTexture(int w, int h, Color4B tl, Color4B tr, Color4B bl, Color4B br) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            px[static_cast<std::size_t>(y) * w + x] = packPremultiplied(bottom ? (right ? br : bl) : (right ? tr : tl));
        }
    return Texture2D::createWithPixels(px, w, h);
}

inline constexpr Color4B kRed{255, 0, 0, 255};
inline constexpr Color4B kGreen{0, 255, 0, 255};
inline constexpr Color4B kBlue{0, 0, 255, 255};
inline constexpr Color4B kWhite{255, 255, 255, 255};
inline constexpr Color4B kBlack{0, 0, 0, 255};
inline constexpr Color4B kClear{0, 0, 0, 0};

/// Every channel within `tolerance` of the expected straight colour.
inline ::testing::AssertionResult colorNear(std::uint32_t argb, Color4B expected, int tolerance = 2) {
    const Color4B c = unpackPremultiplied(argb);
    const auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(c.r, expected.r) || off(c.g, expected.g) || off(c.b, expected.b) || off(c.a, expected.a))
        return ::testing::AssertionFailure()
               << "got (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << "), expected ("
               << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a)
               << ")";
    return ::testing::AssertionSuccess();
}

/// Collects every engine log line while alive; restores the previous sink.
class LogCapture {
public:
    LogCapture() {
        resetLogOnce();
        m_previous = setLogSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~LogCapture() { setLogSink(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }
    [[nodiscard]] std::size_t countContaining(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : m_lines) n += l.find(text) != std::string::npos;
        return n;
    }

private:
    LogSink m_previous;
    std::vector<std::string> m_lines;
};

/// A fresh directory under the system temp dir, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "tavolin-" + tag;
        if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
        for (char& ch : name)
            if (ch == '/') ch = '_';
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
    [[nodiscard]] std::string file(const std::string& name) const { return (m_path / name).string(); }
    [[nodiscard]] std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace engine::testing
