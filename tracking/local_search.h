// A second look near the prediction at a lower threshold: the background model marks a
// ball darker than what it passes as shadow, and a blurred streak is faint.
#pragma once

#include "foreground_extractor.h"
#include "tracking.h"

#include <opencv2/core.hpp>

class LocalSearch {
public:
    // The outer contours, in frame coordinates, of everything the background model
    // marked (foreground and shadow) inside `region`, cleaned with the run's blur.
    // Valid until the next call.
    const Contours& search(const ForegroundExtractor& foreground, const cv::Rect& region);

private:
    // Working images, reused by every search.
    cv::Mat markedMask_;
    cv::Mat cleanedMask_;
    Contours contours_;
};
