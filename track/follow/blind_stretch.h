// The plain data between the path decision and the appearance extension: where the
// decided path has no points, the path's points around that stretch, and what the
// appearance pass saw there.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace bt {

// A confident point of the decided path, from which the ball is followed by its looks.
struct PathAnchor {
    int frame = 0;         // frame index, from 0 in read order
    cv::Point2f centre;    // px
    float radius = 0.0f;   // the ball's radius there, px
    cv::Point2f velocity;  // px a frame, forward in time; zero when the path knows no motion there
};

// Frames the decided path leaves without points, with the path's anchors on either side.
struct BlindStretch {
    int first = 0;                    // first frame without a path point
    int last = 0;                     // last one, inclusive
    std::optional<PathAnchor> before; // the path's point just before `first`; none at the clip's start
    std::optional<PathAnchor> after;  // the path's point just after `last`; none at the clip's end
};

// The ball seen by its appearance on one frame of a stretch.
struct AppearancePoint {
    int frame = 0;
    cv::Point2f centre;      // px
    float radius = 0.0f;     // px
    float confidence = 0.0f; // from 0.5, every check just passed, to 1, the anchor's ball itself
    cv::Vec3b colour;        // mean blue, green, red inside the ball
    float motion = 0.0f;     // mean change inside the ball since the frame before, grey levels
    // The centre and diameter measured from a still ball's edge to a fraction of a pixel
    // (measureBall); a zero diameter where the edge was not a still ball's.
    cv::Point2f measuredCentre;
    float measuredDiameter = 0.0f;
};

} // namespace bt
