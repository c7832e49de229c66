// A ball bouncing fast: flights of a few frames each, cut apart where the ball hits the
// floor and believed together where the same gravity shows on both sides of a bounce.
#pragma once

#include "detect/ball_candidate.h"
#include "settings/follow_options.h"
#include "track/follow/tracklets.h"

#include <vector>

namespace bt {

// Cuts `tracklet` after each point where the ball, falling, turns to rise within a frame,
// and appends the pieces (the tracklet itself when there is none) to `pieces`.
void splitAtBounces(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options,
                    std::vector<Tracklet>& pieces);

// Believes the motion of judged tracklets (in order of their first frame) that are two
// flights of one bounce: their plausibility becomes what their look alone is worth, and
// their points are weighed again.
void believeBounces(std::vector<Tracklet>& tracklets, const ClipCandidates& clip, const FollowOptions& options);

} // namespace bt
