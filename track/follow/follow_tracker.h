// Follow mode: the ball tracked in any direction through the whole video, by a motion
// model and a gate rather than by size, bridging missed frames and starting a new
// segment when the ball is lost and found again.
#pragma once

#include "track/ball_tracker.h"

#include <memory>

namespace bt {

// Follows the ball with `settings` bounding what a ball may look like; never stops
// the frame loop.
std::unique_ptr<BallTracker> makeFollowTracker(const TrackerSettings& settings);

} // namespace bt
