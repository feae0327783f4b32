#pragma once
// VyrFrameAnimation: a frame animation from picture file names.

#include "engine/Animation.h"

namespace engine {
class Array;
}

namespace tavolin {

class VyrFrameAnimation {
public:
    /// An animate action (runs once) showing, `delay` seconds each, the
    /// pictures named by the array's string objects (VyrString), in order.
    /// Pictures that cannot be loaded and elements that are not strings are
    /// skipped with a log line; nullptr when the array is null.
    static engine::Animate* applyFrame(float delay, engine::Array* array);
};

}  // namespace tavolin
