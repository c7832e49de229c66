/*
 * Finds contours near a given region from the raw model mask, optionally narrowed by colour. Each
 * search marks, then blurs and traces, overwriting the shared working images and contour list.
 */
#include "track/follow/local_search.h"

#include <opencv2/imgproc.hpp>

namespace bt {

cv::Rect LocalSearch::markModel(const FrameDetection& detection, const cv::Rect& region)
{
    const cv::Mat& modelMask = detection.foregroundMask;
    const cv::Rect inside = region & cv::Rect(0, 0, modelMask.cols, modelMask.rows);
    // Cleared first, so a region outside the frame returns no contours instead of the last
    // search's.
    contours_.clear();
    if (!inside.empty())
        cv::threshold(modelMask(inside), markedMask_, 0.0, 255.0, cv::THRESH_BINARY);
    return inside;
}

const Contours& LocalSearch::search(const FrameDetection& detection, const cv::Rect& region)
{
    const cv::Rect inside = markModel(detection, region);
    // The marked mask still holds an earlier search here, so it must not be used.
    if (inside.empty())
        return contours_;
    return findContours(inside);
}

const Contours& LocalSearch::searchColour(const FrameDetection& detection, const cv::Rect& region,
                                          BallColour& colour)
{
    const cv::Rect inside = markModel(detection, region);
    if (inside.empty())
        return contours_;
    colour.match(detection.frame, inside, colourMask_);
    cv::bitwise_and(markedMask_, colourMask_, markedMask_, cv::noArray());
    return findContours(inside);
}

const Contours& LocalSearch::findContours(const cv::Rect& inside)
{
    cv::GaussianBlur(markedMask_, cleanedMask_, kernel_, 0.0, 0.0, cv::BORDER_DEFAULT);
    // The offset moves contours from the cut-out back to frame coordinates.
    cv::findContours(cleanedMask_, contours_, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, inside.tl());
    return contours_;
}

} // namespace bt
