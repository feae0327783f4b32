#include "engine/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Temporary files are the target's name, this infix and up to six digits.
constexpr const char* kTempInfix = ".tmp";
constexpr std::uint32_t kTempNumbers = 1000000;
constexpr int kTempAttempts = 16;

std::string& rootDir() {
    static std::string dir = "assets";
    return dir;
}
std::string& writableDir() {
    static std::string dir;
    return dir;
}
std::string& appNameText() {
    static std::string name = FileSystem::kUnnamedApp;
    return name;
}

/// A name that stays one folder inside the temporary directory: not empty,
/// no parent or current folder, no separator, nothing unprintable.
bool isPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

/// `name` is `prefix` followed by one to six digits and nothing else.
bool isTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

/// Writes every byte, through short writes and interrupted calls.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

/// Reads `length` bytes at `offset` through short reads and interrupted calls.
bool readAllAt(int fd, std::uint8_t* data, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, length, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

/// The whole file; `tooLargeFlag` is set when it was refused for its size.
std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path, bool& tooLargeFlag) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto tooLarge = [&tooLargeFlag] {
        tooLargeFlag = true;
        return std::nullopt;
    };
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    if (size > FileSystem::kMaxFileBytes) return tooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    // Read to its end rather than to the size seen above: the file may have
    // grown since, and still may not pass the limit.
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > FileSystem::kMaxFileBytes) return tooLarge();
    }
    if (in.bad()) return std::nullopt;
    return bytes;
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
    bool tooLarge = false;
    auto bytes = readWhole(path, tooLarge);
    if (tooLarge)
        logOnce("too-large:" + path, "FileSystem: " + path + " is larger than " +
                                         std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB; not read");
    return bytes;
}

std::optional<std::vector<std::uint8_t>> FileSystem::readFileQuietly(const std::string& path) {
    bool tooLarge = false;
    return readWhole(path, tooLarge);
}

std::optional<FileSystem::FileEnds> FileSystem::readAssetEnds(const std::string& name, std::size_t headBytes,
                                                              std::size_t tailBytes) {
    const std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block us
    if (fd < 0) return std::nullopt;
    std::optional<FileEnds> ends;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) <= kMaxFileBytes &&
        std::uintmax_t(st.st_size) >= headBytes + tailBytes) {
        FileEnds got{std::vector<std::uint8_t>(headBytes), std::vector<std::uint8_t>(tailBytes)};
        if (readAllAt(fd, got.head.data(), headBytes, 0) &&
            readAllAt(fd, got.tail.data(), tailBytes, st.st_size - off_t(tailBytes)))
            ends = std::move(got);
    }
    ::close(fd);
    return ends;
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

void FileSystem::setAppName(const std::string& name) {
    if (!isPlainFolderName(name)) {
        // The refused text itself is not echoed: it may hold anything.
        log("FileSystem: refusing an application name that is not a plain folder name (%zu bytes); it stays \"%s\"",
            name.size(), appNameText().c_str());
        return;
    }
    appNameText() = name;
}

const std::string& FileSystem::appName() { return appNameText(); }

std::string FileSystem::writablePath() {
    std::error_code ec;
    // Looked up each time, not kept: the application may name itself after
    // something asked for the default.
    std::string dir = writableDir();
    if (dir.empty()) dir = (fs::temp_directory_path(ec) / appNameText()).string() + '/';
    fs::create_directories(dir, ec);
    return dir;
}

bool FileSystem::writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::vector<Note> notes;
    const bool written = writeFileAtomic(path, bytes, notes);
    for (const Note& note : notes) {
        if (note.onceKey.empty())
            logLine(note.line);
        else
            logOnce(note.onceKey, note.line);
    }
    return written;
}

bool FileSystem::writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                 std::vector<Note>& notes) {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    // One per thread: pictures are also saved from worker threads.
    thread_local std::mt19937 salt{std::random_device{}()};
    std::string temp;
    int fd = -1;
    // O_EXCL: never write into a file someone else is writing; a clash only
    // means another number.
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = target.string() + kTempInfix + std::to_string(salt() % kTempNumbers);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        notes.push_back({"", "FileSystem: cannot write " + temp + " (" + std::strerror(errno) + ")"});
        return false;
    }

    // The data must be on the disk before the rename makes it the file:
    // otherwise a power cut can leave the new name over empty blocks.
    int failure = 0;
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        notes.push_back({"", "FileSystem: write failed for " + path + " (" + std::strerror(failure) + ")"});
        return false;
    }

    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        notes.push_back({"", "FileSystem: cannot replace " + path + " (" + std::strerror(renameError) + ")"});
        return false;
    }
    // The rename itself lives in the directory: sync it too, so the new file
    // is still there after a crash. The file is already in place, so a
    // directory that cannot be synced is only worth a note.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
        notes.push_back(
            {"fsync-dir:" + dir, "FileSystem: cannot sync the directory " + dir + " (" + std::strerror(errno) + ")"});
    if (dirFd >= 0) ::close(dirFd);
    return true;
}

int FileSystem::removeStaleTemporaries(const std::string& path) {
    const fs::path target(path);
    const std::string prefix = target.filename().string() + kTempInfix;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryName(name, prefix)) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace engine
