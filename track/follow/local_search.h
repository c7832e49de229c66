// A second look near the prediction at a lower threshold: the background model marks a
// ball darker than what it passes as shadow, and a blurred streak is faint.
#pragma once

#include "detect/frame_detection.h"
#include "track/follow/ball_colour.h"

#include <opencv2/core.hpp>

namespace bt {

class LocalSearch {
public:
    // `kernelSide` is the side of the run's blur kernel.
    explicit LocalSearch(int kernelSide) : kernel_(kernelSide, kernelSide) {}

    // The outer contours, in frame coordinates, of everything the background model
    // marked (foreground and shadow) inside `region`, cleaned with the run's blur.
    // Valid until the next call.
    const Contours& search(const FrameDetection& detection, const cv::Rect& region);

    // The same, keeping only the pixels of the frame whose colour `colour` takes for the ball's.
    const Contours& searchColour(const FrameDetection& detection, const cv::Rect& region, BallColour& colour);

private:
    // Fills `markedMask_` with what the model marked inside `region` and returns the part
    // of `region` inside the frame; empty, with no contours, when nothing of it is.
    cv::Rect markModel(const FrameDetection& detection, const cv::Rect& region);
    // Cleans `markedMask_`, which covers `inside`, and finds its contours.
    const Contours& findContours(const cv::Rect& inside);

    cv::Size kernel_;
    cv::Mat colourMask_;
    // Working images, reused by every search.
    cv::Mat markedMask_;
    cv::Mat cleanedMask_;
    Contours contours_;
};

} // namespace bt
