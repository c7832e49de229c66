// How far the measured centres scatter about a smooth path, from the points alone.
#pragma once

#include "motion/motion_fit.h"

#include <vector>

namespace bt {

// No centre is taken to be better than this, px: it keeps the tests that compare a
// residual with the noise meaningful on exact or nearly exact points.
inline constexpr double kNoiseFloorPx = 0.3;

// The standard deviation of one coordinate of a centre, px: the robust spread of the
// third differences over runs of four consecutive frames, which a quadratic path
// leaves at zero and a contact only now and then disturbs; sqrt(20) of a white noise's
// deviation. Never below kNoiseFloorPx; the floor when no four frames follow each other.
double positionNoisePx(const std::vector<MotionSample>& samples);

} // namespace bt
