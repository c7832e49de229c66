/*
 * Draws the marks through OpenCV and pairs each drawing function with one that gives the region it
 * may touch. Both halves of a pair share the same size constants, so changing a thickness or
 * radius moves the drawing and its bounds together. The bounds are not clipped to an image, so a
 * mark near the border can give negative coordinates.
 */
#include "outputs/track_marks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace bt {

namespace {

constexpr int kLineThickness = 2;
constexpr int kDotRadius = 2;
constexpr int kBoxThickness = 2;
constexpr int kCrossSize = 12;
constexpr int kCrossThickness = 2;
// Beyond a mark's nominal edge: half its thickness, rounded up, and a pixel of
// anti-aliasing, with one more to spare.
constexpr int kMargin = 3;

// The rectangle spanning `a` and `b`, grown by `margin` on every side.
cv::Rect spanning(cv::Point a, cv::Point b, int margin)
{
    const cv::Point topLeft(std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin);
    // A cv::Rect leaves out its right and bottom edge, hence the extra 1: a dot at (10, 20) with
    // margin 5 spans x 5 to 15, so the width is 11.
    const cv::Point bottomRight(std::max(a.x, b.x) + margin + 1, std::max(a.y, b.y) + margin + 1);
    return cv::Rect(topLeft, bottomRight);
}

} // namespace

void drawTrackLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& colour)
{
    cv::line(image, from, to, colour, kLineThickness, cv::LINE_AA);
}

cv::Rect trackLineBounds(cv::Point from, cv::Point to)
{
    return spanning(from, to, kLineThickness + kMargin);
}

void drawTrackDot(cv::Mat& image, cv::Point centre, const cv::Scalar& colour)
{
    cv::circle(image, centre, kDotRadius, colour, cv::FILLED, cv::LINE_AA);
}

cv::Rect trackDotBounds(cv::Point centre)
{
    return spanning(centre, centre, kDotRadius + kMargin);
}

void drawPointBox(cv::Mat& image, const cv::Rect& box, const cv::Scalar& colour)
{
    cv::rectangle(image, box, colour, kBoxThickness);
}

cv::Rect pointBoxBounds(const cv::Rect& box)
{
    return spanning(box.tl(), box.br(), kBoxThickness + kMargin);
}

void drawPredictionMarks(cv::Mat& image, cv::Point centre, int gateRadius, const cv::Scalar& colour)
{
    cv::drawMarker(image, centre, colour, cv::MARKER_CROSS, kCrossSize, kCrossThickness);
    cv::circle(image, centre, gateRadius, colour, 1, cv::LINE_AA);
}

cv::Rect predictionBounds(cv::Point centre, int gateRadius)
{
    // The larger reach wins: a gate of 3 stays inside the cross's 8, giving 11 with the margin,
    // while a gate of 40 gives 44.
    return spanning(centre, centre, std::max(kCrossSize / 2 + kCrossThickness, gateRadius + 1) + kMargin);
}

} // namespace bt
