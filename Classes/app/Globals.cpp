/*
 * Defines the process-wide settings and their reset; both lists of initial values must stay equal.
 */
#include "app/Globals.h"

int sound_flag = 1;
float ScalePixels = 100.0f;
int TAG_IS_TOUCH_ENABLED = 1;
float SlideposX = 0.0f;
float SlideposY = 0.0f;

namespace tavolin {
void resetGlobals() {
    sound_flag = 1;
    ScalePixels = 100.0f;
    TAG_IS_TOUCH_ENABLED = 1;
    SlideposX = 0.0f;
    SlideposY = 0.0f;
}
}  // namespace tavolin
