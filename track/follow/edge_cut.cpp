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

// Whether the disc of `point` reaches an edge of a `frameSize` frame.
bool reachesEdge(const PathPoint& point, cv::Size frameSize)
{
    const float radius = point.diameter / 2.0f;
    return point.x - radius <= kEdgeSlack || point.y - radius <= kEdgeSlack ||
           point.x + radius >= static_cast<float>(frameSize.width - 1) - kEdgeSlack ||
           point.y + radius >= static_cast<float>(frameSize.height - 1) - kEdgeSlack;
}

// The median diameter of the points of point `i`'s segment within a few frames of it,
// of those whole in a `frameSize` frame where there are any: a ball the edge cuts shows
// smaller than itself. The points come in frame order, so only those beside it are
// looked at: a long clip's path has a point on most of its frames.
float ballNear(const BallPath& path, std::size_t i, cv::Size frameSize)
{
    const PathPoint& at = path.points[i];
    const auto near = [&](std::size_t k) {
        return path.points[k].segment == at.segment && std::abs(path.points[k].frame - at.frame) <= kNearFrames;
    };
    std::size_t first = i;
    while (first > 0 && near(first - 1))
        --first;
    std::vector<float> diameters;
    std::vector<float> whole;
    for (std::size_t k = first; k < path.points.size() && near(k); ++k) {
        diameters.push_back(path.points[k].diameter);
        if (!reachesEdge(path.points[k], frameSize))
            whole.push_back(path.points[k].diameter);
    }
    return upperMedian(whole.empty() ? diameters : whole);
}

} // namespace

bool cutByEdge(const BallPath& path, std::size_t i, cv::Size frameSize)
{
    if (frameSize.empty())
        return false;
    const PathPoint& point = path.points[i];
    return reachesEdge(point, frameSize) && point.diameter < ballNear(path, i, frameSize) - 2.0f * kEdgeSlack;
}

BallPath withCutBallsPlaced(const BallPath& path, cv::Size frameSize)
{
    BallPath kept = path;
    kept.points.clear();
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        PathPoint point = path.points[i];
        const float whole = ballNear(path, i, frameSize);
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
