#pragma once
// A scene that stands in for the running one while the screen changes over
// from the outgoing scene to the incoming one, then hands the incoming scene
// to the Director.
//
// Lifetime: the outgoing scene is the one running when the transition is
// created; it leaves (exit, cleanup) when the transition takes its place, so
// none of its timers fire again, and is only drawn, as it was, until the
// transition ends. The incoming scene is drawn from its first frame but
// enters (onEnter, its touch handlers, timers and actions) only once the
// duration has elapsed, through the Director's ordinary replace step, so the
// view-factor step applies to it as to any replace. Touches are not
// delivered to any handler while the transition runs.
//
// Drawing: both scenes are drawn into frame-sized textures and composited
// with the kind's look; a look that first lays one scene down whole draws
// that scene straight into a target still all black instead (the same
// pixels). Under the null renderer nothing is drawn at all.

#include <cstdint>
#include <string>

#include "engine/Geometry.h"
#include "engine/Scene.h"

namespace engine {

class Renderer;
class Texture2D;

/// The looks a transition can have. The numbering is part of the kit's
/// interface (0 to 33): do not reorder.
enum class TransitionKind : int {
    CrossFade = 0,
    Fade,
    FadeBL,
    FadeDown,
    FadeTR,
    FadeUp,
    FlipAngular,
    FlipX,
    FlipY,
    JumpZoom,
    MoveInB,
    MoveInL,
    MoveInR,
    MoveInT,
    PageTurn,
    Progress,
    ProgressHorizontal,
    ProgressInOut,
    ProgressOutIn,
    ProgressRadialCCW,
    ProgressRadialCW,
    ProgressVertical,
    RotoZoom,
    ShrinkGrow,
    SlideInB,
    SlideInL,
    SlideInR,
    SlideInT,
    SplitCols,
    SplitRows,
    TurnOffTiles,
    ZoomFlipAngular,
    ZoomFlipX,
    ZoomFlipY,
};

class TransitionScene : public Scene {
public:
    /// Number of kinds; valid values are 0 .. kKindCount - 1.
    static constexpr int kKindCount = 34;
    /// Tiles of the tiled kinds (fades in tiles, tiles turning off), across and down.
    static constexpr int kTileColumns = 12;
    static constexpr int kTileRows = 16;
    /// Strips of the split kinds.
    static constexpr int kSplitStrips = 3;

    /// A transition of `kind` lasting `duration` seconds (negative or not a
    /// number: 0, which changes over on the first frame) into `incoming`.
    /// nullptr (and a log line) when `incoming` is null or `kind` is not one
    /// of the kinds. Autoreleased.
    [[nodiscard]] static TransitionScene* create(TransitionKind kind, float duration, Scene* incoming);
    /// The kind for a kit value, or false when the value is outside 0 .. 33.
    [[nodiscard]] static bool kindFromInt(int value, TransitionKind& kind);
    /// "CrossFade", "Fade" ... ("?" for an unknown value).
    [[nodiscard]] static const char* kindName(TransitionKind kind);

    ~TransitionScene() override;

    [[nodiscard]] bool isTransition() const override { return true; }
    [[nodiscard]] std::string typeName() const override { return "TransitionScene"; }

    [[nodiscard]] TransitionKind getKind() const { return m_kind; }
    /// Seconds.
    [[nodiscard]] float getDuration() const { return m_duration; }
    /// Seconds since the transition entered.
    [[nodiscard]] double getElapsed() const { return m_elapsed; }
    /// Elapsed / duration, 0 .. 1 (1 for a zero-length transition).
    [[nodiscard]] float getProgress() const;
    [[nodiscard]] Scene* getIncoming() const { return m_incoming; }
    /// The scene that was running when the transition was created (may be null).
    [[nodiscard]] Scene* getOutgoing() const { return m_outgoing; }
    /// True once the incoming scene was handed to the Director.
    [[nodiscard]] bool isFinished() const { return m_finished; }

    /// The colour `Fade` passes through; black unless changed.
    void setFadeColor(Color3B color) { m_fadeColor = color; }
    [[nodiscard]] Color3B getFadeColor() const { return m_fadeColor; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

private:
    TransitionScene() = default;
    [[nodiscard]] bool initWith(TransitionKind kind, float duration, Scene* incoming);
    void finish();
    [[nodiscard]] bool grab(Renderer& renderer, Scene* scene, Texture2D*& texture, const AffineTransform& transform,
                            int w, int h);
    /// The look at progress `p`; `outDrawn` / `inDrawn`: that scene is
    /// already drawn in place and has no texture to lay down.
    void composite(Renderer& renderer, float p, int w, int h, bool outDrawn, bool inDrawn);

    TransitionKind m_kind = TransitionKind::CrossFade;
    float m_duration = 0.f;
    double m_elapsed = 0.0;
    Scene* m_incoming = nullptr;        // retained
    Scene* m_outgoing = nullptr;        // retained
    Texture2D* m_inTexture = nullptr;   // retained, frame-sized
    Texture2D* m_outTexture = nullptr;  // retained, frame-sized
    Color3B m_fadeColor{0, 0, 0};
    bool m_finished = false;
    bool m_dispatchWasOn = true;
    bool m_blockingTouches = false;
};

}  // namespace engine
