// Where the path decision hands over to a pass that reads the frames again: the ball's
// appearance followed through frames where the background model could not see it (held
// or lying still, slow at the end of a swing, come to rest). The pass returns plain
// candidates; the path is then decided again with them, so the same physical checks
// judge what it found.
#pragma once

#include "detect/ball_candidate.h"
#include "track/follow/ball_path.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bt {

// One stretch to search: from a confident point of the path, frame by frame in
// `direction` (-1 back, +1 on), up to but not including `untilFrame` (the next point
// of the path that way, -1 or the clip's frame count at its ends).
struct ExtensionStart {
    PathPoint from;
    int direction = 1;
    int untilFrame = 0;
    // The ball's velocity at `from`, px a frame forward in time, from the points next to
    // it in its segment; zero when the segment has no other point.
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};

// What the pass saw of the ball on one frame; `ball.source` is Appearance.
struct FrameObservation {
    int frame = 0;
    BallCandidate ball;
};

// The stretches worth searching: before the first point and after the last one of each
// segment, from that segment's end points; and, with `gaps`, across each gap inside a
// segment from the points either side of it, where the ball there moves less than its
// diameter a frame. A start is a point that is confident (at least `minConfidence`), or
// whose segment's median point is, and about the size of the segment's ball (its
// diameter within `sizeShare` of the segment's median: a blob much larger is the ball
// merged with something, and the ball's looks are not learnt from it), and not cut by
// the edge of a `frameSize` frame (the looks would be those of the part that shows; see
// cutByEdge). In frame order.
std::vector<ExtensionStart> extensionStarts(const BallPath& path, float minConfidence, float sizeShare,
                                           bool gaps = true, cv::Size frameSize = cv::Size());

class PathExtension {
public:
    virtual ~PathExtension() = default;
    // The video the pass will read, told as the run starts: an extension may begin
    // opening it beside the first pass. extend() works without it.
    virtual void prepare(const std::string& /*videoPath*/) {}
    // Reads the frames of `videoPath` it needs (a pass of its own) and returns what it
    // found from each start, in any order, at most one observation per frame and start.
    // `seen` is every frame's candidates so far, what the first pass saw among them.
    // Throws std::runtime_error on a video that cannot be read again.
    virtual std::vector<FrameObservation> extend(const std::string& videoPath, const std::vector<ExtensionStart>& starts,
                                                 const ClipCandidates& seen) = 0;
};

} // namespace bt
