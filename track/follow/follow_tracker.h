// Follow mode: the ball's path decided over the whole clip. Pass one keeps, for every
// frame, the ball-like candidates and the per-frame stage's pick (or, with a learned
// detector, the network's candidates alone); once the clip is seen,
// the path is chosen from those plain lists and, where an appearance pass is given, from
// what it finds in the frames the background model could not see the ball on.
#pragma once

#include "detect/learned_detector.h"
#include "settings/follow_options.h"
#include "track/ball_tracker.h"
#include "track/follow/path_decision.h"
#include "track/follow/path_extension.h"

#include <opencv2/core.hpp>

#include <memory>

namespace bt {

// What follow mode is told at start-up beyond the classic settings.
struct FollowChoices {
    FollowOptions options;
    PathHints hints;
    float minConfidence = 0.0f;            // points below it are not reported
    double frameRate = 0.0;                // the clip's frames a second, 0 when unknown
    std::shared_ptr<PathExtension> extension; // null: no appearance pass
    std::shared_ptr<LearnedDetector> detector; // null: the background model's blobs
};

// Follows the ball with `settings` bounding what a ball may look like; never stops the
// frame loop.
std::unique_ptr<BallTracker> makeFollowTracker(const TrackerSettings& settings,
                                               const FollowChoices& choices = FollowChoices());

// The path without its points below `minConfidence`, its segments numbered again from 0
// in frame order (a segment left empty takes no number).
BallPath withoutDoubtfulPoints(const BallPath& path, float minConfidence);

// The path if one of its points is at least `leastSure` confident, else none of it.
BallPath provenPath(const BallPath& path, float leastSure);

// The decided path as a run reports it: without its segments that only drift slowly
// (withoutDrift), nothing of it where no point left is `leastSure` (provenPath), without
// its points below `minConfidence`, and with the balls cut by the edge of a `frameSize`
// frame put where they lie (withCutBallsPlaced; an empty size leaves them as they are).
BallPath reportedPath(const BallPath& decided, float minConfidence, cv::Size frameSize, float leastSure = 0.0f);

} // namespace bt
