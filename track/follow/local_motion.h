// A constant-acceleration motion fitted to a few points of a track, by least squares in
// time: where the ball was, how fast and how it accelerated about one frame.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// One timed centre.
struct TimedPoint {
    int frame = 0;
    cv::Point2f centre;
};

struct LocalMotion {
    int frame = 0;              // the frame the fit is taken about
    cv::Point2f position;       // there
    cv::Point2f velocity;       // px a frame
    cv::Point2f acceleration;   // px a frame squared; zero for a straight fit
    // The centre the fit puts on `at`.
    cv::Point2f at(int at) const;
    // The velocity there.
    cv::Point2f velocityAt(int at) const;
};

// Fits `points[first, last)` about `frame`: a parabola from four points on, a straight
// line from two, the point itself from one. `points` must not be empty in that range.
LocalMotion fitLocalMotion(const std::vector<TimedPoint>& points, std::size_t first, std::size_t last, int frame);

} // namespace bt
