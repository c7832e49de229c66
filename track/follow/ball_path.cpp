#include "track/follow/ball_path.h"

#include "track/follow/path_extension.h"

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

std::vector<PathPoint> longestSegment(const BallPath& path)
{
    const int number = longestSegmentNumber(path);
    std::vector<PathPoint> points;
    for (const PathPoint& point : path.points)
        if (point.segment == number)
            points.push_back(point);
    return points;
}

std::vector<ExtensionStart> extensionStarts(const BallPath& path, float minConfidence)
{
    std::vector<ExtensionStart> starts;
    const std::vector<PathPoint>& points = path.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool opens = i == 0 || points[i - 1].segment != points[i].segment;
        const bool closes = i + 1 == points.size() || points[i + 1].segment != points[i].segment;
        if (opens && points[i].confidence >= minConfidence) {
            const int until = i == 0 ? -1 : points[i - 1].frame;
            if (points[i].frame - 1 > until)
                starts.push_back(ExtensionStart{points[i], -1, until});
        }
        if (closes && points[i].confidence >= minConfidence) {
            const int until = i + 1 == points.size() ? path.frameCount : points[i + 1].frame;
            if (points[i].frame + 1 < until)
                starts.push_back(ExtensionStart{points[i], 1, until});
        }
    }
    return starts;
}

} // namespace bt
