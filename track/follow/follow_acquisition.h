// Finding the ball before it is followed: a few frames of ball-like blobs that move
// consistently, so that one stray blob does not start a track.
#pragma once

#include "track/follow/ball_likeness.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

// A ball found: where it is on this frame, how it moves and how wide it is.
struct BallLock {
    BlobShape blob;
    cv::Point2f velocity; // pixels a frame, from the last two blobs
    float diameter = 0.0f; // mean width of the chain's blobs
};

class FollowAcquisition {
public:
    // Takes this frame's blobs; returns a lock on a chain of ball-like blobs on
    // consecutive frames, three long and consistent in motion and size, or two long
    // when it is the only pair moving and clearly a ball. A blob that would extend a
    // chain is judged by the motion that step would give it.
    std::optional<BallLock> add(const std::vector<BlobShape>& blobs, const TrackerSettings& settings);

    // Forgets every chain, as after a lock.
    void reset() { chains_.clear(); }

private:
    using Chain = std::vector<BlobShape>;
    // The only chain of two or more blobs, when it is a clear ball; else null.
    const Chain* loneClearPair() const;

    std::vector<Chain> chains_;
};

} // namespace bt
