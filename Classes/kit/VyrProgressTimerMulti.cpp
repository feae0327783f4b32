/*
 * Keeps one sprite per percentage range and shows the one that is current. The references in
 * m_states keep the sprites that are not showing alive.
 */
#include "kit/VyrProgressTimerMulti.h"

#include "kit/VyrUnits.h"

namespace tavolin {

VyrProgressTimerMulti* VyrProgressTimerMulti::create() { return engine::autoreleased(new VyrProgressTimerMulti()); }

void VyrProgressTimerMulti::addState(float from, float to, const std::string& file) { addState(from, to, file, 255.f); }

void VyrProgressTimerMulti::addState(float from, float to, const std::string& file, float opacity) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (!sprite) sprite = engine::Sprite::create();  // a missing picture: an empty state, logged by the cache
    sprite->setOpacity(vyr_detail::channelByte(opacity));
    m_states.push_back({from, to, engine::RefPtr<engine::Sprite>(sprite)});
    // The first state alone initialises the timer; later ones wait until setPercentage() reaches
    // their range.
    if (m_states.size() == 1 && initWithSprite(sprite)) makeCurrent(0);
}

void VyrProgressTimerMulti::makeCurrent(int index) {
    m_current = index;
    setSprite(current().sprite.get());
}

void VyrProgressTimerMulti::setPercentage(float p) {
    // A value inside the current range keeps its picture, which settles shared bounds: with 0..50
    // and 50..100, 50 stays on whichever was current. A value in no range also keeps the picture.
    if (p < currentFrom() || p > currentTo()) {
        for (std::size_t i = 0; i < m_states.size(); ++i) {
            if (p >= m_states[i].from && p <= m_states[i].to) makeCurrent(static_cast<int>(i));
        }
    }
    engine::ProgressTimer::setPercentage(p);
}

}  // namespace tavolin
