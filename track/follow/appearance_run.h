// The ball followed by its appearance from one anchor of the decided path, one frame at a
// time in one direction, by a correlation tracker held to the ball's looks and motion.
#pragma once

#include "detect/ball_candidate.h"
#include "detect/ball_measure.h"
#include "settings/follow_options.h"
#include "track/follow/ball_appearance.h"
#include "track/follow/blind_stretch.h"
#include "track/follow/frame_view.h"
#include "track/follow/motion_model.h"

#include <opencv2/core.hpp>
#include <opencv2/tracking.hpp>

#include <deque>

namespace bt {

class AppearanceRun {
public:
    // Starts at `anchor`, going forward in time for `direction` +1, backward for -1.
    // `seen`, when given, is what the first pass found on every frame: where it saw a
    // ball-like mover on the run's place, a run moving too fast for the background model
    // to be blind to it is the ball the model saw, and goes on.
    AppearanceRun(const PathAnchor& anchor, int direction, const FollowOptions& options,
                  const ClipCandidates* seen = nullptr);

    // The frame the run is at and the ball's centre there: the anchor's, then the last
    // frame it followed the ball to.
    int frame() const { return frame_; }
    cv::Point2f centre() const { return centre_; }

    // Frame pixels per view pixel, and the fastest the ball may move, px a frame.
    float viewScale() const { return scale_; }
    float maxSpeed() const { return maxSpeed_; }

    // (Re)starts the tracker on `view`, which shows frame(); the first call learns the
    // ball's looks there. False, and the run is over, when they do not set it apart from
    // its background.
    bool restart(const FrameView& view);

    // Follows the ball onto `view`, the next frame in the run's direction. False, and the
    // run is over, when the patch stops being the ball; else point() is where it is.
    bool follow(const FrameView& view);

    // The point follow() last found.
    const AppearancePoint& point() const { return point_; }

    // After follow() ended the run: how many of the points it found last are to be
    // dropped, because what it followed moved too fast for too long to be unseen.
    int seenPoints() const { return seenPoints_; }

private:
    // Whether `measured` shows the ball come to rest (or, going back in time, at rest before
    // it moved) where it was, against its motion's `predicted` centre.
    bool stopped(cv::Point2f measured, cv::Point2f predicted) const;
    // The checks on a measured centre; true when it is still the ball.
    bool plausible(const FrameView& view, cv::Point2f measured, cv::Point2f predicted);
    bool unchanged(const FrameView& view) const;
    void restartTracker(const cv::Mat& image, cv::Point2f centre, float viewRadius);
    void keepReference(const FrameView& view);
    // Sets point() for the frame of `view`, where the run now is.
    void record(const FrameView& view);

    // Records the step to `centre` on `frame` and tells whether the steps kept show
    // something moving too fast for too long for the background model to be blind to it,
    // on frames where the first pass saw no mover in its place.
    bool seenByTheModel(int frame, cv::Point2f centre);
    // Whether the background model's blobs on `frame` (the first pass's own candidates, not
    // a learned detector's) hold one within a diameter of `centre`.
    bool moverSeenAt(int frame, cv::Point2f centre) const;

    FollowOptions options_;
    const ClipCandidates* seen_;
    // One of the last few steps: how far, px, and whether the first pass saw a mover where
    // it led.
    struct Step {
        float length;
        bool seen;
    };
    std::deque<Step> steps_;
    int seenPoints_ = 0;
    float radius_;     // the anchor's ball, frame px
    float scale_;
    float maxSpeed_;
    int frame_;
    cv::Point2f centre_;
    bool learned_ = false;
    BallAppearance appearance_;
    MotionModel model_;
    cv::Ptr<cv::Tracker> tracker_;
    cv::Mat reference_;      // the disc's square where the tracker last looked
    cv::Point referenceOrigin_;
    cv::Mat previous_;       // the view of the frame before, shared, not copied
    cv::Point previousOrigin_;
    PatchLikeness likeness_; // the last frame's that passed
    BallMeasurement edge_;   // the ball's edge measured there, when it was a still ball's
    double lastConfidence_ = 0.0;
    AppearancePoint point_;
};

} // namespace bt
