/*
 * Turns frame time into action progress: an interval action adds up dt and gives update a fraction
 * from 0 to 1, while an instant one gives it 1 and is done after a single step.
 */
#include "engine/Action.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) {
    m_target = target;
    m_originalTarget = target;
}

void Action::stop() { m_target = nullptr; }

void ActionInterval::initWithDuration(float duration) {
    m_duration = std::max(0.f, duration);
    m_elapsed = 0.0;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0;
}

bool ActionInterval::isDone() const { return m_elapsed + kTimeEpsilon >= double(m_duration); }

void ActionInterval::step(float dt) {
    m_elapsed += dt;
    float t = 1.f;
    // Same test as isDone, so the finishing step passes exactly 1; a zero duration never reaches
    // the division.
    if (m_duration > 0.f && m_elapsed + kTimeEpsilon < double(m_duration))
        t = float(std::clamp(m_elapsed / double(m_duration), 0.0, 1.0));
    update(t);
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    update(1.f);
    m_done = true;
}

}  // namespace engine
