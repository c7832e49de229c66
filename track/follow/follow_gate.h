// How far from the prediction a blob may lie and still be taken for the ball.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

// The gate's radius in pixels: three standard deviations of the prediction (which grow
// while the ball is missing), half the ball, and half a frame's travel for the jolt of a
// bounce or a hand.
float gateRadius(float predictionSpread, float ballDiameter, cv::Point2f velocity);

} // namespace bt
