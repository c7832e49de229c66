// What the ball looked like where the decided path last saw it, and how much a patch of
// another frame still does: its colours, its pattern of light and shade, how far its
// colours reach, and whether it looks like the background around it.
#pragma once

#include <opencv2/core.hpp>

#include <utility>

namespace bt {

// How a disc of an image compares with the learned ball.
struct PatchLikeness {
    double ballColour = 0.0;     // 0..1: overlap of the disc's colours with the ball's
    double surroundColour = 0.0; // 0..1: overlap of the disc's colours with the ring around it
    double pattern = 0.0;        // -1..1: correlation of the disc's brightness with the ball's
    double size = 0.0;           // radius of the patch of the ball's own colours there, over
                                 // the learned ball's
};

class BallAppearance {
public:
    // Learns the ball's disc of `radius` pixels at `centre` on `image` (BGR), and the ring
    // of background around it.
    void learn(const cv::Mat& image, cv::Point2f centre, float radius);

    // Whether the learned ball's colours set it apart from the background around it:
    // they overlap the ring's by less than `maxOverlap`, and at least a quarter of the
    // ball's area shows colours of its own.
    bool distinct(double maxOverlap) const;

    // Compares the disc at `centre` on `image`, of the learned radius, with what was learned.
    PatchLikeness judge(const cv::Mat& image, cv::Point2f centre) const;

    // The pixel within `reach` pixels of `around` on `image` where the disc's pattern best
    // matches the ball's: where the ball's centre is, near a tracker's estimate.
    cv::Point2f locate(const cv::Mat& image, cv::Point2f around, int reach) const;

private:
    // The best match of the ball's pattern within `reach` pixels of `around`, and its correlation.
    std::pair<cv::Point2f, double> bestPattern(const cv::Mat& image, cv::Point2f around, int reach) const;
    // The radius of a disc of the area of the ball's own colours around `centre`.
    double extent(const cv::Mat& image, cv::Point2f centre) const;
    // The pixels of the ball's own colours within the disc where they are counted around
    // `centre`, as a mask over `inside`, the part of its square within the image.
    cv::Mat ownColourMask(const cv::Mat& image, cv::Point2f centre, cv::Rect& inside) const;

    float radius_ = 0.0f;
    cv::Mat ballHistogram_;
    cv::Mat ownColours_;  // per colour bin, 255 where the ball shows it more than its background
    cv::Mat pattern_;     // the disc's brightness, CV_32F
    cv::Mat patternMask_; // the disc, CV_8U
    double ballAgainstBackground_ = 0.0;
    double learnedExtent_ = 0.0;
};

} // namespace bt
