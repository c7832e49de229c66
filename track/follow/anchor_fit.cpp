#include "track/follow/anchor_fit.h"

#include "detect/ball_measure.h"
#include "track/follow/ball_appearance.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// A few rounds settle both: each learns the ball's colours at the centre and size found.
constexpr int kFitSteps = 4;
// A radius more than this factor off the area of the ball's own colours is replaced; a
// closer one is kept, since a shaded ball's rim shares colours with its background.
constexpr float kResizeRatio = 1.3f;
// The point may move by its own radius at most.
constexpr float kMaxMoveRadii = 1.0f;
// Smallest radius taken, view px: below it a ball has too few pixels to follow.
constexpr float kMinRadius = 2.0f;

float length(cv::Point2f v)
{
    return std::hypot(v.x, v.y);
}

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
        if (measured.ok && length(cv::Point2f(measured.centre) - centre) <= reach)
            return measured;
    }
    return std::nullopt;
}

} // namespace

std::optional<PathAnchor> fitAnchor(const FrameView& view, const PathAnchor& anchor)
{
    const cv::Point2f start = view.toView(anchor.centre);
    const float startRadius = std::max(anchor.radius / view.scale, kMinRadius);
    // A still round ball's edge gives its centre and size to a fraction of a pixel.
    if (const std::optional<BallMeasurement> measured =
            measuredNear(view, start, startRadius, kMaxMoveRadii * startRadius)) {
        PathAnchor fitted = anchor;
        fitted.centre = view.toFrame(cv::Point2f(measured->centre));
        fitted.radius = static_cast<float>(measured->diameter / 2.0) * view.scale;
        return fitted;
    }
    // Else the ball's own colours: their centre, and their area for its size.
    cv::Point2f centre = start;
    float radius = startRadius;
    BallAppearance appearance;
    for (int step = 0; step < kFitSteps; ++step) {
        appearance.learn(view.image, centre, radius);
        const cv::Point2f moved = appearance.centreOfOwnColours(view.image, centre);
        const float own = static_cast<float>(appearance.ownColourRadius(view.image, moved));
        const bool resized = own > kResizeRatio * radius || own * kResizeRatio < radius;
        const bool settled = length(moved - centre) < 1.0f && !resized;
        centre = moved;
        if (resized)
            radius = std::max(own, kMinRadius);
        if (settled)
            break;
    }
    if (length(centre - start) > kMaxMoveRadii * std::max(startRadius, radius))
        return std::nullopt;
    PathAnchor fitted = anchor;
    fitted.centre = view.toFrame(centre);
    fitted.radius = radius * view.scale;
    return fitted;
}

} // namespace bt
