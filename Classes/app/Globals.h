#pragma once
// Process-wide settings shared by the scenes. None is stored: every process
// start begins from the initial values.

/// 1 = sound on, 0 = sound off (the main menu's sound button toggles it).
extern int sound_flag;
/// Percentage of the screen height the host last reported for the game view.
extern float ScalePixels;
/// 2 from a vertical drag step of the sliding layer until its next frame, else 1.
extern int TAG_IS_TOUCH_ENABLED;
/// Location (GL points) of the latest touch the sliding layer saw.
extern float SlideposX;
extern float SlideposY;

namespace tavolin {
/// Puts every global back to its initial value (a fresh process, for tests).
void resetGlobals();
}  // namespace tavolin
