/*
 * Keeps loaded textures in one process-wide map from key to counted reference, so a name that is
 * already present is served without reading its file again. Lookups hand out plain pointers, and
 * the map's own reference is what keeps a texture alive between uses. Removal takes entries out of
 * the map before letting go of their textures, so a release never runs against a half-changed map.
 */
#include "engine/TextureCache.h"

#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Texture2D.h"

namespace engine {

// --- state ------------------------------------------------------------------------

namespace {
TextureCache* g_cache = nullptr;
}

// --- public functions -------------------------------------------------------------

TextureCache& TextureCache::instance() {
    if (!g_cache) g_cache = new TextureCache();
    return *g_cache;
}

// References obtained earlier from instance() dangle after this; the next instance() call starts
// with an empty cache.
void TextureCache::purge() {
    delete g_cache;
    g_cache = nullptr;
}

TextureCache::~TextureCache() { removeAllTextures(); }

Texture2D* TextureCache::addImage(const std::string& name) {
    if (Texture2D* t = textureForKey(name)) return t;
    Texture2D* t = Texture2D::createWithFile(name);  // logs a missing or corrupt picture once
    if (!t) return nullptr;
    // Failed loads are not stored, so a later request for the same name tries the file again.
    m_textures[name] = t;
    return t;
}

std::vector<RefPtr<Texture2D>> TextureCache::preload(std::span<const std::string> names) {
    std::vector<RefPtr<Texture2D>> held;
    held.reserve(names.size());
    for (const std::string& name : names) {
        Texture2D* t = addImage(name);
        // Failed names are skipped, so the result can be shorter than names and positions need not
        // match.
        if (!t) continue;
        if (Texture2D::decodeAhead()) t->decodeSoon();  // one already here may still be undecoded
        // The extra reference lifts the count above 1, which keeps removeUnusedTextures() from
        // dropping the texture while the caller holds the vector.
        held.emplace_back(t);
    }
    return held;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (texture) m_textures[key] = texture;
}

Texture2D* TextureCache::textureForKey(const std::string& name) const {
    const auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeAllTextures() {
    // Released once the map is empty again.
    decltype(m_textures) old;
    old.swap(m_textures);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the map's own reference. A texture stored under two keys counts at least
        // 2 and stays.
        if (it->second->referenceCount() == 1) {
            const RefPtr<Texture2D> dropped = std::move(it->second);  // released after the erase
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // The scan goes on after a match because addTexture() can file one texture under several
        // keys.
        if (it->second == texture) {
            const RefPtr<Texture2D> dropped = std::move(it->second);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    const auto it = m_textures.find(name);
    if (it == m_textures.end()) return;
    const RefPtr<Texture2D> dropped = std::move(it->second);
    m_textures.erase(it);
}

void TextureCache::dumpCachedTextureInfo() const {
    for (const auto& [key, t] : m_textures) {
        log("TextureCache: \"%s\" rc=%d %dx%d %zu KB", key.c_str(), t->referenceCount(), t->pixelsWide(),
            t->pixelsHigh(), t->memoryBytes() / 1024);
    }
    log("TextureCache: %zu textures, %zu KB in total", m_textures.size(), totalBytes() / 1024);
}

void TextureCache::reloadAllTextures() {
    // A picture that cannot be read again keeps its old pixels and says so
    // in the log; the others still reload.
    for (auto& [key, t] : m_textures) (void)t->reloadFromFile();
}

// A texture stored under two keys is counted twice.
std::size_t TextureCache::totalBytes() const {
    std::size_t total = 0;
    for (const auto& [key, t] : m_textures) total += t->memoryBytes();
    return total;
}

}  // namespace engine
