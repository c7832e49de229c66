/*
 * Fits a straight line through the trajectory's points and reports its slope, its intercept, how
 * well it explains y, and the average speed in pixels per frame.
 */
#include "motion/line_fit.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace bt {

TrackReport analyseTrack(const std::vector<cv::Point>& trajectory, const std::vector<int>& trackFrameIndices)
{
    TrackReport report;
    if (trajectory.empty()) {
        // No point to fit or to measure a speed between.
        report.slope = -1.0;
        report.intercept = -1.0;
        report.rSquared = 0.0;
        report.trackSpeed = 0.0;
        return report;
    }

    cv::Vec4f line;
    // DIST_L2 minimises perpendicular distances and yields a unit direction and a point on the
    // line. Direction (0.8, 0.6) through (10, 20) gives slope 0.75 and intercept 12.5.
    cv::fitLine(trajectory, line, cv::DIST_L2, 0, 0.01, 0.01);
    const double vx = line[0], vy = line[1], x0 = line[2], y0 = line[3];
    report.slope = vy / vx;
    report.intercept = y0 - report.slope * x0;

    double sumY = 0.0;
    for (const cv::Point& point : trajectory)
        sumY += static_cast<double>(point.y);
    const double meanY = sumY / static_cast<double>(trajectory.size());
    double totalSquares = 0.0;
    double residualSquares = 0.0;
    for (const cv::Point& point : trajectory) {
        const double y = static_cast<double>(point.y);
        const double fitted = static_cast<double>(point.x) * report.slope + report.intercept;
        totalSquares += (y - meanY) * (y - meanY);
        residualSquares += (y - fitted) * (y - fitted);
    }
    // Points sharing one y have no variation to explain, so they count as a perfect fit instead of
    // dividing by zero.
    report.rSquared = totalSquares > 0.0 ? 1.0 - residualSquares / totalSquares : 1.0;

    const int frameSpan = trackFrameIndices.back() - trackFrameIndices.front();
    const int dx = trajectory.back().x - trajectory.front().x;
    const int dy = trajectory.back().y - trajectory.front().y;
    // Straight distance between the end points, not path length: (0, 0) to (30, 40) over 10 frames
    // is 5.
    const double distance = std::sqrt(static_cast<double>(dx) * static_cast<double>(dx) +
                                      static_cast<double>(dy) * static_cast<double>(dy));
    report.trackSpeed = distance / static_cast<double>(frameSpan);
    return report;
}

} // namespace bt
