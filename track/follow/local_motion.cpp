/*
 * Fits a parabola, a line or a single point to timed centres by least squares, solving the normal
 * equations for x and y separately. fitLocalMotion() falls back to the simpler shape when the
 * points cannot fix the fuller one, and the result can be evaluated on any frame.
 */
#include "track/follow/local_motion.h"

#include <cmath>

namespace bt {

namespace {

// Solves the 3x3 system m * c = b by Cramer's rule; false when it is singular.
bool solve3(const double m[3][3], const double b[3], double c[3])
{
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (std::abs(d) < 1e-9)
        return false;
    // Each unknown is the determinant with its column replaced by b, over the determinant of m.
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = j == k ? b[i] : m[i][j];
        c[k] = det(mk) / d;
    }
    return true;
}

} // namespace

cv::Point2f LocalMotion::at(int at) const
{
    const float t = static_cast<float>(at - frame);
    // From 10 at velocity 4 and acceleration 2, three frames on gives 10 + 12 + 9 = 31.
    return position + velocity * t + acceleration * (0.5f * t * t);
}

cv::Point2f LocalMotion::velocityAt(int at) const
{
    return velocity + acceleration * static_cast<float>(at - frame);
}

LocalMotion fitLocalMotion(const std::vector<TimedPoint>& points, std::size_t first, std::size_t last, int frame)
{
    LocalMotion fit;
    fit.frame = frame;
    const std::size_t n = last - first;
    if (n == 1) {
        fit.position = points[first].centre;
        return fit;
    }
    // Sums of powers of the time about `frame`, and of the coordinates against them.
    double s[5] = {0, 0, 0, 0, 0};
    double sx[3] = {0, 0, 0};
    double sy[3] = {0, 0, 0};
    for (std::size_t i = first; i < last; ++i) {
        // Time counted from `frame` makes the constant term the position there and the linear term
        // the velocity there.
        const double t = points[i].frame - frame;
        double p = 1.0;
        for (int k = 0; k < 5; ++k) {
            if (k < 3) {
                sx[k] += p * points[i].centre.x;
                sy[k] += p * points[i].centre.y;
            }
            s[k] += p;
            p *= t;
        }
    }
    // Four points on fewer than three distinct frames leave the system singular, and the line
    // below is fitted instead.
    if (n >= 4) {
        const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
        double cx[3];
        double cy[3];
        if (solve3(m, sx, cx) && solve3(m, sy, cy)) {
            fit.position = cv::Point2f(static_cast<float>(cx[0]), static_cast<float>(cy[0]));
            fit.velocity = cv::Point2f(static_cast<float>(cx[1]), static_cast<float>(cy[1]));
            // Doubled because at() halves the acceleration: x = t * t has a coefficient of 1 and
            // an acceleration of 2.
            fit.acceleration = cv::Point2f(static_cast<float>(2.0 * cx[2]), static_cast<float>(2.0 * cy[2]));
            return fit;
        }
    }
    const double d = s[0] * s[2] - s[1] * s[1];
    // All points share one frame, so no velocity can be told and their mean is the position.
    if (std::abs(d) < 1e-9) {
        fit.position = cv::Point2f(static_cast<float>(sx[0] / s[0]), static_cast<float>(sy[0] / s[0]));
        return fit;
    }
    // For x 10 at t = -1 and 14 at t = 0, d is 1, the velocity 4 and the position 14.
    fit.velocity = cv::Point2f(static_cast<float>((s[0] * sx[1] - s[1] * sx[0]) / d),
                               static_cast<float>((s[0] * sy[1] - s[1] * sy[0]) / d));
    fit.position = cv::Point2f(static_cast<float>((sx[0] - fit.velocity.x * s[1]) / s[0]),
                               static_cast<float>((sy[0] - fit.velocity.y * s[1]) / s[0]));
    return fit;
}

} // namespace bt
