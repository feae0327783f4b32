#pragma once
// The vertical view factor that follows the host's banner: every scene that
// replaces or is pushed over the running one takes the stored "Scale_Ratio".

namespace tavolin {

/// The vertical view factor never leaves this range: a banner can squeeze
/// the game to 1% of its height, and a full report (100%) makes it 1% taller
/// than the screen, never more.
inline constexpr float kMinViewFactor = 0.01f;
inline constexpr float kMaxViewFactor = 1.01f;
/// The largest banner percentage the host may report, either sign.
inline constexpr int kMaxViewPercent = 100;

/// `factor` brought into kMinViewFactor..kMaxViewFactor; a NaN gives 1 (no squeeze).
[[nodiscard]] float clampViewFactor(float factor);

/// Installs the step into the Director's replace and push.
void installViewScaleStep();

}  // namespace tavolin
