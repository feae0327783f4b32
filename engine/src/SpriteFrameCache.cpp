/*
 * Keeps sprite frames by name and fills that map from plist sheets. Loading reads the plist, works
 * out which picture belongs to it, gets that picture through TextureCache and turns each usable
 * entry into a frame over the shared texture. An unreadable sheet or picture adds nothing, while a
 * bad entry is skipped on its own. Lookups hand out plain pointers; the map keeps the reference.
 */
#include "engine/SpriteFrameCache.h"

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace engine {

// --- state --------------------------------------------------------------------------

namespace {
// Made on first use. After purge the next instance() call starts an empty cache, and references
// obtained earlier are no longer valid.
SpriteFrameCache* g_frames = nullptr;

// --- internal functions ---------------------------------------------------------------

/// The value element following <key>name</key> in a plist <dict>.
pugi::xml_node dictValue(pugi::xml_node dict, const char* name) {
    // A plist dict is a flat run of key, value, key, value, so the sibling after the matching key
    // is its value. The first match wins.
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (std::string_view(k.child_value()) == name) return k.next_sibling();
    // An empty node stands for "not found"; pugixml accepts calls on it, so lookups can be chained
    // without checks.
    return {};
}

/// Parses "{{x,y},{w,h}}" (braces and spaces ignored) into up to `n` numbers.
int parseNumbers(const char* text, float* out, int n) {
    // "{{2,4},{30,40}}" gives 2, 4, 30, 40 and returns 4. Slots past the returned count are left
    // untouched, so callers can put defaults in them beforehand.
    int count = 0;
    const char* p = text;
    while (*p && count < n) {
        while (*p && (*p == '{' || *p == '}' || *p == ',' || *p == ' ')) ++p;
        if (!*p) break;
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // Text that is no number ends the parse, and what was read so far still counts.
        if (end == p) return count;
        out[count++] = v;
        p = end;
    }
    return count;
}

float numberValue(pugi::xml_node v) { return v ? v.text().as_float() : 0.f; }
}  // namespace

// --- public functions -------------------------------------------------------------------

SpriteFrameCache& SpriteFrameCache::instance() {
    if (!g_frames) g_frames = new SpriteFrameCache();
    return *g_frames;
}

void SpriteFrameCache::purge() {
    delete g_frames;
    g_frames = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // A name already in the map gets the new frame in place of the old one.
    if (frame) m_frames[name] = frame;
}

std::size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const auto bytes = FileSystem::readAsset(plist);
    if (!bytes) {
        logOnce("SpriteFrameCache:" + plist, "SpriteFrameCache: cannot read \"" + plist + "\"");
        return 0;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes->data(), bytes->size())) {
        log("SpriteFrameCache: \"%s\" is not a property list", plist.c_str());
        return 0;
    }
    const pugi::xml_node root = doc.child("plist").child("dict");
    const pugi::xml_node frames = dictValue(root, "frames");
    if (!frames || std::string_view(frames.name()) != "dict") {
        log("SpriteFrameCache: \"%s\" has no frames", plist.c_str());
        return 0;
    }
    // The sheet's picture: named in the metadata, else the plist's own name as .png.
    std::string textureName;
    if (const pugi::xml_node meta = dictValue(root, "metadata")) {
        textureName = dictValue(meta, "realTextureFileName").child_value();
        if (textureName.empty()) textureName = dictValue(meta, "textureFileName").child_value();
    }
    // Only the file name is kept here, because the directory is put back below: "ui/hud.plist"
    // gives "hud.png", then "ui/hud.png".
    if (textureName.empty()) textureName = std::filesystem::path(plist).replace_extension(".png").filename().string();
    // Sheet pictures sit beside their plist.
    const std::filesystem::path dir = std::filesystem::path(plist).parent_path();
    if (!dir.empty()) textureName = (dir / textureName).string();
    Texture2D* texture = TextureCache::instance().addImage(textureName);
    if (!texture) return 0;

    std::size_t added = 0;
    for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
        const pugi::xml_node d = k.next_sibling();
        // A key whose value is not a dict describes no frame.
        if (std::string_view(d.name()) != "dict") continue;
        float r[4] = {0, 0, 0, 0};
        Vec2 offset;
        Size original;
        // Sheets differ in their key names, so this and the lookups below try one spelling and
        // then the other.
        if (pugi::xml_node f = dictValue(d, "frame") ? dictValue(d, "frame") : dictValue(d, "textureRect")) {
            // A rectangle with fewer than four numbers drops this entry alone.
            if (parseNumbers(f.child_value(), r, 4) != 4) continue;
            float o[2] = {0, 0};
            if (pugi::xml_node off = dictValue(d, "offset") ? dictValue(d, "offset") : dictValue(d, "spriteOffset"))
                parseNumbers(off.child_value(), o, 2);
            offset = {o[0], o[1]};
            // The original size starts as the rectangle's size and stays so when the sheet gives
            // none.
            float s[2] = {r[2], r[3]};
            if (pugi::xml_node src = dictValue(d, "sourceSize") ? dictValue(d, "sourceSize")
                                                                : dictValue(d, "spriteSourceSize"))
                parseNumbers(src.child_value(), s, 2);
            original = {s[0], s[1]};
            const pugi::xml_node rotated = dictValue(d, "rotated") ? dictValue(d, "rotated") : dictValue(d, "textureRotated");
            // A plist boolean is an element named true or false, so the answer is in the element's
            // name and not in its text.
            if (rotated && std::string_view(rotated.name()) == "true") {
                logOnce("SpriteFrameCache:rotated:" + plist,
                        "SpriteFrameCache: rotated frames in \"" + plist + "\" are not supported; skipped");
                continue;
            }
        } else {
            // The oldest sheet format: numbers under x, y, width, height.
            r[0] = numberValue(dictValue(d, "x"));
            r[1] = numberValue(dictValue(d, "y"));
            r[2] = numberValue(dictValue(d, "width"));
            r[3] = numberValue(dictValue(d, "height"));
            offset = {numberValue(dictValue(d, "offsetX")), numberValue(dictValue(d, "offsetY"))};
            original = {numberValue(dictValue(d, "originalWidth")), numberValue(dictValue(d, "originalHeight"))};
            // Without a usable original size, the frame counts as filling its rectangle.
            if (original.width <= 0 || original.height <= 0) original = {r[2], r[3]};
        }
        if (r[2] <= 0 || r[3] <= 0) continue;
        // Each frame retains the sheet's texture, so frames stay drawable after TextureCache lets
        // go of the picture.
        addSpriteFrame(SpriteFrame::create(texture, Rect(r[0], r[1], r[2], r[3]), offset, original), k.child_value());
        // Counts entries stored, including those that replaced a frame of the same name.
        ++added;
    }
    return added;
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    const auto it = m_frames.find(name);
    if (it == m_frames.end()) {
        logOnce("SpriteFrameCache:frame:" + name, "SpriteFrameCache: no sprite frame named \"" + name + "\"");
        return nullptr;
    }
    // The pointer is borrowed: a caller that keeps it past a removal or purge must retain it.
    return it->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    const auto it = m_frames.find(name);
    if (it == m_frames.end()) return;
    const RefPtr<SpriteFrame> dropped = std::move(it->second);  // released after the erase
    m_frames.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    // Released once the map is empty again.
    decltype(m_frames) old;
    old.swap(m_frames);
}

}  // namespace engine
