// One frame after foreground extraction: the plain record every tracker and output reads.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

using Contour = std::vector<cv::Point>;
using Contours = std::vector<Contour>;

// The frame, its masks and its blobs. The images and contours belong to whoever made
// the record and stay valid until it makes the next one.
struct FrameDetection {
    int frameIndex = 0;
    const cv::Mat& frame;           // as read, before any overlay
    const cv::Mat& foregroundMask;  // the background model's own mask (255 foreground, 127 shadow)
    const cv::Mat& thresholdedMask; // before the second blur: blobs at their true extent
    const cv::Mat& cleanedMask;     // the mask the contours were found in
    const Contours& contours;       // outer contours of the cleaned mask
};

} // namespace bt
