// The round core of a blob: where the ball is when its blob has merged with its
// shadow, a hand, the other ball or its own trail, and the middle of a blurred streak.
#pragma once

#include "detect/pixel_groups.h"
#include "track/tracking.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

struct BallCore {
    cv::Point2f centre; // middle of the deepest points of the silhouette
    float radius = 0.0f; // the largest circle that fits inside it
};

class BallCoreFinder {
public:
    // Every group of the contour's deepest points (those at least nearly as far from the
    // edge as the deepest), the widest first.
    std::vector<BallCore> findAll(const Contour& contour);
    // The same of the filled outline's pixels that `mask` (frame-sized, the mask the
    // outline was found on) marks: the blob without the background it encloses.
    std::vector<BallCore> findAllMarked(const Contour& contour, const cv::Mat& mask);

    // The same groups in the order their first points come row by row: what
    // nearestCore() chooses from.
    std::vector<BallCore> inOrder(const Contour& contour);

private:
    // Fills the silhouette (only what `mask` marks of it, unless empty), its depth and
    // the labelled groups of its deepest points; returns the number of labels (the
    // background's included) and the offset of the working images in the frame, or 0
    // when the silhouette has no depth.
    int label(const Contour& contour, const cv::Mat& mask, cv::Point& offset);
    // The groups label() finds, in their labelling order.
    std::vector<BallCore> labelled(const Contour& contour, const cv::Mat& mask);
    // The centre and radius of group `label` found by label().
    BallCore core(int label, cv::Point offset) const;

    // Working images, reused by every call.
    cv::Mat silhouette_;
    cv::Mat depth_;
    cv::Mat ridge_;
    cv::Mat labels_;
    std::vector<PixelGroup> groups_;
};

// `cores` in findAll()'s order, the widest first.
std::vector<BallCore> widestFirst(std::vector<BallCore> cores);

// Of `cores` in inOrder()'s order, the one whose centre is nearest `near`, the first
// of equals; none of none.
std::optional<BallCore> nearestCore(const std::vector<BallCore>& cores, cv::Point2f near);

} // namespace bt
