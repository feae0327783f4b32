#pragma once
// VyrMemoryManagement: the texture cache, for scenes that free pictures.

#include <string>

namespace tavolin {

class VyrMemoryManagement {
public:
    /// Forgets every cached texture (sprites keep theirs).
    static void releaseAllImageCatch();
    /// Forgets the textures no sprite uses.
    static void releaseUnusedImageCatch();
    /// Forgets one picture file's texture.
    static void releaseImageCatchForName(const std::string& file);
    /// Writes the cache contents to the log.
    static void fetchImageCatchMemory();
};

}  // namespace tavolin
