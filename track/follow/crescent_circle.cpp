#include "track/follow/crescent_circle.h"

#include "motion/algebraic_circle.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bt {

namespace {

// Points of the outline this close to the hull lie on the convex side, px.
constexpr double kOnHullPixels = 1.0;
// Points this close to the chord between the tips are the chord's, not the arc's, px.
constexpr double kOnChordPixels = 1.5;
// Fewest arc points a circle is fitted to.
constexpr std::size_t kLeastArcPoints = 8;
// Least turn the arc spans about the circle's centre, radians: a third of a turn.
constexpr double kLeastArcTurn = 2.0 * CV_PI / 3.0;
// How closely the arc lies on the circle: a pixel, or this share of the radius.
constexpr double kFitPixels = 1.0;
constexpr double kFitRadiusShare = 0.05;
// Rounds of fitting again to the points within this share of the radius of the circle:
// at least a third of the convex side must be on it.
constexpr int kFitRounds = 3;
constexpr double kTrimShare = 0.1;
// How far beyond the circle the outline may reach, px: the mask's own rounding.
constexpr double kInsidePixels = 2.0;
// The share of the outline that may lie beyond that.
constexpr double kMostOutsideShare = 0.1;

double segmentDistance(cv::Point2f p, cv::Point2f a, cv::Point2f b)
{
    const cv::Point2f ab = b - a;
    const double length2 = ab.dot(ab);
    const double t = length2 > 0.0 ? std::clamp((p - a).dot(ab) / length2, 0.0, 1.0) : 0.0;
    const cv::Point2f nearest = a + static_cast<float>(t) * ab;
    return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// The least-squares circle through `points`; none when they lie on a line.
std::optional<CrescentCircle> fitCircle(const std::vector<cv::Point2f>& points)
{
    const std::vector<cv::Point2d> exact(points.begin(), points.end());
    cv::Point2d centre;
    double radius = 0.0;
    if (!algebraicCircle(exact, centre, radius))
        return std::nullopt;
    return CrescentCircle{cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                          static_cast<float>(radius)};
}

} // namespace

std::optional<CrescentCircle> crescentCircle(const Contour& contour, double maxShare)
{
    if (contour.size() < kLeastArcPoints)
        return std::nullopt;
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    if (hull.size() < 3)
        return std::nullopt;
    // The chord between the tips: the hull's longest edge.
    std::size_t chord = 0;
    double longest = 0.0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const cv::Point d = hull[(i + 1) % hull.size()] - hull[i];
        const double length = std::hypot(d.x, d.y);
        if (length > longest) {
            longest = length;
            chord = i;
        }
    }
    const cv::Point2f tipA(hull[chord]);
    const cv::Point2f tipB(hull[(chord + 1) % hull.size()]);
    std::vector<cv::Point2f> arc;
    for (const cv::Point& p : contour) {
        const cv::Point2f q(p);
        const bool onHull = std::abs(cv::pointPolygonTest(hull, q, true)) <= kOnHullPixels;
        if (onHull && segmentDistance(q, tipA, tipB) > kOnChordPixels)
            arc.push_back(q);
    }
    if (arc.size() < kLeastArcPoints)
        return std::nullopt;
    // The convex side also holds what is not the ball's outline (a shadow's edge, the
    // rough end of a crescent): the circle is fitted again to the points on it.
    std::optional<CrescentCircle> circle = fitCircle(arc);
    std::vector<cv::Point2f> onCircle = arc;
    for (int round = 0; circle && round < kFitRounds; ++round) {
        const double tolerance = kTrimShare * circle->radius;
        onCircle.clear();
        for (const cv::Point2f& p : arc)
            if (std::abs(std::hypot(p.x - circle->centre.x, p.y - circle->centre.y) - circle->radius) <= tolerance)
                onCircle.push_back(p);
        if (onCircle.size() < kLeastArcPoints || 3 * onCircle.size() < arc.size())
            return std::nullopt;
        circle = fitCircle(onCircle);
    }
    if (!circle)
        return std::nullopt;
    // The arc on the circle, over a third of a turn or more.
    double squares = 0.0;
    std::vector<double> angles;
    for (const cv::Point2f& p : onCircle) {
        const cv::Point2f d = p - circle->centre;
        const double off = std::hypot(d.x, d.y) - circle->radius;
        squares += off * off;
        angles.push_back(std::atan2(d.y, d.x));
    }
    const double rms = std::sqrt(squares / static_cast<double>(onCircle.size()));
    if (rms > std::max(kFitPixels, kFitRadiusShare * circle->radius))
        return std::nullopt;
    std::sort(angles.begin(), angles.end());
    double widestGap = 2.0 * CV_PI - (angles.back() - angles.front());
    for (std::size_t i = 1; i < angles.size(); ++i)
        widestGap = std::max(widestGap, angles[i] - angles[i - 1]);
    if (2.0 * CV_PI - widestGap < kLeastArcTurn)
        return std::nullopt;
    // The outline inside the circle but for a little (the ball's shadow, a blur's tail),
    // covering only part of its disc.
    std::size_t outside = 0;
    for (const cv::Point& p : contour)
        if (std::hypot(p.x - circle->centre.x, p.y - circle->centre.y) > circle->radius + kInsidePixels)
            ++outside;
    if (static_cast<double>(outside) > kMostOutsideShare * static_cast<double>(contour.size()))
        return std::nullopt;
    if (cv::contourArea(contour) > maxShare * CV_PI * circle->radius * circle->radius)
        return std::nullopt;
    return circle;
}

} // namespace bt
