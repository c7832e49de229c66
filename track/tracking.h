// Ball detection and tracking: the track state and the per-frame track update.
#pragma once

#include "detect/frame_detection.h"
#include "settings/settings.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

// What the run gathers about the ball; only the track update changes it.
struct TrackState {
    std::vector<cv::Point> trajectory;  // accepted centres, in order of acceptance
    std::vector<int> trackFrameIndices; // frame index of each trajectory point
    int missedCount = 0;                // frames without a point since the last one
};

enum class TrackStep { Continue, Stop };

// What one frame's track update did.
struct TrackUpdate {
    TrackStep step = TrackStep::Continue;
    std::optional<cv::Rect> acceptedBox; // the candidate's box, when its centre joined the trajectory
};

// Where the track update shows its decisions; the default does nothing, so the
// rules run the same with or without anyone watching.
class TrackHooks {
public:
    virtual ~TrackHooks() = default;
    // A contour passed over as too large, in scan order.
    virtual void oversizeContour(const Contour& /*contour*/) {}
    // The candidate's box after its centre joined the trajectory.
    virtual void acceptedCandidate(const cv::Rect& /*candidateBox*/) {}
    // The candidate's box refused by the aspect test, with the values compared.
    virtual void rejectedCandidate(const cv::Rect& /*candidateBox*/, double /*aspectRatio*/,
                                   double /*minTolerance*/) {}
    // Where a predicting mode expected the ball on this frame, and the radius it searched.
    virtual void predictedPosition(const cv::Point2f& /*centre*/, float /*gateRadius*/) {}
};

// Position in `contours` of the largest contour below `maxContour` whose truncated
// area exceeds `minContour`, or -1.
int selectCandidate(const Contours& contours, int minContour, int maxContour, TrackHooks& hooks);

// Applies the candidate, continuity, aspect and missed-frame rules of one frame.
TrackUpdate updateTrack(const Contours& contours, int frameIndex, const TrackerSettings& settings,
                        TrackState& track, TrackHooks& hooks);

} // namespace bt
