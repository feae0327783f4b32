/*
 * Derives the grid factors from the current window size.
 */
#include "kit/VyrGrid.h"

#include "engine/Director.h"

namespace tavolin {

float fx() { return engine::Director::instance().getWinSize().width / kGridWidth; }

float fy() { return engine::Director::instance().getWinSize().height * kGridHeightInverse; }

// With fx 2 and fy 1 this gives 1.5.
float gridScale() { return (fx() + fy()) * 0.5f; }

}  // namespace tavolin
