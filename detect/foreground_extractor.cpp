#include "detect/foreground_extractor.h"

#include <opencv2/imgproc.hpp>

namespace bt {

ForegroundExtractor::ForegroundExtractor(int gauss, int thresh)
    : backgroundModel_(cv::createBackgroundSubtractorMOG2(0, 50.0, true)),
      kernelSize_(gauss, gauss),
      threshold_(static_cast<double>(thresh))
{
}

namespace {

void told(ExtractionLaps* laps, ExtractionStep step)
{
    if (laps)
        laps->stepDone(step);
}

} // namespace

FrameDetection ForegroundExtractor::extract(int frameIndex, const cv::Mat& frame, ExtractionLaps* laps)
{
    cv::GaussianBlur(frame, blurredFrame_, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    told(laps, ExtractionStep::FirstBlur);
    backgroundModel_->apply(blurredFrame_, foregroundMask_, -1.0);
    told(laps, ExtractionStep::Model);
    cv::threshold(foregroundMask_, thresholdedMask_, threshold_, 255.0, cv::THRESH_BINARY);
    told(laps, ExtractionStep::Threshold);
    cv::GaussianBlur(thresholdedMask_, cleanedMask_, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    told(laps, ExtractionStep::SecondBlur);
    // findContours resizes the list and every entry to this frame's contours, so the
    // list is not cleared first: entries keep their storage from frame to frame.
    cv::findContours(cleanedMask_, contours_, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    told(laps, ExtractionStep::Contours);
    return FrameDetection{frameIndex, frame, foregroundMask_, thresholdedMask_, cleanedMask_, contours_};
}

} // namespace bt
