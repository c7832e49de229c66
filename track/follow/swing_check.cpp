/*
 * Filters a path one segment at a time, copying the survivors into a new path. Each run of points
 * sharing a segment number is cut out and judged on its own, against the median diameter of that
 * segment. A run is dropped only when both its detection flags and its shape speak against it.
 */
#include "track/follow/swing_check.h"

#include <algorithm>

namespace bt {

namespace {

// How far a slow smooth segment must swing back, in diameters of its ball: beyond the
// centre's jitter from frame to frame.
constexpr float kSwingBackDiameters = 0.5f;

// Whether the points of a segment whose ball is `diameter` across go out and come back.
bool swingsBack(const std::vector<PathPoint>& points, float diameter)
{
    const float back = kSwingBackDiameters * diameter;
    for (const auto coordinate : {&PathPoint::x, &PathPoint::y}) {
        const float a = points.front().*coordinate;
        const float b = points.back().*coordinate;
        float low = std::min(a, b);
        float high = std::max(a, b);
        for (const PathPoint& point : points) {
            low = std::min(low, point.*coordinate);
            high = std::max(high, point.*coordinate);
        }
        // Measured beyond both ends, so one-way travel scores nothing: with diameter 20, x going
        // 100, 130, 110 reaches 20 past the farther end and passes the 10 needed, while 100 to 130
        // reaches 0.
        if (high - std::max(a, b) >= back || std::min(a, b) - low >= back)
            return true;
    }
    return false;
}

bool drifts(const std::vector<PathPoint>& points, float diameter)
{
    int seen = 0;
    int swinging = 0;
    for (const PathPoint& point : points) {
        if (point.source == CandidateSource::Appearance)
            continue;
        ++seen;
        swinging += point.swingOnly ? 1 : 0;
    }
    // A strict majority: 3 of 6 keeps the segment, 4 of 6 does not. With only Appearance points, 0
    // > 0 is false and it stays.
    return 2 * swinging > seen && !swingsBack(points, diameter);
}

} // namespace

BallPath withoutDrift(const BallPath& path)
{
    BallPath kept;
    kept.frameCount = path.frameCount;
    const std::map<int, float> balls = segmentMedians(path, &PathPoint::diameter);
    int number = 0;
    for (std::size_t first = 0; first < path.points.size();) {
        std::size_t end = first;
        while (end < path.points.size() && path.points[end].segment == path.points[first].segment)
            ++end;
        const std::vector<PathPoint> segment(path.points.begin() + static_cast<std::ptrdiff_t>(first),
                                             path.points.begin() + static_cast<std::ptrdiff_t>(end));
        // Moved on before the check, as the `continue` below would otherwise loop on the same
        // segment forever.
        first = end;
        if (drifts(segment, balls.at(segment.front().segment)))
            continue;
        for (PathPoint point : segment) {
            point.segment = number;
            kept.points.push_back(point);
        }
        for (const PathContact& contact : path.contacts)
            if (contact.frame >= segment.front().frame && contact.frame <= segment.back().frame)
                kept.contacts.push_back(contact);
        ++number;
    }
    return kept;
}

} // namespace bt
