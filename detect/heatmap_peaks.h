// The network's heat map read as balls: local maxima above a threshold.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace bt {

// One peak in the map's own cells: centre (sub-cell), height and the radius channel's value there.
struct HeatPeak {
    float x = 0.0f;
    float y = 0.0f;
    float heat = 0.0f;
    float logRadius = 0.0f;
};

// Peaks of `heat` (CV_32F) at or above `threshold` that are the largest of their 3 x 3
// neighbours, highest first, at most `limit`; each centre is the heat-weighted mean of
// its neighbourhood. `logRadius` (same size) is read at each peak's cell.
std::vector<HeatPeak> heatmapPeaks(const cv::Mat& heat, const cv::Mat& logRadius, float threshold, int limit);

} // namespace bt
