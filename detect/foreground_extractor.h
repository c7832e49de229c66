// Per-frame foreground extraction with the run's background model.
#pragma once

#include "detect/frame_detection.h"

#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

namespace bt {

// The steps of one extraction, in the order they run.
enum class ExtractionStep { FirstBlur, Model, Threshold, SecondBlur, Contours };

// Told as each step of an extraction ends: how stage-times times them.
class ExtractionLaps {
public:
    virtual ~ExtractionLaps() = default;
    virtual void stepDone(ExtractionStep step) = 0;
};

class ForegroundExtractor {
public:
    // Creates the background model; `gauss` is the side of both blur kernels.
    ForegroundExtractor(int gauss, int thresh);

    // Blurs the frame, updates the model, thresholds and blurs the mask and finds the
    // outer contours of the cleaned mask. The frame is only read; the record refers to
    // it and to this extractor's working images, valid until the next call. `laps`, if
    // given, hears of each step as it ends.
    FrameDetection extract(int frameIndex, const cv::Mat& frame, ExtractionLaps* laps = nullptr);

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
