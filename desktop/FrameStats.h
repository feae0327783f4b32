#pragma once
// Per-frame timing of the window runner, for the benchmark: how long each
// frame spent in game logic, compositing and presenting, and how many frames
// a second reached the screen. The summary gives medians, which stay put on
// a shared, noisy machine.

#include <chrono>
#include <string>
#include <vector>

#include "Session.h"

namespace desktop {

class FrameStats {
public:
    /// The frame step just run.
    void stepped(const FrameTimes& times);
    /// Presenting the frame took `seconds` and sent `rowShare` of its rows
    /// (0 to 1; 0 when nothing had changed) to the display.
    void presented(double seconds, double rowShare) {
        m_presentNow = seconds;
        m_rowShareNow = rowShare;
    }
    /// The frame is on the screen; closes its record.
    void frameDone();

    [[nodiscard]] std::size_t frames() const { return m_frames.size(); }
    /// "key value" lines: frames, fps_mean, fps_median, and for logic,
    /// compositing and presenting the median milliseconds and the median
    /// share of the frame interval in percent; frames_sent (frames that sent
    /// any rows to the display) and sent_rows_percent_mean.
    [[nodiscard]] std::string summary() const;

private:
    struct Frame {
        double logic = 0, compositing = 0, presenting = 0, rowShare = 0, interval = 0;
    };
    std::vector<Frame> m_frames;
    Frame m_current;
    double m_presentNow = 0;
    double m_rowShareNow = 0;
    std::chrono::steady_clock::time_point m_last{};
    std::chrono::steady_clock::time_point m_first{};
};

}  // namespace desktop
