/*
 * Collects one record per frame and boils the run down to a text of medians and means. stepped()
 * fills in the logic and compositing times, the presenting figures wait in fields of their own,
 * and frameDone() joins the two, adds the time since its previous call and starts an empty record.
 * summary() reads only closed records, so a frame counts once frameDone() has run for it.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace desktop {

namespace {

// Takes a copy because nth_element reorders the values. With an even count the largest of the
// lower half is averaged with the middle element: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (values.size() % 2 == 1) return *mid;
    const double upper = *mid;
    return (*std::max_element(values.begin(), mid) + upper) / 2;
}

}  // namespace

void FrameStats::stepped(const FrameTimes& times) {
    m_current.logic = times.logic();
    m_current.compositing = times.compositing;
}

void FrameStats::frameDone() {
    const auto now = std::chrono::steady_clock::now();
    m_current.presenting = m_presentNow;
    m_current.rowShare = m_rowShareNow;
    // Cleared so that a frame closed without a presented() call counts as 0 seconds and no rows
    // instead of repeating the frame before.
    m_presentNow = 0;
    m_rowShareNow = 0;
    // The first call has no earlier time to measure from: it starts the clock and its record is
    // dropped.
    if (m_last.time_since_epoch().count() == 0) {
        m_first = now;
    } else {
        m_current.interval = std::chrono::duration<double>(now - m_last).count();
        m_frames.push_back(m_current);
    }
    m_last = now;
    m_current = {};
}

std::string FrameStats::summary() const {
    std::vector<double> logic, compositing, presenting, interval, logicShare, compositingShare, presentingShare;
    std::size_t sent = 0;
    double rowShares = 0;
    for (const Frame& f : m_frames) {
        if (f.rowShare > 0) ++sent;
        rowShares += f.rowShare;
        logic.push_back(f.logic);
        compositing.push_back(f.compositing);
        presenting.push_back(f.presenting);
        interval.push_back(f.interval);
        // A zero interval cannot be divided by; such a frame still counts in the other figures.
        if (f.interval > 0) {
            logicShare.push_back(f.logic / f.interval);
            compositingShare.push_back(f.compositing / f.interval);
            presentingShare.push_back(f.presenting / f.interval);
        }
    }
    // Runs from the first frameDone() to the last, so it covers exactly the stored intervals: 61
    // calls over one second give 60 frames and a mean of 60.
    const double elapsed = std::chrono::duration<double>(m_last - m_first).count();
    const double medianInterval = median(interval);
    char text[1024];
    std::snprintf(text, sizeof text,
                  "frames %zu\n"
                  "fps_mean %.2f\n"
                  "fps_median %.2f\n"
                  "logic_ms_median %.3f\n"
                  "compositing_ms_median %.3f\n"
                  "presenting_ms_median %.3f\n"
                  "logic_share_percent_median %.1f\n"
                  "compositing_share_percent_median %.1f\n"
                  "presenting_share_percent_median %.1f\n"
                  "frames_sent %zu\n"
                  "sent_rows_percent_mean %.1f\n",
                  m_frames.size(), elapsed > 0 ? double(m_frames.size()) / elapsed : 0.0,
                  medianInterval > 0 ? 1.0 / medianInterval : 0.0, median(logic) * 1e3, median(compositing) * 1e3,
                  median(presenting) * 1e3, median(logicShare) * 100, median(compositingShare) * 100,
                  median(presentingShare) * 100, sent,
                  m_frames.empty() ? 0.0 : rowShares / double(m_frames.size()) * 100);
    return text;
}

}  // namespace desktop
