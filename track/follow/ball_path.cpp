#include "track/follow/ball_path.h"

#include "track/follow/edge_cut.h"
#include "track/follow/path_extension.h"
#include "track/follow/upper_median.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace bt {

int longestSegmentNumber(const BallPath& path)
{
    std::map<int, std::size_t> sizes;
    for (const PathPoint& point : path.points)
        ++sizes[point.segment];
    int longest = 0;
    std::size_t most = 0;
    // Strictly more: of equal segments the first one stays.
    for (const auto& [segment, size] : sizes)
        if (size > most) {
            most = size;
            longest = segment;
        }
    return longest;
}

std::map<int, float> segmentMedians(const BallPath& path, float PathPoint::*measure)
{
    std::map<int, std::vector<float>> values;
    for (const PathPoint& point : path.points)
        values[point.segment].push_back(point.*measure);
    std::map<int, float> medians;
    for (const auto& [segment, measured] : values)
        medians[segment] = upperMedian(measured);
    return medians;
}

std::vector<PathPoint> longestSegment(const BallPath& path)
{
    const int number = longestSegmentNumber(path);
    std::vector<PathPoint> points;
    for (const PathPoint& point : path.points)
        if (point.segment == number)
            points.push_back(point);
    return points;
}

namespace {

// Frames over which an end point's velocity is measured: enough to average the centre's
// wobble, few enough for a ball that is speeding up or slowing down.
constexpr int kVelocityFrames = 3;

// A start from `points[i]`, its velocity from the farthest point of its segment within
// kVelocityFrames on the side away from `direction`.
ExtensionStart startFrom(const std::vector<PathPoint>& points, std::size_t i, int direction, int until)
{
    ExtensionStart start{points[i], direction, until, 0.0f, 0.0f};
    const long inward = direction > 0 ? -1 : 1;
    const PathPoint* other = nullptr;
    for (long j = static_cast<long>(i) + inward; j >= 0 && j < static_cast<long>(points.size()); j += inward) {
        const PathPoint& point = points[static_cast<std::size_t>(j)];
        if (point.segment != points[i].segment || std::abs(point.frame - points[i].frame) > kVelocityFrames)
            break;
        other = &point;
    }
    if (other) {
        const float frames = static_cast<float>(points[i].frame - other->frame);
        start.velocityX = (points[i].x - other->x) / frames;
        start.velocityY = (points[i].y - other->y) / frames;
    }
    return start;
}

} // namespace

std::vector<ExtensionStart> extensionStarts(const BallPath& path, float minConfidence, float sizeShare, bool gaps,
                                           cv::Size frameSize)
{
    std::vector<ExtensionStart> starts;
    const std::vector<PathPoint>& points = path.points;
    const std::map<int, float> medians = segmentMedians(path, &PathPoint::diameter);
    // An end point is often doubtful for its own look alone (merged with the hand that
    // throws the ball, cut by the frame's edge): the segment's typical point says how
    // sure the decision is of the ball there.
    const std::map<int, float> typical = segmentMedians(path, &PathPoint::confidence);
    const auto usable = [&](std::size_t i) {
        const PathPoint& point = points[i];
        const float median = medians.at(point.segment);
        return std::max(point.confidence, typical.at(point.segment)) >= minConfidence &&
               std::abs(point.diameter - median) <= sizeShare * median && !cutByEdge(path, i, frameSize);
    };
    // A segment's gaps are searched too, where the ball there moves less than its size a
    // frame: it bridges frames the background model did not see the ball on (a swing's
    // slow turn, a ball held or rolling behind something), and the ball's looks follow it
    // from one frame to the next. A faster ball is a streak whose looks change with its
    // blur, and the model sees it move.
    const auto gapBefore = [&](std::size_t i) {
        return gaps && points[i - 1].segment == points[i].segment && points[i - 1].frame + 1 < points[i].frame;
    };
    const auto slow = [&](const ExtensionStart& start) {
        return std::hypot(start.velocityX, start.velocityY) <= start.from.diameter;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool opens = i == 0 || points[i - 1].segment != points[i].segment;
        const bool closes = i + 1 == points.size() || points[i + 1].segment != points[i].segment;
        if ((opens || gapBefore(i)) && usable(i)) {
            const int until = i == 0 ? -1 : points[i - 1].frame;
            const ExtensionStart start = startFrom(points, i, -1, until);
            if (points[i].frame - 1 > until && (opens || slow(start)))
                starts.push_back(start);
        }
        if ((closes || gapBefore(i + 1)) && usable(i)) {
            const int until = i + 1 == points.size() ? path.frameCount : points[i + 1].frame;
            const ExtensionStart start = startFrom(points, i, 1, until);
            if (points[i].frame + 1 < until && (closes || slow(start)))
                starts.push_back(start);
        }
    }
    return starts;
}

} // namespace bt
