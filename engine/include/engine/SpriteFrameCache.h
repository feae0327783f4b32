#pragma once
// Sprite frames by name. The cache retains each frame it holds.

#include <cstddef>
#include <map>
#include <string>

#include "engine/Ref.h"

namespace engine {

class SpriteFrame;

class SpriteFrameCache {
public:
    /// The process-wide cache.
    static SpriteFrameCache& instance();
    /// Drops every frame (tests start clean).
    static void purge();

    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    /// Stores `frame` under `name`, replacing an older one. Ignores nullptr.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// Reads a sprite-sheet property list (frames dictionary with "frame" or
    /// "textureRect" entries, and metadata naming the texture). Returns the
    /// number of frames added; 0 and a log line when the file is missing or
    /// malformed.
    std::size_t addSpriteFramesWithFile(const std::string& plist);
    /// The frame, or nullptr when there is none of that name (logged once).
    [[nodiscard]] SpriteFrame* spriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    [[nodiscard]] std::size_t count() const { return m_frames.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
};

}  // namespace engine
