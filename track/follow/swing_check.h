// A ball the background model barely sees moving is believed when it swings: a slow
// pendulum's bob goes out and comes back. Something drifting slowly and smoothly one way
// (a face, an arm, a patch of light) moves no differently within a few frames.
#pragma once

#include "track/follow/ball_path.h"

namespace bt {

// `path` without its segments whose points seen by the first pass are mostly `swingOnly`
// and that do not go out and come back along x or y by half their ball's diameter
// (their farthest reach that way lies that much beyond both ends); the segments left are
// numbered again from 0, and only the contacts inside them kept.
BallPath withoutDrift(const BallPath& path);

} // namespace bt
