#include "track/follow/follow_tracker.h"

#include "detect/ball_measure_queue.h"
#include "detect/warm_up_motion.h"
#include "track/follow/candidate_finder.h"
#include "track/follow/edge_cut.h"
#include "track/follow/follow_stage.h"
#include "track/follow/swing_check.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace bt {

namespace {

// The stage's pick and a blob's candidate closer than this share of the ball's diameter
// are one thing: it keeps the blob's measures and the stage's word.
constexpr float kSameCandidateShare = 0.5f;
// The least share of the smallest ball's area a pick may show.
constexpr float kLeastShownShare = 0.5f;
constexpr float kQuarterPi = 0.785398163f;
// Rounds of the appearance pass: the first from the path's ends, each further one from
// the ends the last round's points gave it. Three bound the frames read again.
constexpr int kExtensionRounds = 3;

class FollowTracker : public BallTracker {
public:
    FollowTracker(const TrackerSettings& settings, const FollowChoices& choices)
        : stage_(makeFollowStage(settings, cores_)), finder_(settings, choices.options), warmUp_(settings.gauss),
          choices_(choices), minContour_(settings.minContour)
    {
        clip_.setFrameRate(choices.frameRate);
    }

    TrackStep update(const FrameDetection& detection, TrackHooks& hooks) override
    {
        // The stage and the finder look at the same blobs: their cores are found once.
        cores_.startFrame(detection.contours);
        stage_->update(detection, hooks);
        frameSize_ = detection.frame.size();
        if (choices_.detector) {
            // The network answers for the frame before this one.
            clip_.addFrame({});
            for (const BallCandidate& ball : choices_.detector->push(detection.frame))
                clip_.addToFrame(clip_.frameCount() - 2, ball);
            return TrackStep::Continue;
        }
        FrameCandidates candidates = finder_.find(detection, cores_);
        if (const std::optional<BallObservation> picked = stage_->accepted())
            addPick(detection, *picked, candidates);
        // The ball's size from the picture is for the motion analysis alone: measured
        // beside the frame loop, and taken in once the clip has been read.
        for (std::size_t slot = 0; slot < candidates.size(); ++slot) {
            const cv::Rect box = measureBox(candidates[slot], detection.frame.size());
            if (!box.empty())
                measures_.add(clip_.frameCount(), slot, detection.frame, box);
        }
        clip_.addFrame(candidates);
        // The background model shows nothing on its first frames; what moved there is
        // told once the frame after it has been read.
        warmUp_.push(detection.frameIndex, detection.frame, [this](const FrameDetection& early) {
            for (const BallCandidate& candidate : finder_.find(early))
                clip_.addToFrame(early.frameIndex, candidate);
        });
        return TrackStep::Continue;
    }

    std::optional<BallObservation> accepted() const override { return stage_->accepted(); }
    std::optional<BallPrediction> prediction() const override { return stage_->prediction(); }
    const TrackState& reportedTrack() const override { return reported_; }
    int reportedSegment() const override { return reportedSegment_; }
    bool decidesAtEnd() const override { return true; }
    const ClipCandidates* candidates() const override { return &clip_; }
    std::vector<int> contactFrames() const override { return contacts_; }

    BallPath decide(const std::string& videoPath) override
    {
        if (choices_.detector && clip_.frameCount() > 0)
            for (const BallCandidate& ball : choices_.detector->finish())
                clip_.addToFrame(clip_.frameCount() - 1, ball);
        for (const QueuedMeasurement& measured : measures_.finish())
            if (BallCandidate* candidate = clip_.candidate(measured.frame, measured.slot))
                takeMeasurement(*candidate, measured.measurement);
        BallPath path = decidePath(clip_, choices_.options, choices_.hints);
        // Each round's path can end where the last round's appearance points led it: the
        // pass searches on from those new ends, never from one it searched from before.
        std::vector<ExtensionStart> searched;
        for (int round = 0; choices_.extension && round < kExtensionRounds; ++round) {
            const std::vector<ExtensionStart> starts = unsearchedStarts(path, searched);
            if (starts.empty())
                break;
            searched.insert(searched.end(), starts.begin(), starts.end());
            for (const FrameObservation& seen : choices_.extension->extend(videoPath, starts, clip_)) {
                BallCandidate ball = seen.ball;
                ball.source = CandidateSource::Appearance;
                clip_.addToFrame(seen.frame, ball);
            }
            path = decidePath(clip_, choices_.options, choices_.hints);
        }
        path = reportedPath(path, choices_.minConfidence, frameSize_,
                            static_cast<float>(choices_.options.leastSurePoint));
        contacts_.clear();
        for (const PathContact& contact : path.contacts)
            contacts_.push_back(contact.frame);
        reportedSegment_ = longestSegmentNumber(path);
        reported_ = TrackState();
        for (const PathPoint& point : path.points)
            if (point.segment == reportedSegment_) {
                reported_.trajectory.push_back(cv::Point(cvRound(point.x), cvRound(point.y)));
                reported_.trackFrameIndices.push_back(point.frame);
            }
        return path;
    }

private:
    // The path's extension starts that no earlier round searched from.
    std::vector<ExtensionStart> unsearchedStarts(const BallPath& path,
                                                 const std::vector<ExtensionStart>& searched) const
    {
        std::vector<ExtensionStart> starts;
        const float confidence = static_cast<float>(choices_.options.extensionConfidence);
        const float sizeShare = static_cast<float>(choices_.options.maxSizeChange);
        // A learned detector's gaps are frames its network missed the ball on, not frames
        // the background model is blind on: only its segments' ends are searched from.
        const bool gaps = !choices_.detector;
        for (const ExtensionStart& start : extensionStarts(path, confidence, sizeShare, gaps, frameSize_)) {
            const bool before = std::any_of(searched.begin(), searched.end(), [&](const ExtensionStart& done) {
                return done.from.frame == start.from.frame && done.direction == start.direction;
            });
            if (!before)
                starts.push_back(start);
        }
        return starts;
    }

    void addPick(const FrameDetection& detection, const BallObservation& picked, FrameCandidates& candidates)
    {
        const cv::Point2f centre(static_cast<float>(picked.centre.x), static_cast<float>(picked.centre.y));
        const float diameter = static_cast<float>(std::max(picked.box.width, picked.box.height));
        // The first candidate near enough is taken, not the nearest. For a pick 20 px across it
        // must lie less than 10 px away, and it keeps its own score.
        for (BallCandidate& candidate : candidates)
            if (std::hypot(candidate.x - centre.x, candidate.y - centre.y) < kSameCandidateShare * diameter) {
                candidate.source = CandidateSource::Followed;
                return;
            }
        // The stage's looser looks (shadow, colour, a core of a merged blob) may settle on a
        // speck; a ball is at least as large as the size bounds allow, half hidden at most.
        if (kQuarterPi * diameter * diameter < kLeastShownShare * static_cast<float>(minContour_))
            return;
        // With minContour_ at 100 the area must reach 50: a pick 7 px across (38.5) is dropped,
        // one 8 px across (50.3) gets here.
        BallCandidate pick = finder_.measure(detection, centre, diameter);
        pick.source = CandidateSource::Followed;
        pick.score = 1.0f;
        candidates.push_back(pick);
    }

    // Before the stage, which keeps a reference to it.
    FrameCores cores_;
    std::unique_ptr<BallTracker> stage_;
    CandidateFinder finder_;
    WarmUpMotion warmUp_;
    BallMeasureQueue measures_;
    FollowChoices choices_;
    ClipCandidates clip_;
    TrackState reported_;
    int reportedSegment_ = 0;
    std::vector<int> contacts_;
    int minContour_ = 0;
    cv::Size frameSize_;
};

} // namespace

std::unique_ptr<BallTracker> makeFollowTracker(const TrackerSettings& settings, const FollowChoices& choices)
{
    return std::make_unique<FollowTracker>(settings, choices);
}

BallPath withoutDoubtfulPoints(const BallPath& path, float minConfidence)
{
    BallPath kept;
    kept.frameCount = path.frameCount;
    std::map<int, int> renumbered;
    for (const PathPoint& point : path.points) {
        if (point.confidence < minConfidence)
            continue;
        PathPoint p = point;
        const auto found = renumbered.find(point.segment);
        // The map's size is read before the insertion, so the first segment kept becomes 0. If all
        // of segment 1 is dropped, segment 2 becomes 1.
        p.segment = found != renumbered.end() ? found->second
                                               : renumbered.emplace(point.segment, static_cast<int>(renumbered.size()))
                                                     .first->second;
        kept.points.push_back(p);
    }
    for (const PathContact& contact : path.contacts)
        kept.contacts.push_back(contact);
    return kept;
}

BallPath provenPath(const BallPath& path, float leastSure)
{
    for (const PathPoint& point : path.points)
        if (point.confidence >= leastSure)
            return path;
    BallPath none;
    none.frameCount = path.frameCount;
    return none;
}

BallPath reportedPath(const BallPath& decided, float minConfidence, cv::Size frameSize, float leastSure)
{
    return withCutBallsPlaced(
        withoutDoubtfulPoints(provenPath(withoutDrift(decided), leastSure), minConfidence), frameSize);
}

} // namespace bt
