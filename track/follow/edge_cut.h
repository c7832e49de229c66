// A ball cut by the frame's edge shows less of itself: its blob's core, and so the centre
// found for it, lie inside the part that shows, short of the ball's own centre.
#pragma once

#include "track/follow/ball_path.h"

#include <opencv2/core.hpp>

namespace bt {

// `path` with each point whose ball reaches the edge of a `frameSize` frame and shows
// smaller than its segment's ball (the median diameter of the segment's points within ten
// frames of it, of the whole ones where there are any) moved out, so that
// the segment's ball lies where the far side of what shows is. A point whose ball then
// has its centre outside the frame shows less than half of itself and is left out.
BallPath withCutBallsPlaced(const BallPath& path, cv::Size frameSize);

// Whether point `i` of `path` shows a ball the edge of a `frameSize` frame cuts: its disc
// reaches the edge, and it shows smaller than its segment's ball near it by more than
// the outline's rounding on both sides. An empty size has no edges.
bool cutByEdge(const BallPath& path, std::size_t i, cv::Size frameSize);

} // namespace bt
