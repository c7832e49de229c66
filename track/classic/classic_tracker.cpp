/*
 * Feeds each frame's contours to updateTrack against one persistent TrackState and keeps the
 * resulting box for the queries made until the next update. There is a single track, so the
 * segment is 0 throughout.
 */
#include "track/ball_tracker.h"

namespace bt {

namespace {

class ClassicTracker : public BallTracker {
public:
    explicit ClassicTracker(const TrackerSettings& settings) : settings_(settings) {}

    TrackStep update(const FrameDetection& frame, TrackHooks& hooks) override
    {
        const TrackUpdate update = updateTrack(frame.contours, frame.frameIndex, settings_, track_, hooks);
        acceptedBox_ = update.acceptedBox;
        return update.step;
    }

    std::optional<BallObservation> accepted() const override
    {
        // The box is set only on a frame that appended a point, so trajectory.back() exists and
        // belongs to it.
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
