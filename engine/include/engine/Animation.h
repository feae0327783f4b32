#pragma once
// Frame animations: an Animation is a list of sprite frames with a delay per
// frame; Animate is the action that plays one on a sprite, once. Wrap it in a
// Repeat, RepeatForever or Sequence for anything else.

#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Ref.h"

namespace engine {

class Sprite;
class SpriteFrame;

/// Frames (retained) shown one after another, each for the same delay.
class Animation : public Ref {
public:
    /// An empty animation; `delayPerFrame` in seconds (usually 0.05..0.2),
    /// negative or NaN counts as 0.
    [[nodiscard]] static Animation* create(float delayPerFrame = 0.f);
    /// With frames, nullptr entries skipped.
    [[nodiscard]] static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerFrame);

    /// Appends a frame; nullptr is ignored.
    void addSpriteFrame(SpriteFrame* frame);
    /// Appends the whole picture of a file, loaded through the texture cache.
    /// A picture that cannot be loaded is skipped (the cache logs it once);
    /// returns whether a frame was added.
    [[nodiscard]] bool addSpriteFrameWithFileName(const std::string& file);

    /// Seconds each frame shows; negative or NaN counts as 0.
    void setDelayPerFrame(float seconds);
    [[nodiscard]] float getDelayPerFrame() const { return m_delay; }
    [[nodiscard]] const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return m_frames; }
    [[nodiscard]] std::size_t getFrameCount() const { return m_frames.size(); }
    /// Frames x delay, seconds.
    [[nodiscard]] float getDuration() const { return m_delay * float(m_frames.size()); }

private:
    Animation() = default;

    std::vector<RefPtr<SpriteFrame>> m_frames;
    float m_delay = 0.f;
};

/// Plays an animation on a sprite: the first frame shows as soon as the
/// action is run, each next one after one more delay, and the last one stays
/// showing at the end. Lasts frames x delay, measured when created. On a node
/// that is not a sprite it changes nothing (logged once).
class Animate : public ActionInterval {
public:
    /// Tolerance, in frames, when deciding which frame a time falls in, so a
    /// frame change due exactly on a frame step is not put off by rounding.
    static constexpr double kFrameEpsilon = 1e-4;

    /// The animation is retained; nullptr when it is null.
    [[nodiscard]] static Animate* create(Animation* animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    [[nodiscard]] Animate* clone() const override;
    /// The same frames in reverse order.
    [[nodiscard]] Animate* reverse() const override;
    [[nodiscard]] Animation* getAnimation() const { return m_animation.get(); }

private:
    Animate() = default;
    void show(std::size_t index);

    RefPtr<Animation> m_animation;
    Sprite* m_sprite = nullptr;  // the target when it is a sprite; not retained
    std::size_t m_shown = 0;
    bool m_showing = false;  // m_shown is valid
};

}  // namespace engine
