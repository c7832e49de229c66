/*
 * Cuts a square region out of a frame and shrinks it to a fixed side. viewRegion() places the
 * square, makeView() fills and scales it, and the view's origin and scale then let toView() and
 * toFrame() convert points both ways.
 */
#include "track/follow/frame_view.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt {

// Pixel centres: view pixel i covers frame pixels [i s, (i + 1) s) from the origin.
cv::Point2f FrameView::toView(cv::Point2f framePoint) const
{
    // With origin 10 and scale 2, view pixel 0 covers frame pixels 10 and 11, so frame x 10.5 maps
    // to 0.
    return (framePoint - cv::Point2f(origin) + cv::Point2f(0.5f, 0.5f)) / scale - cv::Point2f(0.5f, 0.5f);
}

cv::Point2f FrameView::toFrame(cv::Point2f viewPoint) const
{
    return cv::Point2f(origin) + (viewPoint + cv::Point2f(0.5f, 0.5f)) * scale - cv::Point2f(0.5f, 0.5f);
}

float viewScaleFor(float radius, float viewRadius)
{
    // A radius of 25 with a view radius of 10 gives 2, so the ball shows at 12.5.
    return viewRadius > 0.0f ? std::max(1.0f, std::floor(radius / viewRadius)) : 1.0f;
}

cv::Rect viewRegion(cv::Point2f centre, int side, float scale)
{
    const int frameSide = cvRound(side * scale);
    return cv::Rect(cvRound(centre.x - frameSide / 2.0f), cvRound(centre.y - frameSide / 2.0f), frameSide, frameSide);
}

FrameView makeView(const cv::Mat& part, const cv::Rect& partRect, const cv::Size& frameSize, int index,
                   const cv::Rect& region, int side)
{
    FrameView view;
    view.frame = index;
    view.frameSize = frameSize;
    // Taken from the rounded region, so the conversions match the pixels really cut.
    view.scale = static_cast<float>(region.width) / static_cast<float>(side);
    view.origin = region.tl();
    cv::Mat crop;
    // The border widths below must not be negative, so `partRect` has to lie inside `region`.
    if (partRect.empty() || part.empty())
        crop = cv::Mat(region.size(), CV_8UC3, cv::Scalar::all(0));
    else
        cv::copyMakeBorder(part, crop, partRect.y - region.y, region.br().y - partRect.br().y,
                           partRect.x - region.x, region.br().x - partRect.br().x, cv::BORDER_REPLICATE);
    if (region.width == side)
        view.image = crop;
    else
        cv::resize(crop, view.image, cv::Size(side, side), 0.0, 0.0, cv::INTER_AREA);
    return view;
}

FrameView makeView(const cv::Mat& frame, int index, cv::Point2f centre, int side, float scale)
{
    const cv::Rect region = viewRegion(centre, side, scale);
    const cv::Rect inside = region & cv::Rect(0, 0, frame.cols, frame.rows);
    return makeView(inside.empty() ? cv::Mat() : frame(inside), inside, frame.size(), index, region, side);
}

} // namespace bt
