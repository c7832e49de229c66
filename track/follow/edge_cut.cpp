#include "track/follow/edge_cut.h"

#include "track/follow/upper_median.h"

#include <cstdlib>
#include <vector>

namespace bt {

namespace {

// A core touches the frame's edge when its circle comes this close to it, px: the
// outline's own rounding.
constexpr float kEdgeSlack = 2.0f;

// `centre` moved by `shift` away from whichever edge of [0, size - 1] the disc of
// `radius` around it reaches.
float placed(float centre, float radius, float shift, int size)
{
    const float last = static_cast<float>(size - 1);
    const bool low = centre - radius <= kEdgeSlack;
    const bool high = centre + radius >= last - kEdgeSlack;
    if (low && !high)
        return centre - shift;
    if (high && !low)
        return centre + shift;
    return centre;
}

// Frames either side of a point over which its segment's ball is taken: the size of a
// ball coming toward the camera or going away changes along a long segment, and blur
// widens a ball in flight and not one at rest.
constexpr int kNearFrames = 10;

// The median diameter of the points of point `i`'s segment within a few frames of it. The
// points come in frame order, so only those beside it are looked at: a long clip's path
// has a point on most of its frames.
float ballNear(const BallPath& path, std::size_t i)
{
    const PathPoint& at = path.points[i];
    const auto near = [&](std::size_t k) {
        return path.points[k].segment == at.segment && std::abs(path.points[k].frame - at.frame) <= kNearFrames;
    };
    std::size_t first = i;
    while (first > 0 && near(first - 1))
        --first;
    std::vector<float> diameters;
    for (std::size_t k = first; k < path.points.size() && near(k); ++k)
        diameters.push_back(path.points[k].diameter);
    return upperMedian(diameters);
}

} // namespace

BallPath withCutBallsPlaced(const BallPath& path, cv::Size frameSize)
{
    BallPath kept = path;
    kept.points.clear();
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        PathPoint point = path.points[i];
        const float whole = ballNear(path, i);
        if (point.diameter < whole && frameSize.width > 0 && frameSize.height > 0) {
            const float shift = (whole - point.diameter) / 2.0f;
            point.x = placed(point.x, point.diameter / 2.0f, shift, frameSize.width);
            point.y = placed(point.y, point.diameter / 2.0f, shift, frameSize.height);
            if (point.x < 0.0f || point.y < 0.0f || point.x > static_cast<float>(frameSize.width - 1) ||
                point.y > static_cast<float>(frameSize.height - 1))
                continue;
        }
        kept.points.push_back(point);
    }
    return kept;
}

} // namespace bt
