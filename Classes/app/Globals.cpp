/*
 * Holds two process-wide settings; resetGlobals must repeat their initial values exactly.
 */
#include "app/Globals.h"

#include "kit/SlidingLayer.h"

int sound_flag = 1;
float ScalePixels = 100.0f;

namespace tavolin {
void resetGlobals() {
    sound_flag = 1;
    ScalePixels = 100.0f;
    resetSlidingLayerGlobals();
}
}  // namespace tavolin
