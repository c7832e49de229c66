// A ball bouncing fast: flights of a few frames each, cut apart where the ball hits the
// floor and believed together where the same gravity shows on both sides of a bounce.
#pragma once

#include "detect/ball_candidate.h"
#include "settings/follow_options.h"
#include "track/follow/tracklets.h"

#include <vector>

namespace bt {

// The acceleration of `tracklet`'s fall, px a frame squared, with its diameter and speed
// measured; 0 when it is no fall. A fall is four points or more on one parabola, within
// the jitter a ball shows, whose acceleration is told from none and points within a few
// degrees of straight down.
float fallAcceleration(const Tracklet& tracklet, const FollowOptions& options);

// The flights of `tracklet`: its pieces cut after each point where the ball, falling,
// turns to rise within a frame, between two pieces that each fall; none when there is no
// such point.
std::vector<Tracklet> flightsOf(const Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options);

// Believes the motion of judged tracklets (in order of their first frame) that are two
// flights of one bounce: their plausibility becomes what their look alone is worth, and
// their points are weighed again. One of the two may be too short or rough to show its
// own fall, where it agrees with the other's gravity and lies on a parabola of it.
void believeBounces(std::vector<Tracklet>& tracklets, const ClipCandidates& clip, const FollowOptions& options);

} // namespace bt
