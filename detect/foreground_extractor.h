// Per-frame foreground extraction with the run's background model.
#pragma once

#include "track/tracking.h"

#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

namespace bt {

class ForegroundExtractor {
public:
    // Creates the background model; `gauss` is the side of both blur kernels.
    ForegroundExtractor(int gauss, int thresh);

    // Blurs the frame, updates the model, thresholds and blurs the mask and
    // returns the outer contours of the cleaned mask. The frame is only read.
    const Contours& extractForeground(const cv::Mat& frame);

    // The cleaned mask of the latest frame, valid until the next call.
    const cv::Mat& cleanedMask() const { return cleanedMask_; }
    // The background model's own mask of the latest frame (255 foreground, 127 shadow).
    const cv::Mat& foregroundMask() const { return foregroundMask_; }
    // The thresholded mask before the second blur, where blobs keep their true extent.
    const cv::Mat& thresholdedMask() const { return thresholdedMask_; }
    // The outer contours of the latest cleaned mask, as extractForeground returned them.
    const Contours& contours() const { return contours_; }
    // Side of both blur kernels.
    int kernelSide() const { return kernelSize_.width; }

private:
    cv::Ptr<cv::BackgroundSubtractorMOG2> backgroundModel_;
    cv::Size kernelSize_;
    double threshold_;
    // Working images, reused by every frame.
    cv::Mat blurredFrame_;
    cv::Mat foregroundMask_;
    cv::Mat thresholdedMask_;
    cv::Mat cleanedMask_;
    Contours contours_;
};

} // namespace bt
