#include "track/follow/anchor_fit.h"

#include "detect/ball_measure.h"
#include "track/follow/point_distance.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// The path's size may be this factor too large, or its square: the blur of the mask it
// was measured on widens a small ball most.
constexpr float kResizeRatio = 1.3f;
// The point may move by its own radius at most.
constexpr float kMaxMoveRadii = 1.0f;
// Smallest radius looked for, view px: below it a ball has too few pixels to follow.
constexpr float kMinRadius = 2.0f;

// The ball's edge measured near `centre`, from boxes of the anchor's size and smaller (the
// mask the path measured on is wider than the ball); none where no box finds a still
// ball's edge within `reach` view px.
std::optional<BallMeasurement> measuredNear(const FrameView& view, cv::Point2f centre, float radius, float reach)
{
    for (const float shrink : {1.0f, 1.0f / kResizeRatio, 1.0f / (kResizeRatio * kResizeRatio)}) {
        const float side = 2.0f * radius * shrink;
        const cv::Rect box(cvRound(centre.x - side / 2.0f), cvRound(centre.y - side / 2.0f), cvRound(side),
                           cvRound(side));
        const BallMeasurement measured = measureBall(view.image, box);
        if (measured.ok && norm(cv::Point2f(measured.centre) - centre) <= reach)
            return measured;
    }
    return std::nullopt;
}

} // namespace

std::optional<PathAnchor> stillBallAt(const FrameView& view, const PathAnchor& anchor)
{
    const cv::Point2f start = view.toView(anchor.centre);
    const float startRadius = std::max(anchor.radius / view.scale, kMinRadius);
    // A still round ball's edge gives its centre and size to a fraction of a pixel.
    const std::optional<BallMeasurement> measured = measuredNear(view, start, startRadius, kMaxMoveRadii * startRadius);
    if (!measured)
        return std::nullopt;
    PathAnchor fitted = anchor;
    fitted.centre = view.toFrame(cv::Point2f(measured->centre));
    fitted.radius = static_cast<float>(measured->diameter / 2.0) * view.scale;
    return fitted;
}

PathAnchor fitAnchor(const FrameView& view, const PathAnchor& anchor)
{
    // Else the point stays as the path measured it: the centre of the ball's own colours
    // is pulled along whatever of its colour is attached to it (a rope, a hand, a tube).
    return stillBallAt(view, anchor).value_or(anchor);
}

} // namespace bt
