/*
 * Compares a new frame with the pixels already shown, copies over the rows that differ and reports
 * them as a short list of row spans.
 */
#include "FrameUpload.h"

#include <cstring>

namespace desktop {

std::vector<RowSpan> updateChangedRows(const engine::FramePixels& frame, void* shown, std::size_t shownPitch,
                                       bool all) {
    std::vector<RowSpan> spans;
    if (!frame.pixels || !shown || frame.width <= 0 || frame.height <= 0) return spans;
    const std::size_t rowBytes = std::size_t(frame.width) * sizeof(std::uint32_t);
    // With a pitch below the row size, one row would overwrite the start of the next.
    if (shownPitch < rowBytes) return spans;
    auto* shownBytes = static_cast<std::uint8_t*>(shown);
    if (all) {
        for (int row = 0; row < frame.height; ++row)
            std::memcpy(shownBytes + std::size_t(row) * shownPitch,
                        frame.pixels + std::size_t(row) * std::size_t(frame.width), rowBytes);
        spans.push_back({0, frame.height});
        return spans;
    }
    for (int row = 0; row < frame.height; ++row) {
        const std::uint32_t* source = frame.pixels + std::size_t(row) * std::size_t(frame.width);
        std::uint8_t* target = shownBytes + std::size_t(row) * shownPitch;
        if (std::memcmp(target, source, rowBytes) == 0) continue;
        std::memcpy(target, source, rowBytes);
        if (!spans.empty()) {
            RowSpan& last = spans.back();
            // Unchanged rows since the last span. After rows 2 to 4, row 10 gives 10 - 5 = 5, so
            // the span grows to 9 rows; row 13 would give 8 and start a new span.
            const int gap = row - (last.first + last.count);
            if (gap < kRowJoinGap || spans.size() == kMaxRowSpans) {
                last.count = row + 1 - last.first;
                continue;
            }
        }
        spans.push_back({row, 1});
    }
    return spans;
}

}  // namespace desktop
