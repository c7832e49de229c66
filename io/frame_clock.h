// The time of each frame in seconds since frame 0, from the one source a run uses.
#pragma once

#include <optional>

namespace bt {

class FrameClock {
public:
    // With `frameRate`, frame k is at k / rate; without, at the video's own times,
    // counted at `nominalFrameRate` where the video gives none.
    FrameClock(std::optional<double> frameRate, double nominalFrameRate);

    // Seconds since frame 0 of frame `frameIndex`, whose time the video gave as
    // `videoTimeMs`; not a number when there is no way to tell.
    double timeOf(int frameIndex, double videoTimeMs);


private:
    std::optional<double> frameRate_;
    double nominalFrameRate_;
    std::optional<double> firstTimeMs_;
};

} // namespace bt
