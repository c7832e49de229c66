// How long a step of the ball is, and how far apart two centres are, in pixels.
#pragma once

#include <opencv2/core.hpp>

#include <cmath>

namespace bt {

inline float norm(cv::Point2f v)
{
    return std::hypot(v.x, v.y);
}

inline float distance(cv::Point2f a, cv::Point2f b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace bt
