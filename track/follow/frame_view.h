// A frame as the appearance extension sees it: a square region around the ball, scaled
// so that the ball has a working size; the whole frame is never kept.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

struct FrameView {
    int frame = 0;       // the frame's index
    cv::Mat image;       // BGR; the parts beyond the frame's edges repeat the edge
    cv::Point origin;    // the frame pixel at the region's top-left corner
    float scale = 1.0f;  // frame pixels per view pixel
    cv::Size frameSize;  // the whole frame's size

    // A frame point in view pixels, and back.
    cv::Point2f toView(cv::Point2f framePoint) const;
    cv::Point2f toFrame(cv::Point2f viewPoint) const;
};

// Frame pixels per view pixel for a ball of `radius` frame pixels: a whole factor that
// brings it to between `viewRadius` and twice that (so that crops are scaled on the fast
// path); 1 for a ball no larger than `viewRadius`.
float viewScaleFor(float radius, float viewRadius);

// The square of frame pixels a view of side `side` view pixels, each `scale` frame
// pixels, centred on `centre` shows.
cv::Rect viewRegion(cv::Point2f centre, int side, float scale);

// The view of frame `index` (of size `frameSize`) over `region`, `side` view pixels a
// side, from `part`, the frame's pixels at `partRect` (the part of `region` inside it).
FrameView makeView(const cv::Mat& part, const cv::Rect& partRect, const cv::Size& frameSize, int index,
                   const cv::Rect& region, int side);

// The same from the whole of `frame`, over the square of side `side` view pixels, each
// `scale` frame pixels, centred on `centre`.
FrameView makeView(const cv::Mat& frame, int index, cv::Point2f centre, int side, float scale);

} // namespace bt
