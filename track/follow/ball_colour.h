// The ball's colour, learned once it is followed: what tells it from an arm, a slab or
// a board it passes in front of, where the foreground alone shows one blob.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

class BallColour {
public:
    // Adds the colours inside the circle at `centre` on `frame` to what is known.
    void learn(const cv::Mat& frame, cv::Point2f centre, float radius);

    // Whether anything has been learned yet.
    bool known() const { return !histogram_.empty(); }

    // Sets `mask` (the size of `region`, which must lie inside `frame`) to 255 where the
    // frame's colour is one the ball shows, 0 elsewhere.
    void match(const cv::Mat& frame, const cv::Rect& region, cv::Mat& mask);

private:
    cv::Mat histogram_; // hue by saturation, scaled to a peak of 255
    // Working images, reused by every call.
    cv::Mat hsv_;
    cv::Mat discMask_;
    cv::Mat frameHistogram_;
    cv::Mat likelihood_;
};

} // namespace bt
