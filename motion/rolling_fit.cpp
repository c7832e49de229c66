#include "motion/rolling_fit.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// A ball's centre measured while it lies still wanders by less than this, px.
constexpr double kRestPx = 0.5;

} // namespace

std::optional<RollingFit> fitRolling(const std::vector<MotionSample>& allSamples, const std::vector<double>& allTimes)
{
    // A rolling ball slows to a stop: the samples after it stopped carry no deceleration,
    // and fitted with the roll they would flatten its curve. They are left out, the first
    // of them kept as where it stopped.
    std::size_t used = std::min(allSamples.size(), allTimes.size());
    while (used > 3 && cv::norm(allSamples[used - 2].centre - allSamples.back().centre) <= kRestPx)
        --used;
    const std::vector<MotionSample> samples(allSamples.begin(), allSamples.begin() + static_cast<long>(used));
    const std::vector<double> times(allTimes.begin(), allTimes.begin() + static_cast<long>(used));
    if (samples.size() < 3 || !std::isfinite(times.front()))
        return std::nullopt;
    RollingFit fit;
    fit.line = principalAxis(samples);
    fit.firstTime = times.front();
    fit.lastTime = times.back();
    fit.firstFrame = samples.front().frameIndex;
    fit.lastFrame = samples.back().frameIndex;
    double squares = 0.0;
    // The position along the line is fitted like a coordinate of a flight.
    std::vector<MotionSample> along;
    for (const MotionSample& s : samples) {
        const double across = acrossAxis(fit.line, s.centre);
        squares += across * across;
        along.push_back(MotionSample{s.frameIndex, s.time, cv::Point2d(alongAxis(fit.line, s.centre), 0.0)});
    }
    fit.rmsOffLinePx = std::sqrt(squares / static_cast<double>(samples.size()));
    fit.angleFromHorizontalDeg = std::atan2(std::abs(fit.line.direction.y), fit.line.direction.x) * 180.0 / CV_PI;
    const MotionFit motion = fitMotionAt(along, times, TimeSource::Video);
    if (!motion.x)
        return std::nullopt;
    fit.along = *motion.x;
    // The sign of the mean velocity is the direction of motion.
    const double velocity = motion.x->c1;
    const double acceleration = 2.0 * motion.x->c2;
    fit.decelerationPx = velocity >= 0.0 ? -acceleration : acceleration;
    fit.decelerationStderrPx = motion.accelerationXStderr;
    return fit;
}

} // namespace bt
