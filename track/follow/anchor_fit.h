// The path's point put onto the ball before its looks are learned: the background model's
// mask, which the point was measured on, is widened by its blur and marks only the moving
// part of a ball rolling over its own colour, so its centre and size are the mask's.
#pragma once

#include "track/follow/blind_stretch.h"
#include "track/follow/frame_view.h"

#include <optional>

namespace bt {

// `anchor` put onto the ball on `view` (its frame): the circle of a still ball's edge
// measured near it where there is one (measureBall), else the centre of the ball's own
// colours near it, with the radius of their area where the anchor's is more than 1.3
// times off. None when that moves it by more than its radius: the point was not on a ball.
std::optional<PathAnchor> fitAnchor(const FrameView& view, const PathAnchor& anchor);

} // namespace bt
