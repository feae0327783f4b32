/*
 * Holds lists of sprite frames with one delay per frame, and plays such a list on a sprite over
 * time. An Animate takes its duration from its Animation when it is created. Starting it puts up
 * the first frame, update turns the elapsed share of the run into a frame index, and show hands
 * the sprite a frame only when the index changes. Clones share one Animation, while a reversed
 * action gets a new one.
 */
#include "engine/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"

namespace engine {

// --- internal functions -------------------------------------------------------------

namespace {

float validDelay(float seconds) { return seconds > 0.f ? seconds : 0.f; }  // NaN -> 0 too

}  // namespace

// --- Animation -------------------------------------------------------------------------

Animation* Animation::create(float delayPerFrame) {
    auto* a = new Animation();
    a->m_delay = validDelay(delayPerFrame);
    a->autorelease();
    return a;
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerFrame) {
    Animation* a = create(delayPerFrame);
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) m_frames.emplace_back(frame);
}

bool Animation::addSpriteFrameWithFileName(const std::string& file) {
    SpriteFrame* frame = SpriteFrame::create(file);  // the texture cache logs a missing picture once
    if (!frame) return false;
    addSpriteFrame(frame);
    return true;
}

void Animation::setDelayPerFrame(float seconds) { m_delay = validDelay(seconds); }

// --- Animate ---------------------------------------------------------------------------

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate: no animation given");
        return nullptr;
    }
    auto* a = new Animate();
    a->m_animation = animation;
    // The duration is read once, here. Frames added to the animation later raise the count that
    // update uses, but not the running time.
    a->initWithDuration(animation->getDuration());
    a->autorelease();
    return a;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_sprite = dynamic_cast<Sprite*>(target);
    // Cleared so that show(0) sets the first frame again on a restart, even if m_shown is still 0
    // from the run before.
    m_showing = false;
    if (target && !m_sprite)
        logOnce("Animate:not-a-sprite", "Animate: runs on sprites only; " + target->typeName() + " left as it is");
    show(0);
}

void Animate::stop() {
    m_sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    const std::size_t n = m_animation->getFrameCount();
    if (n == 0) return;
    // With 4 frames, t = 0.5 gives index 2, and t = 1 gives 4, which is cut to 3 below. The
    // epsilon lifts a product that rounding left just under a whole number.
    const double at = std::floor(double(t) * double(n) + kFrameEpsilon);
    show(at <= 0.0 ? 0 : std::min(n - 1, static_cast<std::size_t>(std::min(at, double(n)))));
}

void Animate::show(std::size_t index) {
    if (!m_sprite || index >= m_animation->getFrameCount()) return;
    if (m_showing && m_shown == index) return;
    m_sprite->setDisplayFrame(m_animation->getFrames()[index].get());
    m_shown = index;
    m_showing = true;
}

Animate* Animate::clone() const { return create(m_animation.get()); }

Animate* Animate::reverse() const {
    std::vector<SpriteFrame*> frames;
    for (auto it = m_animation->getFrames().rbegin(); it != m_animation->getFrames().rend(); ++it)
        frames.push_back(it->get());
    return create(Animation::create(frames, m_animation->getDelayPerFrame()));
}

}  // namespace engine
