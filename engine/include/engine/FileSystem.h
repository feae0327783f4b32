#pragma once
// Where files come from and go to. Assets are looked up by their plain name
// in the asset root; the writable directory holds the store and the shared
// screenshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileSystem {
public:
    static void setAssetRoot(const std::string& dir);
    [[nodiscard]] static const std::string& assetRoot();
    /// Asset root joined with the plain name ("" when name is empty).
    [[nodiscard]] static std::string fullPath(const std::string& name);
    /// The largest file we read, in bytes: far beyond any picture, sound or
    /// definition the game ships, yet a file of gigabytes (or a sparse one
    /// that only claims them) cannot take the memory of the whole game.
    static constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

    /// The whole file, or nothing when it is missing or unreadable. Absolute
    /// paths are read as they are; other names from the asset root.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readAsset(const std::string& name);
    [[nodiscard]] static bool assetExists(const std::string& name);

    /// The application's name, as a plain folder name ("tavolin"). It names
    /// the default writable directory, a folder of that name in the system's
    /// temporary directory, which serves when no host set one. A name that is
    /// not a plain folder name (empty, ".", "..", or holding a slash, a
    /// backslash or a control character) is refused with a log line and the name stays as it
    /// was; until an application names itself it is kUnnamedApp.
    static void setAppName(const std::string& name);
    [[nodiscard]] static const std::string& appName();
    static constexpr const char* kUnnamedApp = "unnamed-app";

    /// The writable directory, created on demand; ends with '/'. An empty
    /// `dir` goes back to the default named after the application.
    static void setWritablePath(const std::string& dir);
    [[nodiscard]] static std::string writablePath();

    /// The whole file, or nothing when it is missing, unreadable, not a
    /// regular file, or larger than kMaxFileBytes (logged once per path).
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
    /// The same without a log line, for worker threads (which must not log).
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readFileQuietly(const std::string& path);
    /// The first and the last bytes of a file, without what lies between.
    struct FileEnds {
        std::vector<std::uint8_t> head;
        std::vector<std::uint8_t> tail;
    };
    /// `headBytes` from the start and `tailBytes` from the end of a regular
    /// file of at most kMaxFileBytes; nothing (and no log line) when it is
    /// missing, unreadable, not a regular file, larger, or shorter than both
    /// together. Absolute paths as they are; other names from the asset root.
    [[nodiscard]] static std::optional<FileEnds> readAssetEnds(const std::string& name, std::size_t headBytes,
                                                               std::size_t tailBytes);
    /// Writes through a temporary file in the same directory (`path` plus
    /// ".tmp" and digits) and a rename, so a reader never sees half a file;
    /// the file reaches the disk before the rename and the rename before the
    /// call returns. False (and nothing replaced) on error.
    [[nodiscard]] static bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);
    /// A line writeFileAtomic would log; a non-empty `onceKey` means once per
    /// process (see logOnce).
    struct Note {
        std::string onceKey;
        std::string line;
    };
    /// The same without logging: the lines go to `notes`, for work off the
    /// engine thread (which must not log) to hand back.
    [[nodiscard]] static bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                              std::vector<Note>& notes);
    /// Removes the temporary files that writeFileAtomic(path) leaves behind
    /// when the process is killed in the middle; the number removed.
    static int removeStaleTemporaries(const std::string& path);
};

}  // namespace engine
