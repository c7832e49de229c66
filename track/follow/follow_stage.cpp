#include "track/follow/follow_stage.h"

#include "track/follow/ball_colour.h"
#include "track/follow/ball_core.h"
#include "track/follow/ball_likeness.h"
#include "track/follow/follow_acquisition.h"
#include "track/follow/follow_gate.h"
#include "track/follow/local_search.h"
#include "track/follow/motion_model.h"
#include "track/follow/point_distance.h"
#include "track/follow/track_segments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace bt {

namespace {

// How fast the learned diameter follows the blobs accepted.
constexpr float kDiameterLearningRate = 0.2f;
// The core's diameter may differ from the learned one by this fraction: partial
// occlusion and the mask's threshold make it wander.
constexpr float kDiameterTolerance = 0.35f;
// The share of the core's radius whose colours are learned: the blurred mask makes the
// core wider than the ball, and the rim mixes with the background.
constexpr float kColourRadius = 0.6f;
// The share of the speed across the surface a bounce keeps, roughly, for a ball.
constexpr float kBounceRestitution = 0.7f;
// A bounce keeps most of the speed; the reach allows a little more.
constexpr float kBounceSpeedMargin = 1.3f;

cv::Point2f toFloat(cv::Point p)
{
    return cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
}

// A blob of this frame and the contour it was measured on, the `index`-th of `contours`.
struct Blob {
    BlobShape shape;
    const Contours* contours;
    std::size_t index;
    // The contour's cores in their labelling order, found at the first look: a frame
    // looks near several points.
    std::optional<std::vector<BallCore>> cores;
};

// A ball found near the prediction.
struct Found {
    cv::Point2f centre;
    float diameter;
    cv::Rect blobBox;
};

// Distance from `point` to the nearest point of `box`; 0 inside it.
float distanceToBox(cv::Point2f point, const cv::Rect& box)
{
    const float dx = std::max({static_cast<float>(box.x) - point.x, 0.0f, point.x - static_cast<float>(box.br().x)});
    const float dy = std::max({static_cast<float>(box.y) - point.y, 0.0f, point.y - static_cast<float>(box.br().y)});
    return std::hypot(dx, dy);
}

class FollowTracker : public BallTracker {
public:
    FollowTracker(const TrackerSettings& settings, FrameCores& cores)
        : settings_(settings), cores_(cores), localSearch_(settings.gauss)
    {
    }

    TrackStep update(const FrameDetection& frame, TrackHooks& hooks) override
    {
        accepted_.reset();
        prediction_.reset();
        measureBlobs(frame.contours, hooks);
        if (locked_)
            follow(frame, hooks);
        else
            acquire(frame.frame, frame.frameIndex, hooks);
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
        for (std::size_t index = 0; index < contours.size(); ++index) {
            const Contour& contour = contours[index];
            const double area = cv::contourArea(contour, false);
            if (area >= settings_.maxContour)
                hooks.oversizeContour(contour);
            if (area > settings_.minContour && area < settings_.maxContour)
                blobs_.push_back(Blob{measureBlob(contour), &contours, index, std::nullopt});
        }
    }

    void acquire(const cv::Mat& frame, int frameIndex, TrackHooks& hooks)
    {
        shapes_.clear();
        for (const Blob& blob : blobs_)
            shapes_.push_back(blob.shape);
        const std::optional<BallLock> lock = acquisition_.add(shapes_, settings_);
        if (!lock)
            return;
        acquisition_.reset();
        locked_ = true;
        diameter_ = lock->diameter;
        model_.start(toFloat(lock->blob.centre), lock->velocity);
        colour_ = BallColour();
        colour_.learn(frame, toFloat(lock->blob.centre), kColourRadius * lock->diameter / 2.0f);
        record(lock->blob.centre, lock->blob.box, frameIndex, hooks);
    }

    void follow(const FrameDetection& input, TrackHooks& hooks)
    {
        const int frameIndex = input.frameIndex;
        const cv::Point2f predicted = model_.predict();
        const cv::Point2f velocity = model_.velocity();
        const float gate = gateRadius(model_.predictionSpread(), diameter_, velocity);
        prediction_ = BallPrediction{predicted, gate};
        hooks.predictedPosition(predicted, gate);

        std::optional<Found> found = nearestCore(blobs_, predicted, predicted, gate);
        // A bounce off the floor or a wall turns one component of the velocity: the ball
        // may be nearer where that puts it than where the smooth model does.
        const float frames = static_cast<float>(frameIndex - lastFrame_);
        const float smoothMiss = found ? distance(found->centre, predicted) : std::numeric_limits<float>::max();
        for (const cv::Point2f turned : {cv::Point2f(velocity.x, -kBounceRestitution * velocity.y),
                                         cv::Point2f(-kBounceRestitution * velocity.x, velocity.y)}) {
            const cv::Point2f bounced = lastCentre_ + turned * frames;
            const std::optional<Found> after = nearestCore(blobs_, bounced, bounced, gate);
            if (after && distance(after->centre, bounced) < smoothMiss &&
                distance(bounced, predicted) > gate / 2.0f) {
                model_.start(after->centre, (after->centre - lastCentre_) / frames);
                accept(*after, input.frame, frameIndex, hooks);
                return;
            }
        }
        if (!found) {
            measureLocalBlobs(localSearch_.search(input, gateRegion(predicted, gate)));
            found = nearestCore(localBlobs_, predicted, predicted, gate);
        }
        // Merged with something larger the ball has no core of its own in the mask; its
        // colour sets it apart.
        if (!found && colour_.known()) {
            measureLocalBlobs(
                localSearch_.searchColour(input, gateRegion(predicted, gate), colour_));
            found = nearestCore(localBlobs_, predicted, predicted, gate);
        }
        if (found) {
            centreBeyondEdge(input.frame.size(), *found);
            model_.correct(found->centre);
            accept(*found, input.frame, frameIndex, hooks);
            return;
        }
        // Any other sudden turn leaves the ball within a frame's travel of where it was
        // last seen, off the predicted path.
        const float reach = (kBounceSpeedMargin * std::hypot(velocity.x, velocity.y) + 0.5f * diameter_) * frames;
        found = nearestCore(blobs_, predicted, lastCentre_, reach);
        if (found) {
            model_.start(found->centre, (found->centre - lastCentre_) / frames);
            accept(*found, input.frame, frameIndex, hooks);
            return;
        }
        if (++missedCount_ > settings_.missedFrames) {
            locked_ = false;
            segments_.closeSegment();
        }
    }

    // Of the blobs' cores of the learned size within `radius` of `around`, the one
    // nearest the prediction.
    std::optional<Found> nearestCore(std::vector<Blob>& blobs, cv::Point2f predicted, cv::Point2f around,
                                     float radius)
    {
        std::optional<Found> best;
        float bestDistance = std::numeric_limits<float>::max();
        for (Blob& blob : blobs) {
            if (distanceToBox(around, blob.shape.box) > radius)
                continue;
            if (!blob.cores)
                blob.cores = cores_.inOrder(*blob.contours, blob.index);
            const std::optional<BallCore> core = bt::nearestCore(*blob.cores, predicted);
            if (!core || std::hypot(core->centre.x - around.x, core->centre.y - around.y) > radius)
                continue;
            if (std::abs(2.0f * core->radius - diameter_) > kDiameterTolerance * diameter_)
                continue;
            const float d = std::hypot(core->centre.x - predicted.x, core->centre.y - predicted.y);
            if (d < bestDistance) {
                bestDistance = d;
                best = Found{core->centre, 2.0f * core->radius, blob.shape.box};
            }
        }
        return best;
    }

    // A ball cut by the frame's edge shows a smaller core, shifted inwards: its known
    // size puts its centre further out, beyond what shows.
    void centreBeyondEdge(const cv::Size& frameSize, Found& found) const
    {
        const float hidden = (diameter_ - found.diameter) / 2.0f;
        if (hidden <= 0.0f)
            return;
        if (found.blobBox.x <= 0)
            found.centre.x -= hidden;
        if (found.blobBox.y <= 0)
            found.centre.y -= hidden;
        if (found.blobBox.br().x >= frameSize.width)
            found.centre.x += hidden;
        if (found.blobBox.br().y >= frameSize.height)
            found.centre.y += hidden;
    }

    // The square around the gate, with room for a ball on its edge.
    cv::Rect gateRegion(cv::Point2f predicted, float gate) const
    {
        const float side = 2.0f * (gate + diameter_);
        return cv::Rect(cvRound(predicted.x - side / 2.0f), cvRound(predicted.y - side / 2.0f), cvRound(side),
                        cvRound(side));
    }

    // Measures the blobs of a search near the prediction.
    void measureLocalBlobs(const Contours& contours)
    {
        localBlobs_.clear();
        for (std::size_t index = 0; index < contours.size(); ++index) {
            const double area = cv::contourArea(contours[index], false);
            if (area > settings_.minContour && area < settings_.maxContour)
                localBlobs_.push_back(Blob{measureBlob(contours[index]), &contours, index, std::nullopt});
        }
    }

    void accept(const Found& found, const cv::Mat& frame, int frameIndex, TrackHooks& hooks)
    {
        diameter_ += kDiameterLearningRate * (found.diameter - diameter_);
        colour_.learn(frame, found.centre, kColourRadius * found.diameter / 2.0f);
        const cv::Point centre(cvRound(found.centre.x), cvRound(found.centre.y));
        // The ball's own box: a blob merged with something else is larger than the ball.
        const int side = cvRound(found.diameter);
        const cv::Rect box = cv::Rect(centre.x - side / 2, centre.y - side / 2, side, side) & found.blobBox;
        record(centre, box, frameIndex, hooks);
    }

    void record(cv::Point centre, const cv::Rect& box, int frameIndex, TrackHooks& hooks)
    {
        lastCentre_ = toFloat(centre);
        lastFrame_ = frameIndex;
        missedCount_ = 0;
        segments_.addPoint(centre, frameIndex);
        accepted_ = BallObservation{centre, box, segments_.currentSegment()};
        hooks.acceptedCandidate(box);
    }

    TrackerSettings settings_;
    std::vector<Blob> blobs_;      // this frame's blobs within the size bounds
    std::vector<Blob> localBlobs_; // the same from the lower-threshold search
    std::vector<BlobShape> shapes_; // this frame's blob shapes for the acquisition
    FrameCores& cores_;
    LocalSearch localSearch_;
    BallColour colour_;
    FollowAcquisition acquisition_;
    MotionModel model_;
    TrackSegments segments_;
    bool locked_ = false;
    float diameter_ = 0.0f;
    int missedCount_ = 0;
    cv::Point2f lastCentre_; // the last accepted point and its frame
    int lastFrame_ = 0;
    std::optional<BallObservation> accepted_;
    std::optional<BallPrediction> prediction_;
};

} // namespace

std::unique_ptr<BallTracker> makeFollowStage(const TrackerSettings& settings, FrameCores& cores)
{
    return std::make_unique<FollowTracker>(settings, cores);
}

} // namespace bt
