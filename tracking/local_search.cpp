/*
 * Finds contours in one clipped part of the foreground mask, keeping its working images between
 * calls.
 */
#include "local_search.h"

#include <opencv2/imgproc.hpp>

const Contours& LocalSearch::search(const ForegroundExtractor& foreground, const cv::Rect& region)
{
    const cv::Mat& modelMask = foreground.foregroundMask();
    const cv::Rect inside = region & cv::Rect(0, 0, modelMask.cols, modelMask.rows);
    contours_.clear();
    if (inside.empty())
        return contours_;
    const cv::Size kernel(foreground.kernelSide(), foreground.kernelSide());
    // Any nonzero mark becomes 255, so shadow counts as much as foreground.
    cv::threshold(modelMask(inside), markedMask_, 0.0, 255.0, cv::THRESH_BINARY);
    cv::GaussianBlur(markedMask_, cleanedMask_, kernel, 0.0, 0.0, cv::BORDER_DEFAULT);
    // The offset shifts contours from the clipped region back to frame coordinates.
    cv::findContours(cleanedMask_, contours_, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, inside.tl());
    return contours_;
}
