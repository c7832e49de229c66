/*
 * Finds the thickest parts of a blob by filling its outline, measuring how far each pixel lies
 * from the background and grouping the pixels near the greatest distance. Every search goes
 * through labelled(), where label() fills the working images and core() then reads them, so a core
 * is valid only for the latest label() call. Because those images are members, one finder cannot
 * serve two threads at once.
 */
#include "track/follow/ball_core.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace bt {

namespace {

// Points this close to the deepest depth belong to a core; a streak's core is the
// line along its middle, a round ball's a small disc.
constexpr double kRidgeFraction = 0.85;

} // namespace

int BallCoreFinder::label(const Contour& contour, const cv::Mat& mask, cv::Point& offset)
{
    // One pixel of background around the silhouette, so that its edge is an edge.
    const cv::Rect box = cv::boundingRect(contour);
    offset = cv::Point(box.x - 1, box.y - 1);
    silhouette_.create(box.height + 2, box.width + 2, CV_8UC1);
    silhouette_.setTo(cv::Scalar::all(0));
    const Contours one{contour};
    cv::drawContours(silhouette_, one, 0, cv::Scalar::all(255), cv::FILLED, cv::LINE_8, cv::noArray(), 0,
                     -offset);
    // A box reaching past the mask, or an empty mask, leaves the whole filled outline in use.
    // Otherwise the view writes straight into silhouette_ and leaves its border at zero.
    if (!mask.empty() && (box & cv::Rect(0, 0, mask.cols, mask.rows)) == box) {
        cv::Mat inside = silhouette_(cv::Rect(1, 1, box.width, box.height));
        cv::bitwise_and(inside, mask(box), inside);
    }
    cv::distanceTransform(silhouette_, depth_, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    double deepest = 0.0;
    cv::minMaxLoc(depth_, nullptr, &deepest, nullptr, nullptr, cv::noArray());
    if (deepest <= 0.0)
        return 0;
    // The comparison is strict: with a deepest point of 10 px, pixels deeper than 8.5 stay, so a
    // lobe 9 deep gives its own core and one 8 deep gives none.
    cv::threshold(depth_, ridge_, kRidgeFraction * deepest, 255.0, cv::THRESH_BINARY);
    ridge_.convertTo(ridge_, CV_8U);
    // In row-major order, whatever the machine's core count.
    groups_ = labelPixelGroups(ridge_, labels_);
    return static_cast<int>(groups_.size());
}

BallCore BallCoreFinder::core(int label, cv::Point offset) const
{
    const PixelGroup& group = groups_[static_cast<std::size_t>(label)];
    const cv::Point2f centre(static_cast<float>(group.centroid.x) + offset.x,
                             static_cast<float>(group.centroid.y) + offset.y);
    const cv::Rect& part = group.box;
    double partDeepest = 0.0;
    // The label mask is needed because the boxes of two groups can overlap, and a deeper neighbour
    // would otherwise lend this core its radius.
    cv::minMaxLoc(depth_(part), nullptr, &partDeepest, nullptr, nullptr, labels_(part) == label);
    return BallCore{centre, static_cast<float>(partDeepest)};
}

std::vector<BallCore> BallCoreFinder::findAll(const Contour& contour)
{
    return widestFirst(inOrder(contour));
}

std::vector<BallCore> BallCoreFinder::findAllMarked(const Contour& contour, const cv::Mat& mask)
{
    return widestFirst(labelled(contour, mask));
}

std::vector<BallCore> BallCoreFinder::inOrder(const Contour& contour)
{
    return labelled(contour, cv::Mat());
}

std::vector<BallCore> BallCoreFinder::labelled(const Contour& contour, const cv::Mat& mask)
{
    cv::Point offset;
    const int count = label(contour, mask, offset);
    std::vector<BallCore> cores;
    // Label 0 is the background, so a count of 0 gives no cores.
    for (int group = 1; group < count; ++group)
        cores.push_back(core(group, offset));
    return cores;
}

std::vector<BallCore> widestFirst(std::vector<BallCore> cores)
{
    // std::sort does not keep the order of equal radii.
    std::sort(cores.begin(), cores.end(), [](const BallCore& a, const BallCore& b) { return a.radius > b.radius; });
    return cores;
}

std::optional<BallCore> nearestCore(const std::vector<BallCore>& cores, cv::Point2f near)
{
    std::optional<BallCore> nearest;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const BallCore& core : cores) {
        const float d = std::hypot(core.centre.x - near.x, core.centre.y - near.y);
        // Skipping equal distances lets the order of the list settle ties.
        if (d >= nearestDistance)
            continue;
        nearest = core;
        nearestDistance = d;
    }
    return nearest;
}

} // namespace bt
