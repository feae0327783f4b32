#pragma once
// Where the runner finds its pictures, sounds and particle definitions when
// --assets does not say: beside the binary in a build folder, or under the
// install prefix's share/ folder in an installed tree. Nothing of the build
// machine is compiled in, so an installed tree may be moved anywhere.

#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

// --- types --------------------------------------------------------------------------

/// The asset root to use, and the one line to print when none was found.
struct AssetChoice {
    std::string dir;
    /// "" when dir exists; otherwise names every place that was looked at.
    std::string warning;
};

// --- public functions ---------------------------------------------------------------

/// The folder the running binary lives in ("" when the system cannot say).
[[nodiscard]] std::filesystem::path executableDir();

/// The folders looked at, in order, for a binary in binaryDir: assets/ beside it,
/// then share/tavolin/assets of the prefix above it (bin/ or games/). Empty when
/// binaryDir is empty.
[[nodiscard]] std::vector<std::filesystem::path> defaultAssetDirs(const std::filesystem::path& binaryDir);

/// The first of defaultAssetDirs(binaryDir) that is a folder. When none is, the
/// game still starts, with empty pictures and silent sounds: dir is the first
/// candidate and the warning says where the assets were looked for.
[[nodiscard]] AssetChoice chooseDefaultAssetDir(const std::filesystem::path& binaryDir);

}  // namespace desktop
