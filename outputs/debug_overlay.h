// Debug mode's visual record: overlays on the current frame and per-frame snapshots.
#pragma once

#include "outputs/frame_output.h"
#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <string>

namespace bt {

// Writes "debug_mask_N.png"; a file that cannot be written is skipped silently.
void saveMaskSnapshot(int frameIndex, const cv::Mat& cleanedMask);
// Writes "debug_track_N.png"; a file that cannot be written is skipped silently.
void saveTrackSnapshot(int frameIndex, const cv::Mat& frame);

// Green box around a contour passed over as too large.
void drawOversizeContour(cv::Mat& frame, const Contour& contour);
// Red box around the accepted candidate.
void drawAcceptedCandidate(cv::Mat& frame, const cv::Rect& candidateBox);
// Blue annotation at the top left, then a blue box around the refused candidate.
void drawRejectedCandidate(cv::Mat& frame, const cv::Rect& candidateBox, double aspectRatio,
                           double minTolerance);
// Yellow cross at the predicted centre and a yellow circle for the gate around it.
void drawPrediction(cv::Mat& frame, const cv::Point2f& centre, float gateRadius);
// "AR: <ratio> minimum tolerance <bound>", both numbers in "%f" form.
std::string rejectionText(double aspectRatio, double minTolerance);

// Routes the track update's decisions onto one frame as overlays.
class DebugOverlay : public TrackHooks {
public:
    explicit DebugOverlay(cv::Mat& frame) : frame_(frame) {}
    void oversizeContour(const Contour& contour) override { drawOversizeContour(frame_, contour); }
    void acceptedCandidate(const cv::Rect& candidateBox) override { drawAcceptedCandidate(frame_, candidateBox); }
    void rejectedCandidate(const cv::Rect& candidateBox, double aspectRatio, double minTolerance) override
    {
        drawRejectedCandidate(frame_, candidateBox, aspectRatio, minTolerance);
    }
    void predictedPosition(const cv::Point2f& centre, float gateRadius) override
    {
        drawPrediction(frame_, centre, gateRadius);
    }

private:
    cv::Mat& frame_;
};

// Debug mode's snapshots as an output: each frame's cleaned mask as detected, and the
// frame with the tracker's decisions drawn on a copy, for every frame but the one that
// stopped tracking.
class SnapshotOutput : public FrameOutput {
public:
    SnapshotOutput() = default;
    // The overlay draws on this object's own frame.
    SnapshotOutput(const SnapshotOutput&) = delete;
    SnapshotOutput& operator=(const SnapshotOutput&) = delete;

    void detected(const FrameDetection& detection) override;
    TrackHooks* hooks() override { return &overlay_; }
    void tracked(TrackStep step) override;
    void finish(const RunSummary& /*summary*/) override {}

private:
    int frameIndex_ = 0;
    cv::Mat overlayFrame_; // the frame last detected, overlays drawn on it
    DebugOverlay overlay_{overlayFrame_};
};

} // namespace bt
