// The main direction of a set of points, and positions along and across it.
#pragma once

#include "motion/motion_fit.h"

#include <vector>

namespace bt {

struct PathAxis {
    cv::Point2d mean;
    cv::Point2d direction; // unit, the points' direction of greatest spread; x >= 0
};

// The principal axis of the samples' centres; direction (1, 0) for fewer than two.
PathAxis principalAxis(const std::vector<MotionSample>& samples);

// Position along the axis, px from the mean.
double alongAxis(const PathAxis& axis, cv::Point2d p);

// Signed distance across the axis, px.
double acrossAxis(const PathAxis& axis, cv::Point2d p);

} // namespace bt
