#include "tools/sample_clip/paths.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace bt::clip {

// Linear in x from x0 at `enter` to x1 at `exit`; y follows the line.
cv::Point2d linePath(const ClipParams& p, double frame)
{
    const double t = p.exit > p.enter ? double(frame - p.enter) / (p.exit - p.enter) : 0.0;
    const double x = p.x0 + (p.x1 - p.x0) * t;
    return {x, p.slope * x + p.intercept};
}

// Free flight from the launch point under constant downward gravity.
cv::Point2d ballisticPath(const ClipParams& p, double frame)
{
    const double t = (frame - p.enter) / p.fps;
    return {p.launch.x + p.velocity.x * t,
            p.launch.y + p.velocity.y * t + 0.5 * p.gravity * t * t};
}

// Fraction of the way from `enter` to `exit`.
double progress(const ClipParams& p, double frame)
{
    return p.exit > p.enter ? (frame - p.enter) / (p.exit - p.enter) : 0.0;
}

// From `from` to `to` at a steady pace, in any direction.
cv::Point2d straightPath(const ClipParams& p, double frame)
{
    return p.from + (p.to - p.from) * progress(p, frame);
}

// The ballistic flight, reflected off the floor with part of its vertical speed each time.
cv::Point2d bouncePath(const ClipParams& p, double frame)
{
    double t = (frame - p.enter) / p.fps;
    cv::Point2d start = p.launch;
    double vy = p.velocity.y;
    // At most a few dozen bounces: after that the ball rolls along the floor.
    for (int bounce = 0; bounce < 50; ++bounce) {
        // Time to reach the floor: start.y + vy t + g t^2 / 2 = floorY.
        const double a = 0.5 * p.gravity;
        const double c = start.y - p.floorY;
        const double disc = vy * vy - 4 * a * c;
        if (a <= 0 || disc < 0)
            break;
        const double impact = (-vy + std::sqrt(disc)) / (2 * a);
        if (impact <= 1e-9 || t <= impact)
            break;
        start = cv::Point2d(start.x + p.velocity.x * impact, p.floorY);
        vy = -p.restitution * (vy + p.gravity * impact);
        t -= impact;
    }
    const double y = std::min(p.floorY, start.y + vy * t + 0.5 * p.gravity * t * t);
    return {start.x + p.velocity.x * t, y};
}

// Swinging back and forth below the pivot.
cv::Point2d pendulumPath(const ClipParams& p, double frame)
{
    const double t = (frame - p.enter) / p.fps;
    const double angle = p.amplitude * std::cos(2 * CV_PI * t / p.period);
    return p.pivot + p.length * cv::Point2d(std::sin(angle), std::cos(angle));
}

// The path named by `path=`; a new path is one more function and one more entry.
BallPath pathNamed(const std::string& name)
{
    const std::map<std::string, BallPath> paths = {
        {"line", linePath},
        {"ballistic", ballisticPath},
        {"straight", straightPath},
        {"bounce", bouncePath},
        {"pendulum", pendulumPath},
    };
    const auto found = paths.find(name);
    if (found == paths.end())
        throw UsageError("unknown path '" + name + "'");
    return found->second;
}

} // namespace bt::clip
