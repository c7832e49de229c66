#include "io/frame_clock.h"

#include <cmath>
#include <limits>

namespace bt {

FrameClock::FrameClock(std::optional<double> frameRate, double nominalFrameRate)
    : frameRate_(frameRate), nominalFrameRate_(nominalFrameRate)
{
}

double FrameClock::timeOf(int frameIndex, double videoTimeMs)
{
    if (frameRate_)
        return frameIndex / *frameRate_;
    double time = std::numeric_limits<double>::quiet_NaN();
    if (std::isfinite(videoTimeMs)) {
        // Clips may start at a non-zero, even negative, time; the track starts at frame 0.
        if (!firstTimeMs_)
            firstTimeMs_ = videoTimeMs;
        time = (videoTimeMs - *firstTimeMs_) / 1000.0;
    } else if (nominalFrameRate_ > 0.0) {
        // Counted on from the last frame with a time, so a gap before it is kept.
        time = lastIndex_ ? lastTime_ + (frameIndex - *lastIndex_) / nominalFrameRate_
                          : frameIndex / nominalFrameRate_;
    } else {
        return time;
    }
    if (lastIndex_ && !(time > lastTime_))
        inOrder_ = false;
    lastIndex_ = frameIndex;
    lastTime_ = time;
    return time;
}

} // namespace bt
