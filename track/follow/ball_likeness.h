// Whether a blob looks like the ball, allowing for motion blur: a moving ball is a
// round blob stretched along its velocity, never across it.
#pragma once

#include "track/tracking.h"

#include <opencv2/core.hpp>

namespace bt {

// A blob's shape, measured once.
struct BlobShape {
    cv::Rect box;         // bounding box on the cleaned mask
    cv::Point centre;     // the box's centre, as the classic rules take it
    double area = 0.0;    // contour area
    float length = 0.0f;  // the enclosing rotated rectangle's long side
    float width = 0.0f;   // its short side
    cv::Point2f axis;     // unit vector along the long side
    double solidity = 0.0; // area over the convex hull's area
};

// What is known of the ball's motion when a blob is judged.
struct BallExpectation {
    cv::Point2f velocity; // pixels a frame; zero when unknown
};

// Measures one contour.
BlobShape measureBlob(const Contour& contour);

// The blob's width and its length once the blur of `velocity` is taken off, as a
// ratio no larger than 1: 1 for a round ball whatever its speed.
double roundnessAcrossMotion(const BlobShape& blob, cv::Point2f velocity);

// Whether `blob` can be the ball: its area within the `min contour` and `max contour`
// bounds, solid, round to within `roundness` once the blur along its velocity is taken
// off (any stretch short of a line while the velocity is unknown).
bool isBallLike(const BlobShape& blob, const BallExpectation& expected, const TrackerSettings& settings);

} // namespace bt
