#pragma once
// VyrProgressBar: the game's progress bar, a VyrProgressTimerMulti set up as
// an upright bar.

#include <string>

#include "engine/Geometry.h"

namespace tavolin {

class VyrProgressTimerMulti;

class VyrProgressBar {
public:
    /// A bar timer at `position` with one state (from, to, file, opacity
    /// 255), rotated 90 degrees, filling from one end (change rate (1, 0),
    /// midpoint (1, 1)), at `percentage`, scaled by gridScale. Not added to
    /// any parent.
    static VyrProgressTimerMulti* addProgressBar(const std::string& file, float from, float to, float percentage,
                                                 engine::Vec2 position);
};

}  // namespace tavolin
