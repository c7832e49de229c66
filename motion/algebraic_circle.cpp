/*
 * Rewrites the circle equation as a linear system with one row per point, solves it by least
 * squares, then recovers centre and radius from the three coefficients.
 */
#include "motion/algebraic_circle.h"

#include <cmath>

namespace bt {

bool algebraicCircle(const std::vector<cv::Point2d>& points, cv::Point2d& centre, double& radius)
{
    const int n = static_cast<int>(points.size());
    if (n < 3)
        return false;
    const cv::Point2d origin = points.front();
    cv::Mat design(n, 3, CV_64F), observed(n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
        const cv::Point2d p = points[static_cast<std::size_t>(i)] - origin;
        design.at<double>(i, 0) = p.x;
        design.at<double>(i, 1) = p.y;
        design.at<double>(i, 2) = 1.0;
        observed.at<double>(i) = -(p.x * p.x + p.y * p.y);
    }
    cv::Mat solution;
    if (!cv::solve(design, observed, solution, cv::DECOMP_SVD))
        return false;
    // Completing the square puts the centre at (-d/2, -e/2) from the origin: (0,0), (2,0), (0,2)
    // give d = e = -2, f = 0, so r2 = 2 and centre (1, 1).
    const double d = solution.at<double>(0), e = solution.at<double>(1), f = solution.at<double>(2);
    const double r2 = (d * d + e * e) / 4.0 - f;
    // The negated comparison rejects NaN too; centre and radius are still unchanged on this
    // return.
    if (!(r2 > 0.0) || !std::isfinite(r2))
        return false;
    centre = cv::Point2d(origin.x - d / 2.0, origin.y - e / 2.0);
    radius = std::sqrt(r2);
    return true;
}

} // namespace bt
