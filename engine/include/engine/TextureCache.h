#pragma once
// Loads each picture once and shares it. The cache holds one reference to
// every texture in it; a texture nobody else holds has a reference count of
// 1 and is what removeUnusedTextures() drops.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Texture2D;

class TextureCache {
public:
    /// The process-wide cache.
    static TextureCache& instance();
    /// Drops every texture and forgets the cache (tests start clean).
    static void purge();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture for a picture file (plain name from the asset root, or an
    /// absolute path), loaded through FileSystem::readAsset on first use.
    /// nullptr when it cannot be loaded; that is logged once per name.
    /// The returned texture is owned by the cache (retain to keep it).
    Texture2D* addImage(const std::string& name);
    /// Loads pictures a scene will show later (a touch swaps them in) and
    /// starts decoding them off the engine thread, so the touch finds them
    /// ready. The scene keeps the returned references for as long as it
    /// may show them; removeUnusedTextures() leaves them alone meanwhile.
    /// Missing pictures are logged once and left out.
    [[nodiscard]] std::vector<RefPtr<Texture2D>> preload(std::span<const std::string> names);
    /// Puts a texture made elsewhere (for example from embedded particle
    /// data) under `key`, replacing what was there. Ignores nullptr.
    void addTexture(Texture2D* texture, const std::string& key);
    /// The cached texture, or nullptr; never loads.
    [[nodiscard]] Texture2D* textureForKey(const std::string& name) const;

    void removeAllTextures();
    /// Drops the textures that only the cache holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& name);

    /// Writes one log line per texture (key, size, references, bytes) and a
    /// total line.
    void dumpCachedTextureInfo() const;
    /// Reloads every texture from its file (the drawing surface was re-created).
    void reloadAllTextures();

    [[nodiscard]] std::size_t count() const { return m_textures.size(); }
    /// Pixel memory of all cached textures, in bytes.
    [[nodiscard]] std::size_t totalBytes() const;

private:
    TextureCache() = default;
    ~TextureCache();

    std::map<std::string, RefPtr<Texture2D>> m_textures;
};

}  // namespace engine
