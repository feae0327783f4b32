/*
 * Forwards each call straight to the engine's shared texture cache and keeps no state of its own;
 * the file name passed in serves directly as the cache key.
 */
#include "kit/VyrMemoryManagement.h"

#include "engine/TextureCache.h"

namespace tavolin {

void VyrMemoryManagement::releaseAllImageCatch() { engine::TextureCache::instance().removeAllTextures(); }
void VyrMemoryManagement::releaseUnusedImageCatch() { engine::TextureCache::instance().removeUnusedTextures(); }
void VyrMemoryManagement::releaseImageCatchForName(const std::string& file) {
    engine::TextureCache::instance().removeTextureForKey(file);
}
void VyrMemoryManagement::fetchImageCatchMemory() { engine::TextureCache::instance().dumpCachedTextureInfo(); }

}  // namespace tavolin
