#include "track/follow/follow_gate.h"

#include <cmath>

namespace bt {

float gateRadius(float predictionSpread, float ballDiameter, cv::Point2f velocity)
{
    const float speed = std::hypot(velocity.x, velocity.y);
    return 3.0f * predictionSpread + 0.5f * ballDiameter + 0.5f * speed;
}

bool insideGate(cv::Point centre, cv::Point2f predicted, float radius)
{
    return std::hypot(centre.x - predicted.x, centre.y - predicted.y) <= radius;
}

} // namespace bt
