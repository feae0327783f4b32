/*
 * Reads the running binary's folder from /proc, derives the candidate asset folders from it and
 * picks the first that exists, or a fallback with a warning.
 */
#include "AssetLookup.h"

namespace desktop {

namespace fs = std::filesystem;

fs::path executableDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

std::vector<fs::path> defaultAssetDirs(const fs::path& binaryDir) {
    if (binaryDir.empty()) return {};
    // The lexical parent, not a resolved one: /proc/self/exe is already the real path.
    const fs::path dir = binaryDir.lexically_normal();
    // "/opt/x/bin/" has no filename, so its trailing slash is dropped here; otherwise
    // parent_path() below would give "/opt/x/bin", not "/opt/x".
    const fs::path bin = dir.has_filename() ? dir : dir.parent_path();
    return {bin / "assets", bin.parent_path() / "share" / "tavolin" / "assets"};
}

AssetChoice chooseDefaultAssetDir(const fs::path& binaryDir) {
    const std::vector<fs::path> candidates = defaultAssetDirs(binaryDir);
    std::error_code ec;
    // With ec passed, a folder that cannot be examined counts as absent instead of throwing.
    for (const fs::path& dir : candidates)
        if (fs::is_directory(dir, ec)) return {dir.string(), ""};
    if (candidates.empty())
        return {"assets",
                "the binary's own folder is unknown and no --assets folder was given; "
                "starting without pictures or sounds"};
    std::string places;
    // Two candidates read "a" or "b"; three would read "a", "b" or "c".
    for (std::size_t i = 0; i < candidates.size(); ++i)
        places += (i == 0 ? "\"" : i + 1 == candidates.size() ? " or \"" : ", \"") + candidates[i].string() + "\"";
    return {candidates.front().string(), "no asset folder at " + places + "; starting without pictures or sounds"};
}

}  // namespace desktop
