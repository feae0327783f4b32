#pragma once
// VyrNavigation: scene switches through the director. Replace and push carry
// the view-factor step: the incoming scene takes the stored "Scale_Ratio".

namespace engine {
class Scene;
}

namespace tavolin {

/// The transition kinds of presentView(scene, transition, duration); the
/// numbers are part of the interface (the runner passes them as they stand).
enum VyrTransition : int {
    CrossFade = 0,
    Fade = 1,
    FadeBL = 2,
    FadeDown = 3,
    FadeTR = 4,
    FadeUp = 5,
    FlipAngular = 6,
    FlipX = 7,
    FlipY = 8,
    JumpZoom = 9,
    MoveInB = 10,
    MoveInL = 11,
    MoveInR = 12,
    MoveInT = 13,
    PageTurn = 14,
    Progress = 15,
    ProgressHorizontal = 16,
    ProgressInOut = 17,
    ProgressOutIn = 18,
    ProgressRadialCCW = 19,
    ProgressRadialCW = 20,
    ProgressVertical = 21,
    RotoZoom = 22,
    ShrinkGrow = 23,
    SlideInB = 24,
    SlideInL = 25,
    SlideInR = 26,
    SlideInT = 27,
    SplitCols = 28,
    SplitRows = 29,
    TurnOffTiles = 30,
    ZoomFlipAngular = 31,
    ZoomFlipX = 32,
    ZoomFlipY = 33,
};

/// Number of transition kinds; valid values are 0 .. kVyrTransitionCount - 1.
inline constexpr int kVyrTransitionCount = 34;

class VyrNavigation {
public:
    /// Replaces the running scene by `scene` without a transition; the switch
    /// happens in the next frame. A null scene does nothing.
    static void presentView(engine::Scene* scene);
    /// Replaces the running scene through the transition of that kind lasting
    /// `duration` seconds; a kind outside 0..33 does nothing at all.
    /// (Defined with the transitions, VyrTransition.cpp.)
    static void presentView(engine::Scene* scene, int transition, float duration);
    /// Pushes `scene` over the running one; null does nothing.
    static void pushView(engine::Scene* scene);
    /// Pops the top scene; popping the last one ends the director.
    static void popView();
    /// Pops every scene but the bottom one.
    static void popToRootView();
    /// Ends the director.
    static void end();
    static void pause();
    static void resume();
};

}  // namespace tavolin
