// The path's point put onto the ball before its looks are learned: the background model's
// mask, which the point was measured on, is widened by its blur and marks only the moving
// part of a ball rolling over its own colour, so its centre and size are the mask's.
#pragma once

#include "track/follow/blind_stretch.h"
#include "track/follow/frame_view.h"

#include <optional>

namespace bt {

// `anchor` put onto the ball on `view` (its frame): the circle of a still ball's edge
// measured within its radius of it where there is one (measureBall); else `anchor` as it is.
PathAnchor fitAnchor(const FrameView& view, const PathAnchor& anchor);

// The same circle alone: none where no still ball's edge is found near `anchor`.
std::optional<PathAnchor> stillBallAt(const FrameView& view, const PathAnchor& anchor);

} // namespace bt
