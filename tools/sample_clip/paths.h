// The ball's paths: pure functions from the parameters and a time in frames
// (fractional between frames, for motion blur) to the ball's centre.
#pragma once

#include "tools/sample_clip/params.h"

#include <string>

namespace bt::clip {

// The path named by `path=`; throws UsageError for an unknown name.
BallPath pathNamed(const std::string& name);

// Linear in x from x0 at `enter` to x1 at `exit`; y follows the line.
cv::Point2d linePath(const ClipParams& p, double frame);

// Free flight from the launch point under constant downward gravity.
cv::Point2d ballisticPath(const ClipParams& p, double frame);

// From `from` to `to` at a steady pace, in any direction.
cv::Point2d straightPath(const ClipParams& p, double frame);

// The ballistic flight, reflected off the floor with part of its vertical speed each time.
cv::Point2d bouncePath(const ClipParams& p, double frame);

// Swinging back and forth below the pivot.
cv::Point2d pendulumPath(const ClipParams& p, double frame);

// Fraction of the way from `enter` to `exit`.
double progress(const ClipParams& p, double frame);

} // namespace bt::clip
