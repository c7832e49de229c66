// A ball rolling or sliding along a straight line: how straight, and how fast it slows.
#pragma once

#include "motion/motion_fit.h"
#include "motion/path_axis.h"

#include <optional>
#include <vector>

namespace bt {

// Standard gravity, m/s^2: the rolling-resistance coefficient is a deceleration over it.
inline constexpr double kStandardGravity = 9.80665;

struct RollingFit {
    PathAxis line;
    double firstTime = 0.0, lastTime = 0.0; // of the points fitted, s
    int firstFrame = 0, lastFrame = 0;
    double rmsOffLinePx = 0.0;    // the points' RMS distance from the line
    double angleFromHorizontalDeg = 0.0;
    Quadratic along;              // position along the line over time, px
    double decelerationPx = 0.0;  // px/s^2 against the motion; negative when it speeds up
    std::optional<double> decelerationStderrPx;
};

// The line through the points and the quadratic of the position along it; nothing
// with fewer than three points or times that are not numbers.
std::optional<RollingFit> fitRolling(const std::vector<MotionSample>& samples, const std::vector<double>& times);

} // namespace bt
