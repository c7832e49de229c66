// "motion.png": the measured points and what was fitted to them over time, drawn with
// the plotting library: x(t), y(t) and the speed for flights, the swing for a
// pendulum, the position along the line for a roll.
#pragma once

#include "motion/motion_analysis.h"
#include "motion/motion_fit.h"
#include "motion/motion_scale.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bt {

// x(t), y(t) and the speed of one fit stacked in one BGR image, in metres when the
// scale is known, else in pixels; empty when the plotting library has no in-memory
// device.
cv::Mat motionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale);

// The plots of a whole analysis: for flights, x(t), y(t) and the speed with every
// flight's curve in its own colour and the contacts as vertical lines; for a pendulum,
// the position along the swing with the fitted damped oscillation, its residual and
// the speed; for a roll, the position and speed along the line with their fits and
// the distance off the line.
cv::Mat motionPlots(const MotionAnalysis& analysis);

// Draws the plots and writes them to `fileName`; false when either step failed.
bool writeMotionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale,
                      const std::string& fileName);
bool writeMotionPlots(const MotionAnalysis& analysis, const std::string& fileName);

} // namespace bt
