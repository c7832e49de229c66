#include "track/ball_tracker.h"

namespace bt {

namespace {

// Passes every decision on and keeps the box of the point accepted on this frame,
// which the rules report only through the hooks.
class AcceptedBoxRecorder : public TrackHooks {
public:
    AcceptedBoxRecorder(TrackHooks& next, std::optional<cv::Rect>& box) : next_(next), box_(box) {}
    void oversizeContour(const Contour& contour) override { next_.oversizeContour(contour); }
    void acceptedCandidate(const cv::Rect& candidateBox) override
    {
        box_ = candidateBox;
        next_.acceptedCandidate(candidateBox);
    }
    void rejectedCandidate(const cv::Rect& candidateBox, double aspectRatio, double minTolerance) override
    {
        next_.rejectedCandidate(candidateBox, aspectRatio, minTolerance);
    }

private:
    TrackHooks& next_;
    std::optional<cv::Rect>& box_;
};

class ClassicTracker : public BallTracker {
public:
    explicit ClassicTracker(const TrackerSettings& settings) : settings_(settings) {}

    TrackStep update(const FrameInput& input, TrackHooks& hooks) override
    {
        acceptedBox_.reset();
        AcceptedBoxRecorder recorder(hooks, acceptedBox_);
        return updateTrack(input.foreground.contours(), input.frameIndex, settings_, track_, recorder);
    }

    std::optional<BallObservation> accepted() const override
    {
        if (!acceptedBox_)
            return std::nullopt;
        return BallObservation{track_.trajectory.back(), *acceptedBox_, 0};
    }

    const TrackState& reportedTrack() const override { return track_; }
    int reportedSegment() const override { return 0; }

private:
    TrackerSettings settings_;
    TrackState track_;
    std::optional<cv::Rect> acceptedBox_;
};

} // namespace

std::unique_ptr<BallTracker> makeClassicTracker(const TrackerSettings& settings)
{
    return std::make_unique<ClassicTracker>(settings);
}

} // namespace bt
