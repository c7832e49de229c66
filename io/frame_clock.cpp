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
    if (std::isfinite(videoTimeMs)) {
        // Clips may start at a non-zero, even negative, time; the track starts at frame 0.
        if (!firstTimeMs_)
            firstTimeMs_ = videoTimeMs;
        return (videoTimeMs - *firstTimeMs_) / 1000.0;
    }
    if (nominalFrameRate_ > 0.0)
        return frameIndex / nominalFrameRate_;
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace bt
