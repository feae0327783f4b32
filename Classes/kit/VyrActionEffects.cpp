/*
 * Turns an effect number into an action and starts it on a node. The public overloads differ only
 * in node type and in which times they leave out, and they all pass through run, which asks
 * effectAction for the action. effectAction reads the node's position first and measures slide and
 * shake targets from it, so these are fixed when the action is built, not when it starts. Entering
 * kinds also move the node right then, so building one without running it leaves the node
 * displaced.
 */
#include "kit/VyrActionEffects.h"

#include <array>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Easing.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "kit/VyrGrid.h"

namespace tavolin {

namespace {

// Shake's steps in grid units from the start place; the last one lands back
// on it exactly.
struct ShakeStep {
    float dx;
    float dy;
};
// Each entry is an offset from the start place, not from the entry before: after {+3, +3}, the
// entry {0, -4} goes to 4 units below the start, not to 1 below it.
constexpr std::array<ShakeStep, VyrActionEffects::kShakeSteps> kShake = {{
    {+3, +3},
    {0, -4},
    {-5, 0},
    {+3, +1},
    {+3, +3},
    {0, -5},
    {-5, 0},
    {+3, +3},
    {0, -4},
    {-5, 0},
    {+3, +3},
    {+3, +3},
    {0, -4},
    {-5, 0},
    {+3, +3},
    {0, 0},
}};

constexpr float kPulseScale = 0.8f;
constexpr float kJellyWide = 0.7f;
constexpr float kJellyTall = 0.8f;

// One window width and height in points.
float windowW() { return engine::Director::instance().getWinSize().width / kGridWidth * kGridWidth; }
float windowH() { return engine::Director::instance().getWinSize().height * kGridHeightInverse * kGridHeight; }

// A delay, then the move eased by `Ease`.
template <class Ease>
engine::FiniteTimeAction* delayedMove(float d, float w, engine::Vec2 to) {
    // The delay stays outside the easing, so w passes at normal speed and only the move over d is
    // shaped.
    return engine::Sequence::createWithTwoActions(engine::DelayTime::create(w),
                                                  Ease::create(engine::MoveTo::create(d, to)));
}

}  // namespace

engine::FiniteTimeAction* VyrActionEffects::effectAction(engine::Node* node, float d, float w, int effect) {
    // The null test must come before getPosition below; the range test lets callers pass any int.
    if (!node || effect < 0 || effect >= kActionEffectsCount) return nullptr;
    // The resting place is wherever the node is now. Starting an entry while an earlier slide is
    // still running would take the in-between position as the final one.
    const engine::Vec2 p0 = node->getPosition();
    const float W = windowW();
    const float H = windowH();
    switch (effect) {
        case EnterFromTop:
            // With p0.y = 100 and H = 480 the node jumps to 580, waits there for w, then moves
            // back to 100. p0 is a copy, so this jump does not change the target.
            node->setPosition(p0.x, p0.y + H);
            return delayedMove<engine::EaseBackOut>(d, w, p0);
        case EnterFromBottom:
            node->setPosition(p0.x, p0.y - H);
            return delayedMove<engine::EaseBackOut>(d, w, p0);
        case EnterFromLeft:
            node->setPosition(p0.x - W, p0.y);
            return delayedMove<engine::EaseBackOut>(d, w, p0);
        case EnterFromRight:
            node->setPosition(p0.x + W, p0.y);
            return delayedMove<engine::EaseBounceOut>(d, w, p0);
        case ExitToTop:
            return delayedMove<engine::EaseBackIn>(d, w, {p0.x, p0.y + H});
        case ExitToBottom:
            return delayedMove<engine::EaseBackIn>(d, w, {p0.x, p0.y - H});
        case ExitToLeft:
            return delayedMove<engine::EaseBackIn>(d, w, {p0.x - W, p0.y});
        case ExitToRight:
            return delayedMove<engine::EaseBackIn>(d, w, {p0.x + W, p0.y});
        case Pulse: {
            // ScaleTo takes absolute scales, so the node ends at the grid scale whatever its scale
            // was before. The two halves last d each: d = 0.2 gives 0.4 s after the delay.
            const float s = gridScale();
            return engine::Sequence::create({engine::DelayTime::create(w), engine::ScaleTo::create(d, s * kPulseScale),
                                             engine::ScaleTo::create(d, s)});
        }
        case Shake: {
            // Shake does not use d: the delay is followed by 16 moves of 0.03 s, 0.48 s in all.
            std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(w)};
            for (const ShakeStep& step : kShake) {
                steps.push_back(engine::MoveTo::create(kShakeStep, {p0.x + step.dx * fx(), p0.y + step.dy * fy()}));
            }
            return engine::Sequence::create(steps);
        }
        case Jelly: {
            const float s = gridScale();
            return engine::Sequence::create({engine::ScaleTo::create(d, s * kJellyWide, s * kJellyTall),
                                             engine::ScaleTo::create(d, s * kJellyTall, s * kJellyWide),
                                             engine::ScaleTo::create(d, s * kJellyTall, s * kJellyTall)});
        }
        default:
            return nullptr;
    }
}

void VyrActionEffects::run(engine::Node* node, float d, float w, int effect) {
    // A null node also yields a null action, so this one test guards the runAction call too.
    if (engine::FiniteTimeAction* action = effectAction(node, d, w, effect)) node->runAction(action);
}

void VyrActionEffects::VyrEntryAction(engine::Sprite* node, float d, float w, int effect) { run(node, d, w, effect); }
void VyrActionEffects::VyrEntryAction(engine::Sprite* node, float d, int effect) { run(node, d, 0.f, effect); }
void VyrActionEffects::VyrEntryAction(engine::Sprite* node, int effect) { run(node, 0.f, 0.f, effect); }
void VyrActionEffects::VyrEntryAction(engine::MenuItem* node, float d, float w, int effect) { run(node, d, w, effect); }
void VyrActionEffects::VyrEntryAction(engine::MenuItem* node, float d, int effect) { run(node, d, 0.f, effect); }
void VyrActionEffects::VyrEntryAction(engine::MenuItem* node, int effect) { run(node, 0.f, 0.f, effect); }
void VyrActionEffects::VyrEntryAction(engine::Menu* node, float d, float w, int effect) { run(node, d, w, effect); }
void VyrActionEffects::VyrEntryAction(engine::Menu* node, float d, int effect) { run(node, d, 0.f, effect); }
void VyrActionEffects::VyrEntryAction(engine::Menu* node, int effect) { run(node, 0.f, 0.f, effect); }

}  // namespace tavolin
