/*
 * Reads assets and other files whole into memory and writes files by way of a temporary one. Asset
 * names are resolved against a settable root, while the writable directory is chosen on first use
 * if nobody set it. Failures come back as an empty optional or false, without exceptions from the
 * filesystem calls that take an error code.
 */
#include "engine/FileSystem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// A function-local static is built on first use, so other static initialisers may already call in
// here.
std::string& rootDir() {
    static std::string dir = "assets";
    return dir;
}
std::string& writableDir() {
    static std::string dir;
    return dir;
}
}  // namespace

void FileSystem::setAssetRoot(const std::string& dir) { rootDir() = dir; }
const std::string& FileSystem::assetRoot() { return rootDir(); }

std::string FileSystem::fullPath(const std::string& name) {
    if (name.empty()) return {};
    // Absolute names ignore the root; "img/a.png" becomes "assets/img/a.png" under the default
    // one.
    if (name.front() == '/') return name;
    return (fs::path(rootDir()) / name).string();
}

std::optional<std::vector<std::uint8_t>> FileSystem::readFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // Keeps out directories, which some platforms let a stream open. An existing empty file still
    // yields an empty vector, distinct from nullopt.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> FileSystem::readAsset(const std::string& name) {
    return readFile(fullPath(name));
}

bool FileSystem::assetExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(fullPath(name), ec);
}

void FileSystem::setWritablePath(const std::string& dir) {
    std::string d = dir;
    // The trailing slash lets callers append a file name directly.
    if (!d.empty() && d.back() != '/') d += '/';
    writableDir() = d;
}

std::string FileSystem::writablePath() {
    if (writableDir().empty()) {
        std::error_code ec;
        setWritablePath((fs::temp_directory_path(ec) / "tavolin").string());
    }
    std::error_code ec;
    // Done on each call, so a directory deleted in the meantime is created again.
    fs::create_directories(writableDir(), ec);
    return writableDir();
}

bool FileSystem::writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    static std::mt19937 salt{std::random_device{}()};
    // The temporary file lies beside the target, because a rename cannot cross filesystems. The
    // random suffix makes a clash between two writers unlikely.
    const fs::path temp = target.string() + ".tmp" + std::to_string(salt() % 1000000);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            log("FileSystem: cannot write %s", temp.c_str());
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Buffered data may fail only on flush, so the check comes after it. The old target is
        // still untouched here.
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            log("FileSystem: write failed for %s", path.c_str());
            return false;
        }
    }
    // The stream was closed by the end of its block, as some platforms refuse to rename an open
    // file.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        log("FileSystem: cannot replace %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
