#include "track/follow/appearance_run.h"

#include "detect/ball_measure.h"
#include "track/follow/point_distance.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bt {

namespace {

// The tracker searches this many box sides around its last box: a ball can move its own
// size between frames there and still be found.
constexpr float kTrackerPadding = 3.0f;
// Scales the tracker tries each frame: a slow ball's size barely changes, and each one
// costs a full search.
constexpr int kTrackerScales = 5;
// Two solver iterations a frame: the filter changes little between the frames of a slow ball.
constexpr int kTrackerIterations = 2;
// The disc compared for stillness: the ball's inner part, as the looks are judged.
constexpr float kStillDiscRadii = 0.8f;
// Half the side of a square inside the ball's disc, in radii.
constexpr float kInsideDiscRadii = 0.6f;
// How far inside the frame the centre must stay, in radii.
constexpr float kEdgeRadii = 0.25f;
// How far from the tracker's centre the ball's pattern is looked for: a quarter radius,
// more than the tracker's box drifts over a few frames. When the pattern lies more than
// half of that away, the tracker starts again on it.
constexpr float kLocateRadii = 0.25f;

// From 0 at `floor` to 1 at a perfect score.
double aboveFloor(double score, double floor)
{
    return std::clamp((score - floor) / (1.0 - floor), 0.0, 1.0);
}

cv::Ptr<cv::Tracker> makeTracker(float boxSide)
{
    cv::TrackerCSRT::Params params;
    params.padding = kTrackerPadding;
    // The search area at its own size: no up-scaling of a small ball, whose cost would
    // buy no detail the view has.
    params.template_size = std::max(32.0f, kTrackerPadding * boxSide);
    params.number_of_scales = kTrackerScales;
    params.admm_iterations = kTrackerIterations;
    // Brightness and colour, with the ball told from its background by colour: a ball
    // has no edges inside for gradient features to add, which cost three times as much.
    params.use_hog = false;
    params.use_color_names = false;
    params.use_gray = true;
    params.use_rgb = true;
    params.use_segmentation = true;
    return cv::TrackerCSRT::create(params);
}

cv::Rect boxAround(cv::Point2f centre, float radius)
{
    const int side = std::max(2, cvRound(2.0f * radius));
    return cv::Rect(cvRound(centre.x - (side - 1) / 2.0f), cvRound(centre.y - (side - 1) / 2.0f), side, side);
}

cv::Point2f boxCentre(const cv::Rect& box)
{
    return cv::Point2f(box.x + (box.width - 1) / 2.0f, box.y + (box.height - 1) / 2.0f);
}

// The square of `view` reaching `reach` pixels around `centre`, clipped to the view.
cv::Rect stillSquare(const FrameView& view, cv::Point2f centre, float reach)
{
    const int r = std::max(1, cvCeil(reach));
    const cv::Point at(cvRound(centre.x), cvRound(centre.y));
    return cv::Rect(at.x - r, at.y - r, 2 * r + 1, 2 * r + 1) & cv::Rect(0, 0, view.image.cols, view.image.rows);
}

} // namespace

AppearanceRun::AppearanceRun(const PathAnchor& anchor, int direction, const FollowOptions& options,
                             const ClipCandidates* seen)
    : options_(options), seen_(seen), radius_(std::max(anchor.radius, 1.0f)),
      scale_(viewScaleFor(radius_, static_cast<float>(options.appearanceViewRadius))),
      maxSpeed_(static_cast<float>(options.appearanceSpeedMargin) *
                std::max(norm(anchor.velocity), static_cast<float>(options.appearanceBlindSpeed) * radius_)),
      frame_(anchor.frame), centre_(anchor.centre)
{
    model_.start(anchor.centre, static_cast<float>(direction) * anchor.velocity);
}

bool AppearanceRun::restart(const FrameView& view)
{
    const float viewRadius = radius_ / view.scale;
    const cv::Point2f at = view.toView(centre_);
    if (!learned_) {
        appearance_.learn(view.image, at, viewRadius);
        // A background that would pass for the ball's colours leaves nothing to tell the
        // ball from the place it left.
        if (!appearance_.distinct(options_.appearanceMinColour))
            return false;
        learned_ = true;
        lastConfidence_ = 1.0;
        likeness_.size = 1.0;
    }
    restartTracker(view.image, at, viewRadius);
    keepReference(view);
    previous_ = view.image;
    previousOrigin_ = view.origin;
    return true;
}

void AppearanceRun::restartTracker(const cv::Mat& image, cv::Point2f centre, float viewRadius)
{
    const cv::Rect box = boxAround(centre, viewRadius);
    tracker_ = makeTracker(static_cast<float>(box.width));
    tracker_->init(image, box);
}

bool AppearanceRun::follow(const FrameView& view)
{
    const cv::Point2f predicted = model_.predict();
    if (unchanged(view)) {
        if (seenByTheModel(view.frame, centre_))
            return false;
        model_.correct(centre_);
        frame_ = view.frame;
        record(view);
        return true;
    }
    cv::Rect box;
    if (!tracker_->update(view.image, box)) {
            return false;
    }
    // The tracker's box wanders over the ball by a pixel or more a frame; the ball's own
    // pattern near it puts the centre back where the ball is.
    const float viewRadius = radius_ / view.scale;
    const cv::Point2f tracked = boxCentre(box);
    const cv::Point2f located =
        appearance_.locate(view.image, tracked, std::max(1, cvRound(kLocateRadii * viewRadius)));
    if (norm(located - tracked) > 0.5f * kLocateRadii * viewRadius)
        restartTracker(view.image, located, viewRadius);
    cv::Point2f measured = view.toFrame(located);
    // A still ball's edge puts its centre to a fraction of a pixel.
    const BallMeasurement edge = measureBall(view.image, boxAround(located, viewRadius));
    edge_ = edge.ok && norm(cv::Point2f(edge.centre) - located) <= kLocateRadii * viewRadius ? edge : BallMeasurement();
    if (edge_.ok)
        measured = view.toFrame(cv::Point2f(edge_.centre));
    const bool fromRest = stopped(measured, predicted);
    if (!plausible(view, measured, fromRest ? centre_ : predicted) || seenByTheModel(view.frame, measured))
        return false;
    if (fromRest)
        model_.start(measured, cv::Point2f());
    else
        model_.correct(measured);
    centre_ = measured;
    frame_ = view.frame;
    keepReference(view);
    record(view);
    return true;
}

void AppearanceRun::record(const FrameView& view)
{
    point_ = AppearancePoint{frame_, centre_, static_cast<float>(likeness_.size) * radius_,
                             static_cast<float>(lastConfidence_), cv::Vec3b(), 0.0f, cv::Point2f(), 0.0f};
    if (edge_.ok) {
        point_.measuredCentre = view.toFrame(cv::Point2f(edge_.centre));
        point_.measuredDiameter = static_cast<float>(edge_.diameter) * view.scale;
    }
    // A square inside the ball's disc: its colours are the ball's alone.
    const cv::Rect square = stillSquare(view, view.toView(centre_), kInsideDiscRadii * radius_ / view.scale);
    if (!square.empty()) {
        const cv::Scalar mean = cv::mean(view.image(square));
        point_.colour = cv::Vec3b(cv::saturate_cast<uchar>(mean[0]), cv::saturate_cast<uchar>(mean[1]),
                                  cv::saturate_cast<uchar>(mean[2]));
        if (!previous_.empty() && previousOrigin_ == view.origin && previous_.size() == view.image.size())
            point_.motion = static_cast<float>(cv::norm(view.image(square), previous_(square), cv::NORM_L1) /
                                               (static_cast<double>(square.area()) * view.image.channels()));
    }
    previous_ = view.image;
    previousOrigin_ = view.origin;
}

bool AppearanceRun::stopped(cv::Point2f measured, cv::Point2f predicted) const
{
    // A ball stops at once where it is caught or lands, and leaves rest at once where it
    // is thrown: found where it was, within the tracker's wobble, and not where its motion
    // puts it, it is at rest there.
    const float jitter = static_cast<float>(options_.appearanceJitter) * radius_;
    return norm(measured - centre_) <= jitter &&
           norm(measured - predicted) > static_cast<float>(options_.appearanceAcceleration) * radius_ + jitter;
}

bool AppearanceRun::plausible(const FrameView& view, cv::Point2f measured, cv::Point2f predicted)
{
    // A ball whose centre is within a quarter radius of the frame's edge shows about half
    // of itself or less: what shows is no longer where its centre is.
    const float edge = kEdgeRadii * radius_;
    if (measured.x < edge || measured.y < edge || measured.x > view.frameSize.width - 1.0f - edge ||
        measured.y > view.frameSize.height - 1.0f - edge)
        return false;
    // Faster than a blind ball moves: the tracker has jumped to something else.
    if (norm(measured - centre_) > maxSpeed_)
        return false;
    // Off the path the motion so far allows.
    if (norm(measured - predicted) >
        static_cast<float>(options_.appearanceAcceleration + options_.appearanceJitter) * radius_)
        return false;
    likeness_ = appearance_.judge(view.image, view.toView(measured));
    if (likeness_.ballColour < options_.appearanceMinColour || likeness_.pattern < options_.appearanceMinPattern)
        return false;
    // The patch looks like the background around it: the ball has left and the tracker
    // holds the place where it was, or holds part of something larger of its colours.
    if (likeness_.surroundColour >= options_.appearanceMinColour)
        return false;
    // Grown or shrunk at once: another object, or the ball mostly hidden.
    if (likeness_.size > options_.appearanceSizeRatio || likeness_.size * options_.appearanceSizeRatio < 1.0)
        return false;
    lastConfidence_ = 0.5 + 0.5 * std::min(aboveFloor(likeness_.ballColour, options_.appearanceMinColour),
                                           aboveFloor(likeness_.pattern, options_.appearanceMinPattern));
    return true;
}

bool AppearanceRun::moverSeenAt(int frame, cv::Point2f centre) const
{
    if (!seen_)
        return false;
    // The model's blob of a ball moving too fast to be absorbed covers its disc, or the
    // crescents it uncovered and covered, whose centres lie within a diameter of its own.
    // Only the model's blobs tell what it saw: a learned detector finds still balls and
    // their look-alikes too, and an earlier round's points are the pass's own.
    for (const BallCandidate& candidate : seen_->frame(frame))
        if (fromBackgroundModel(candidate.source) &&
            norm(cv::Point2f(candidate.x, candidate.y) - centre) <= 2.0f * radius_)
            return true;
    return false;
}

bool AppearanceRun::seenByTheModel(int frame, cv::Point2f centre)
{
    const int frames = std::max(1, options_.appearanceSeenFrames);
    steps_.push_back(Step{norm(centre - centre_), moverSeenAt(frame, centre)});
    if (static_cast<int>(steps_.size()) > frames)
        steps_.pop_front();
    // Faster on most of those frames: the ball coming out of rest or coming to it takes
    // a step or two that fast, and the path has those frames.
    const float seenSpeed = static_cast<float>(options_.appearanceSeenSpeed) * radius_;
    if (static_cast<int>(steps_.size()) < frames ||
        2 * std::count_if(steps_.begin(), steps_.end(), [&](const Step& step) { return step.length > seenSpeed; }) <=
            frames)
        return false;
    // The first pass saw a mover where the run went on most of those frames: what the run
    // follows is what the model saw, left out of the path by its rules, not something else.
    if (2 * std::count_if(steps_.begin(), steps_.end(), [](const Step& step) { return step.seen; }) > frames)
        return false;
    // The frames before this one that the steps span were found already.
    seenPoints_ = frames - 1;
    return true;
}

bool AppearanceRun::unchanged(const FrameView& view) const
{
    if (reference_.empty() || view.origin != referenceOrigin_)
        return false;
    const cv::Rect square = stillSquare(view, view.toView(centre_), kStillDiscRadii * radius_ / view.scale);
    if (square.size() != reference_.size())
        return false;
    const double channels = static_cast<double>(square.area()) * view.image.channels();
    return cv::norm(view.image(square), reference_, cv::NORM_L1) / channels <= options_.appearanceStillLevel;
}

void AppearanceRun::keepReference(const FrameView& view)
{
    const cv::Rect square = stillSquare(view, view.toView(centre_), kStillDiscRadii * radius_ / view.scale);
    view.image(square).copyTo(reference_);
    referenceOrigin_ = view.origin;
}

} // namespace bt
