#pragma once
// VyrActionEffects: ready-made movements run on a node at once: sliding in
// from an edge (the node is moved one window away straight away, so it is
// out of sight during the delay), sliding out to an edge, a pulse, a shake
// and a jelly squash. Durations and delays in seconds.

namespace engine {
class FiniteTimeAction;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine

namespace tavolin {

/// The effect kinds; the numbers are part of the interface.
enum ActionEffects : int {
    EnterFromTop = 0,
    EnterFromBottom = 1,
    EnterFromLeft = 2,
    EnterFromRight = 3,  ///< bounces in
    ExitToTop = 4,
    ExitToBottom = 5,
    ExitToLeft = 6,
    ExitToRight = 7,
    Pulse = 8,
    Shake = 9,
    Jelly = 10,
};

/// Number of effect kinds; valid values are 0 .. kActionEffectsCount - 1.
inline constexpr int kActionEffectsCount = 11;

class VyrActionEffects {
public:
    /// Length of each of the 16 steps of Shake, seconds.
    static constexpr float kShakeStep = 0.03f;
    static constexpr int kShakeSteps = 16;

    /// Runs the effect on the node over d seconds after a delay of w seconds.
    /// A null node or a kind outside 0..10 does nothing.
    static void VyrEntryAction(engine::Sprite* node, float d, float w, int effect);
    static void VyrEntryAction(engine::Sprite* node, float d, int effect);
    static void VyrEntryAction(engine::Sprite* node, int effect);
    static void VyrEntryAction(engine::MenuItem* node, float d, float w, int effect);
    static void VyrEntryAction(engine::MenuItem* node, float d, int effect);
    static void VyrEntryAction(engine::MenuItem* node, int effect);
    static void VyrEntryAction(engine::Menu* node, float d, float w, int effect);
    static void VyrEntryAction(engine::Menu* node, float d, int effect);
    static void VyrEntryAction(engine::Menu* node, int effect);

    /// The effect's action for a node (moving an entering node to its start
    /// place now), or nullptr for an unknown kind. Not run.
    static engine::FiniteTimeAction* effectAction(engine::Node* node, float d, float w, int effect);

private:
    static void run(engine::Node* node, float d, float w, int effect);
};

}  // namespace tavolin
