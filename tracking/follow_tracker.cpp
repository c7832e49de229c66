/*
 * Tracks one ball by alternating between two states, searching for it and following it. Each
 * update measures the contours into blobs, then hands them to acquisition while unlocked or to the
 * gated search around the prediction while locked. A lock starts the motion model, and each blob
 * chosen afterwards corrects it. Both paths record their point through the same accept step, which
 * feeds the segments that the reported track is read from. Too many misses in a row close the
 * segment and return to searching.
 */
#include "follow_tracker.h"

#include "ball_likeness.h"
#include "follow_acquisition.h"
#include "follow_gate.h"
#include "motion_model.h"
#include "track_segments.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// How fast the learned diameter follows the blobs accepted.
constexpr float kDiameterLearningRate = 0.2f;

cv::Point2f toFloat(cv::Point p)
{
    return cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
}

class FollowTracker : public BallTracker {
public:
    explicit FollowTracker(const TrackerSettings& settings) : settings_(settings) {}

    TrackStep update(const FrameInput& input, TrackHooks& hooks) override
    {
        // Cleared before anything else, so a frame that accepts or predicts nothing does not
        // repeat the previous frame's result.
        accepted_.reset();
        prediction_.reset();
        measureBlobs(input.foreground.contours(), hooks);
        if (locked_)
            follow(input.frameIndex, hooks);
        else
            acquire(input.frameIndex, hooks);
        return TrackStep::Continue;
    }

    std::optional<BallObservation> accepted() const override { return accepted_; }
    std::optional<BallPrediction> prediction() const override { return prediction_; }
    const TrackState& reportedTrack() const override { return segments_.longest(); }
    int reportedSegment() const override { return segments_.longestSegment(); }

private:
    void measureBlobs(const Contours& contours, TrackHooks& hooks)
    {
        blobs_.clear();
        for (const Contour& contour : contours) {
            const double area = cv::contourArea(contour, false);
            if (area >= settings_.maxContour)
                hooks.oversizeContour(contour);
            // Both bounds are exclusive: with minContour 20 and maxContour 500, an area of 20 is
            // dropped silently and one of 500 is dropped after being shown as oversize.
            if (area > settings_.minContour && area < settings_.maxContour)
                blobs_.push_back(measureBlob(contour));
        }
    }

    void acquire(int frameIndex, TrackHooks& hooks)
    {
        std::vector<BlobShape> ballLike;
        // No motion or width has been learned at this point, so blobs are judged against a default
        // expectation.
        for (const BlobShape& blob : blobs_)
            if (isBallLike(blob, BallExpectation(), settings_))
                ballLike.push_back(blob);
        const std::optional<BallLock> lock = acquisition_.add(ballLike);
        if (!lock)
            return;
        acquisition_.reset();
        locked_ = true;
        diameter_ = lock->diameter;
        model_.start(toFloat(lock->blob.centre), lock->velocity);
        accept(lock->blob, frameIndex, hooks);
    }

    void follow(int frameIndex, TrackHooks& hooks)
    {
        const cv::Point2f predicted = model_.predict();
        const cv::Point2f velocity = model_.velocity();
        const float gate = gateRadius(model_.predictionSpread(), diameter_, velocity);
        prediction_ = BallPrediction{predicted, gate};
        hooks.predictedPosition(predicted, gate);

        const BallExpectation expected{velocity, diameter_};
        const BlobShape* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (const BlobShape& blob : blobs_) {
            if (!insideGate(blob.centre, predicted, gate) || !isBallLike(blob, expected, settings_))
                continue;
            const float d = std::hypot(blob.centre.x - predicted.x, blob.centre.y - predicted.y);
            // On equal distances the earlier blob in contour order stays. The pointer remains
            // valid because blobs_ is not changed again until the next update.
            if (d < bestDistance) {
                best = &blob;
                bestDistance = d;
            }
        }
        if (best) {
            model_.correct(toFloat(best->centre));
            // Moves a fifth of the way to the new width: from 10, a blob 15 wide gives 11, so one
            // odd blob shifts the gate and the expected size only a little.
            diameter_ += kDiameterLearningRate * (best->width - diameter_);
            accept(*best, frameIndex, hooks);
            return;
        }
        // With missedFrames at 5, the sixth miss in a row drops the lock. Acquisition resumes on
        // the next frame, and the count is zeroed by the next accepted blob.
        if (++missedCount_ > settings_.missedFrames) {
            locked_ = false;
            segments_.closeSegment();
        }
    }

    void accept(const BlobShape& blob, int frameIndex, TrackHooks& hooks)
    {
        missedCount_ = 0;
        segments_.addPoint(blob.centre, frameIndex);
        accepted_ = BallObservation{blob.centre, blob.box, segments_.currentSegment()};
        hooks.acceptedCandidate(blob.box);
    }

    TrackerSettings settings_;
    std::vector<BlobShape> blobs_; // this frame's blobs within the size bounds
    FollowAcquisition acquisition_;
    MotionModel model_;
    TrackSegments segments_;
    bool locked_ = false;
    float diameter_ = 0.0f;
    int missedCount_ = 0;
    std::optional<BallObservation> accepted_;
    std::optional<BallPrediction> prediction_;
};

} // namespace

std::unique_ptr<BallTracker> makeFollowTracker(const TrackerSettings& settings)
{
    return std::make_unique<FollowTracker>(settings);
}
