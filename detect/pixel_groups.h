// The groups of touching pixels of a small mask, labelled on the calling thread: the
// library's labelling starts its thread pool for any image of more than a few dozen
// rows, which costs more than the few thousand pixels of a ball's region.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// One group of 8-connected pixels: its box, its pixel count and their mean position.
struct PixelGroup {
    cv::Rect box;
    int area = 0;
    cv::Point2d centroid;
};

// Labels the 8-connected groups of non-zero pixels of `mask` (CV_8UC1). `labels` gets,
// at the mask's size, 0 off the groups and each group's number elsewhere; the groups
// are numbered from 1 in row-major order of their first pixel, and returned with the
// background's entry (all zero) first, at index 0. The same numbers, boxes, areas and
// centroids as connectedComponentsWithStats with CCL_SAUF; `labels` is CV_8U for up to
// 254 groups and CV_32S beyond.
std::vector<PixelGroup> labelPixelGroups(const cv::Mat& mask, cv::Mat& labels);

} // namespace bt
