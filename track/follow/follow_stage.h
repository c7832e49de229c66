// Follow mode's per-frame stage: the ball tracked in any direction by a motion model and
// a gate, frame by frame. Its picks are candidates for the whole-clip decision, and its
// prediction and gate are what the debug snapshots show.
#pragma once

#include "track/ball_tracker.h"
#include "track/follow/frame_cores.h"

#include <memory>

namespace bt {

// Follows the ball with `settings` bounding what a ball may look like; never stops
// the frame loop. The blobs' cores come from `cores`, which must outlive the stage and
// be started on each frame's contours before the stage is given the frame.
std::unique_ptr<BallTracker> makeFollowStage(const TrackerSettings& settings, FrameCores& cores);

} // namespace bt
