// The circle through a few points by the algebraic least-squares fit
// (x² + y² + Dx + Ey + F = 0): one linear solve, a start for a finer fit or a fit of
// its own where the points lie on most of a circle.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// Fits `points` about the first of them, which keeps the squares small; false when they
// are fewer than three or lie on a line.
bool algebraicCircle(const std::vector<cv::Point2d>& points, cv::Point2d& centre, double& radius);

} // namespace bt
