// "motion.png": x(t) and y(t) with their fitted curves and the measured points, and
// the speed over time, drawn with the plotting library.
#pragma once

#include "motion/motion_fit.h"
#include "motion/motion_scale.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bt {

// The three plots stacked in one BGR image, in metres when the scale is known, else
// in pixels; empty when the plotting library has no in-memory device.
cv::Mat motionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale);

// Draws the plots and writes them to `fileName`; false when either step failed.
bool writeMotionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale,
                      const std::string& fileName);

} // namespace bt
