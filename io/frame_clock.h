// The time of each frame in seconds since frame 0, from the one source a run uses.
#pragma once

#include <optional>

namespace bt {

class FrameClock {
public:
    // With `frameRate`, frame k is at k / rate; without, at the video's own times,
    // counted on from the last one at `nominalFrameRate` where the video gives none.
    FrameClock(std::optional<double> frameRate, double nominalFrameRate);

    // Seconds since frame 0 of frame `frameIndex`, whose time the video gave as
    // `videoTimeMs`; not a number when there is no way to tell. Frames come in order.
    double timeOf(int frameIndex, double videoTimeMs);

    // False once a frame's time repeated or went back: the video's times cannot be used.
    bool timesInOrder() const { return inOrder_; }

private:
    std::optional<double> frameRate_;
    double nominalFrameRate_;
    std::optional<double> firstTimeMs_;
    // The last frame that had a time, and that time in seconds since frame 0.
    std::optional<int> lastIndex_;
    double lastTime_ = 0.0;
    bool inOrder_ = true;
};

} // namespace bt
