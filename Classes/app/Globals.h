#pragma once
// Process-wide settings shared by the scenes. None is stored: every process
// start begins from the initial values.

/// 1 = sound on, 0 = sound off (the main menu's sound button toggles it).
extern int sound_flag;
/// Percentage of the screen height the host last reported for the game view.
extern float ScalePixels;
// The sliding layer's published touch (SlideposX, SlideposY,
// TAG_IS_TOUCH_ENABLED) belongs to the kit: kit/SlidingLayer.h.

namespace tavolin {
/// Puts every global back to its initial value, the kit's too (a fresh
/// process, for tests).
void resetGlobals();
}  // namespace tavolin
