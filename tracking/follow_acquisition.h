// Finding the ball before it is followed: a few frames of ball-like blobs that move
// consistently, so that one stray blob does not start a track.
#pragma once

#include "ball_likeness.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

// A ball found: where it is on this frame, how it moves and how wide it is.
struct BallLock {
    BlobShape blob;
    cv::Point2f velocity; // pixels a frame, from the last two blobs
    float diameter = 0.0f; // mean width of the chain's blobs
};

class FollowAcquisition {
public:
    // Takes this frame's ball-like blobs; returns a lock on the first chain of
    // consecutive frames long enough and consistent in motion and size.
    std::optional<BallLock> add(const std::vector<BlobShape>& blobs);

    // Forgets every chain, as after a lock.
    void reset() { chains_.clear(); }

private:
    using Chain = std::vector<BlobShape>;
    std::vector<Chain> chains_;
};
