// The trail picture: the first frame with the foreground of every fifth frame added.
#pragma once

#include "outputs/frame_output.h"

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// Builds the trail as frames arrive, so memory stays the same however long the clip:
// it holds the composite so far and at most one contribution that still waits for
// its group of five frames to be complete.
class TrailBuilder {
public:
    // Takes frame `frameIndex` (0, 1, 2, ... in reading order) with its cleaned mask.
    void add(int frameIndex, const cv::Mat& frame, const cv::Mat& cleanedMask);

    // True until the first frame has been added.
    bool empty() const { return trailImage_.empty(); }

    // The composite of every complete group of five frames added so far.
    const cv::Mat& trailImage() const { return trailImage_; }

private:
    cv::Mat trailImage_;
    cv::Mat pending_; // masked frame 5i, added once frame 5i+4 has arrived
    bool hasPending_ = false;
    cv::Rect pendingBox_; // where the pending contribution can be non-zero
    // Working images, reused by every contribution.
    cv::Mat mask3_;
    cv::Mat product_;
};

// The part of `frame` that one trail pass adds: frame AND saturate(mask * frame), per channel.
void maskedFrame(const cv::Mat& frame, const cv::Mat& cleanedMask, cv::Mat& mask3, cv::Mat& product,
                 cv::Mat& masked);

// Draws the fitted line in red between the first and last trajectory x; draws nothing
// when the trajectory is empty or an end point is not a finite 32-bit pixel position.
void drawTrailLine(cv::Mat& trailImage, const std::vector<cv::Point>& trajectory, double slope,
                   double intercept);

// Draws the line on the composite and writes "ball_trail.png"; nothing is written
// when no frame was read. A failed write is ignored.
void writeBallTrail(const TrailBuilder& trail, const std::vector<cv::Point>& trajectory, double slope,
                    double intercept);

// "ball_trail.png" as an output: built from every frame as detected, its line drawn
// through the reported track at the end.
class TrailOutput : public FrameOutput {
public:
    void detected(const FrameDetection& detection) override
    {
        trail_.add(detection.frameIndex, detection.frame, detection.cleanedMask);
    }
    void finish(const RunSummary& summary) override
    {
        writeBallTrail(trail_, summary.trajectory, summary.report.slope, summary.report.intercept);
    }

private:
    TrailBuilder trail_;
};

} // namespace bt
