#pragma once
// Bringing what the window shows up to a new frame with as little work as
// the frame allows. Most frames of the game move a few things over a still
// salon: rows that did not change are neither copied nor sent to the
// display, and a frame with no change at all sends nothing. The shown
// pixels (the window surface, which keeps what was last presented) are the
// reference, so no copy of the previous frame is kept and no hash is made.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/SoftwareRenderer.h"

namespace desktop {

/// Rows [first, first + count) of the frame.
struct RowSpan {
    int first = 0;
    int count = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

/// Changed rows closer than this are sent as one span: each span is one
/// request to the display, and a few unchanged rows cost less than that.
inline constexpr int kRowJoinGap = 8;
/// At most this many spans; further changes widen the last one.
inline constexpr std::size_t kMaxRowSpans = 16;

/// Brings `shown` (rows of 4-byte pixels `shownPitch` bytes apart, at least
/// the frame's size) up to `frame`: each row that differs is copied, each
/// row that is the same is left alone. Returns the rows copied, top first,
/// joined as above (a span may hold unchanged rows between changed ones);
/// empty when nothing changed. With `all`, every row is copied and one span
/// of the whole frame returned: what is shown is not known (a new, resized
/// or uncovered window, or an upload that failed).
std::vector<RowSpan> updateChangedRows(const engine::FramePixels& frame, void* shown, std::size_t shownPitch, bool all);

}  // namespace desktop
