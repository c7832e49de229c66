/*
 * Finds the line of greatest spread through a set of points and measures positions against it.
 * principalAxis supplies the mean and unit direction that alongAxis and acrossAxis project onto;
 * without a unit direction their results would not be in pixels.
 */
#include "motion/path_axis.h"

#include <cmath>

namespace bt {

PathAxis principalAxis(const std::vector<MotionSample>& samples)
{
    PathAxis axis{{0.0, 0.0}, {1.0, 0.0}};
    if (samples.empty())
        return axis;
    for (const MotionSample& s : samples)
        axis.mean += s.centre;
    axis.mean *= 1.0 / static_cast<double>(samples.size());
    double xx = 0.0, yy = 0.0, xy = 0.0;
    for (const MotionSample& s : samples) {
        const cv::Point2d d = s.centre - axis.mean;
        xx += d.x * d.x;
        yy += d.y * d.y;
        xy += d.x * d.y;
    }
    if (xx + yy == 0.0)
        return axis;
    // The larger eigenvector of the 2x2 scatter matrix.
    const double angle = 0.5 * std::atan2(2.0 * xy, xx - yy);
    axis.direction = cv::Point2d(std::cos(angle), std::sin(angle));
    // A line has two opposite unit vectors; taking the one with x >= 0 keeps the sign of positions
    // consistent between calls.
    if (axis.direction.x < 0.0)
        axis.direction = -axis.direction;
    return axis;
}

double alongAxis(const PathAxis& axis, cv::Point2d p)
{
    return (p - axis.mean).dot(axis.direction);
}

double acrossAxis(const PathAxis& axis, cv::Point2d p)
{
    const cv::Point2d d = p - axis.mean;
    return d.y * axis.direction.x - d.x * axis.direction.y;
}

} // namespace bt
