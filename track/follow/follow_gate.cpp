/*
 * Sums three linear terms into one direction-free radius.
 */
#include "track/follow/follow_gate.h"

#include <cmath>

namespace bt {

float gateRadius(float predictionSpread, float ballDiameter, cv::Point2f velocity)
{
    // Velocity (6, 8) gives speed 10, which adds 5 px.
    const float speed = std::hypot(velocity.x, velocity.y);
    return 3.0f * predictionSpread + 0.5f * ballDiameter + 0.5f * speed;
}

} // namespace bt
