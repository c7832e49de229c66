#include "track/follow/edge_cut.h"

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

} // namespace

BallPath withCutBallsPlaced(const BallPath& path, cv::Size frameSize)
{
    const std::map<int, float> ball = segmentBallDiameters(path);

    BallPath kept = path;
    kept.points.clear();
    for (PathPoint point : path.points) {
        const float whole = ball.at(point.segment);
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
