// "ball_track.mp4" (or "ball_track.avi"): the clip as read with the track drawn on it.
#pragma once

#include "outputs/frame_output.h"
#include "io/video_encoder.h"
#include "outputs/plane_overlay.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

class AnnotatedVideoWriter : public FrameOutput {
public:
    // Frames are written at `framesPerSecond`, the clip's own rate.
    explicit AnnotatedVideoWriter(double framesPerSecond);

    // Queues the frame with the track so far drawn on it, the frame decoded again where
    // the record carries it; the file opens on the first frame, in its size.
    void add(const FrameRecord& record) override;
    bool drawsFrames() const override { return true; }
    // Puts the file in place. A video that cannot be written is skipped, like the
    // pictures: this never throws.
    void finish(const RunSummary& summary) override;

private:
    double framesPerSecond_;
    VideoEncoder encoder_;
    bool opened_ = false;
    bool failed_ = false;
    std::vector<BallObservation> points_; // every accepted point so far
    std::optional<PlaneOverlay> planeOverlay_; // for frames decoded again as planes
};

// Draws onto `image` the accepted centres of `points` joined by a line within each
// segment, the box of the frame's own point and, when the mode predicts, where it
// expected the ball with its gate.
void drawTrackOverlay(cv::Mat& image, const std::vector<BallObservation>& points, const FrameRecord& record);

} // namespace bt
