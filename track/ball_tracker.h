// Which blob is the ball this frame: the one interface every tracking mode answers.
#pragma once

#include "detect/frame_detection.h"
#include "settings/settings.h"
#include "track/follow/ball_path.h"
#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bt {

// The ball as a tracker accepted it on one frame.
struct BallObservation {
    BallObservation() = default;
    BallObservation(cv::Point centre, cv::Rect box, int segment, float confidence = 1.0f,
                    std::optional<double> extentPx = std::nullopt)
        : centre(centre), box(box), segment(segment), confidence(confidence), extentPx(extentPx)
    {
    }
    cv::Point centre; // the same integer centre as the trajectory's
    cv::Rect box;     // the accepted blob's box on the cleaned mask
    int segment = 0;  // which unbroken run of accepted points it belongs to, from 0
    float confidence = 1.0f;        // 0..1, for a mode that weighs its points
    std::optional<double> extentPx; // the ball's width, when the mode measured it already
    // The ball's centre and diameter measured from the picture (measureBall), when the
    // mode measured them already.
    std::optional<cv::Point2d> measuredCentre;
    std::optional<double> measuredDiameterPx;
};

// Where a tracker expected the ball on a frame, and how far from there it looked.
struct BallPrediction {
    cv::Point2f centre;
    float gateRadius = 0.0f;
};

class BallTracker {
public:
    virtual ~BallTracker() = default;

    // Takes one frame's detection; Stop ends the frame loop at once.
    virtual TrackStep update(const FrameDetection& frame, TrackHooks& hooks) = 0;

    // The point accepted on the frame last updated, if one was.
    virtual std::optional<BallObservation> accepted() const = 0;

    // The prediction the frame last updated was judged against, if the mode predicts.
    virtual std::optional<BallPrediction> prediction() const { return std::nullopt; }

    // The track the report, the trail's line and the motion fit describe.
    virtual const TrackState& reportedTrack() const = 0;

    // The segment of reportedTrack(), as BallObservation::segment numbers them.
    virtual int reportedSegment() const = 0;

    // Frames where the mode saw a contact (a bounce, a hit, a catch), for the motion
    // analysis to test first; known once the last frame was updated.
    virtual std::vector<int> contactFrames() const { return {}; }

    // Whether the mode decides the ball's path only once every frame was seen: then
    // accepted() is its per-frame stage's pick, and the outputs wait for decide().
    virtual bool decidesAtEnd() const { return false; }

    // Decides the path over the whole clip; `videoPath` lets a pass of its own read the
    // frames again. Afterwards reportedTrack() is the path's longest segment.
    virtual BallPath decide(const std::string& /*videoPath*/) { return BallPath(); }

    // The candidates a deciding mode kept of every frame; null for the others.
    virtual const ClipCandidates* candidates() const { return nullptr; }
};

// The classic rules: one segment, right to left, ended by the continuity or missed-frame rule.
std::unique_ptr<BallTracker> makeClassicTracker(const TrackerSettings& settings);

} // namespace bt
