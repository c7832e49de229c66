// "ball_path.png": the accepted centres, what was fitted to them and the report's line
// on the first frame, with a legend of the model's figures.
#pragma once

#include "motion/motion_analysis.h"
#include "motion/motion_fit.h"
#include "motion/motion_scale.h"
#include "motion/line_fit.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bt {

// The picture: a copy of `firstFrame` with every sample as a small dot, the parabola
// over the samples' time span, the report's line over their x range, and the legend
// (metric figures when the scale is known).
cv::Mat ballPathPicture(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                        const MotionScale& scale, const TrackReport& report);

// The picture of a whole analysis: every centre as a dot, each flight's parabola in its
// own colour with the contacts ringed, or the pendulum's arc and pivot, or the rolling
// line; the legend names them and gives the model's figures.
cv::Mat ballPathPicture(const cv::Mat& firstFrame, const MotionAnalysis& analysis, const TrackReport& report);

// Draws a picture and writes it to `fileName`; false when there is no first frame
// or the file could not be written.
bool writeBallPath(const cv::Mat& firstFrame, const MotionAnalysis& analysis, const TrackReport& report,
                   const std::string& fileName);
bool writeBallPath(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                   const MotionScale& scale, const TrackReport& report, const std::string& fileName);

} // namespace bt
