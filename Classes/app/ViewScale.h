#pragma once
// The vertical view factor that follows the host's banner: every scene that
// replaces or is pushed over the running one takes the stored "Scale_Ratio".

namespace tavolin {

/// Installs the step into the Director's replace and push.
void installViewScaleStep();

}  // namespace tavolin
