// The whole ball behind a crescent of its mask. Where the background model keeps up with
// every frame, a ball that moves less than its own size a frame shows only the parts it
// uncovered and covered since the frame before: two crescents, each with an outer edge
// that is an arc of the ball's outline. The circle through that arc is the ball.
#pragma once

#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <optional>

namespace bt {

struct CrescentCircle {
    cv::Point2f centre; // px
    float radius = 0.0f;
};

// The circle the convex side of `contour` lies on, when the contour is a crescent of a
// disc: of its convex side (its hull but the chord between the tips), at least a third
// lies on one circle, to a tenth of the radius, over a third of a turn or more and to a
// pixel or a twentieth of the radius on average; the outline lies inside that circle but
// for a tenth of it; and it covers at most `maxShare` of the disc. None for a contour
// that is a disc itself or no part of one.
std::optional<CrescentCircle> crescentCircle(const Contour& contour, double maxShare);

} // namespace bt
