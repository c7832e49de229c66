// The annotated video's overlay on 4:2:0 planes, as drawing it on the frame in BGR and
// converting to I420 would leave it. The trail only grows, so it is kept from frame to
// frame and a frame costs the pixels its marks cover, however long the trail.
#pragma once

#include "outputs/coverage_layer.h"
#include "outputs/frame_output.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

namespace bt {

class PlaneOverlay {
public:
    // For frames of `frameSize` (even).
    explicit PlaneOverlay(const cv::Size& frameSize);

    // Draws onto `y`, and `u` and `v` at half its size, what drawTrackOverlay draws for
    // `points` and `record`; `points` grow from one call to the next.
    void draw(cv::Mat& y, cv::Mat& u, cv::Mat& v, const std::vector<BallObservation>& points,
              const FrameRecord& record);

private:
    CoverageLayer trail_;      // lines and dots of every point so far
    CoverageLayer box_;        // the frame's own point, drawn anew each frame
    CoverageLayer prediction_; // where the mode expected the ball, drawn anew each frame
    std::size_t pointsDrawn_ = 0;
};

} // namespace bt
