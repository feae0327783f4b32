#pragma once
// VyrProgressTimerMulti: a progress timer that changes its picture with the
// percentage: each state is a picture valid for a range of percentages, and
// setPercentage() switches to the state whose range holds the new value.

#include <string>
#include <vector>

#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

namespace tavolin {

class VyrProgressTimerMulti : public engine::ProgressTimer {
public:
    /// No state yet.
    static constexpr int kNoState = -1;

    /// A new timer without states (autoreleased).
    [[nodiscard]] static VyrProgressTimerMulti* create();

    /// Adds the next state (numbered 0, 1, 2 ... in order): a sprite of the
    /// picture file with `opacity` (0..255), valid for percentages `from` to
    /// `to` inclusive. The first state becomes the current one.
    void addState(float from, float to, const std::string& file, float opacity);
    void addState(float from, float to, const std::string& file);
    /// Switches state when p leaves the current range (the last state whose
    /// range holds p wins), then sets the percentage (clamped to 0..100).
    void setPercentage(float p) override;

    [[nodiscard]] int currentState() const { return m_current; }
    /// The current state's range; -1 while there is no state.
    [[nodiscard]] float currentFrom() const { return m_current == kNoState ? kNoRange : current().from; }
    [[nodiscard]] float currentTo() const { return m_current == kNoState ? kNoRange : current().to; }
    [[nodiscard]] std::size_t stateCount() const { return m_states.size(); }

    [[nodiscard]] std::string typeName() const override { return "VyrProgressTimerMulti"; }

private:
    struct State {
        float from = 0.f;
        float to = 0.f;
        engine::RefPtr<engine::Sprite> sprite;
    };
    /// What currentFrom() and currentTo() read before the first state.
    static constexpr float kNoRange = -1.f;
    void makeCurrent(int index);
    [[nodiscard]] const State& current() const { return m_states[static_cast<std::size_t>(m_current)]; }

    std::vector<State> m_states;
    int m_current = kNoState;
};

}  // namespace tavolin
