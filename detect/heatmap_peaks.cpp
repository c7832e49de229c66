/*
 * Finds local maxima by comparing the heat map with a dilated copy of itself, refines each to a
 * sub-cell centre, then sorts by height and cuts the list to the limit. Both maps are read as
 * floats at the same cell indices, so they must match in type and size.
 */
#include "detect/heatmap_peaks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace bt {

std::vector<HeatPeak> heatmapPeaks(const cv::Mat& heat, const cv::Mat& logRadius, float threshold, int limit)
{
    cv::Mat largest;
    // Each cell becomes the largest of its 3 x 3 block, itself included; the border of -1 keeps
    // cells outside the map from beating non-negative heat.
    cv::dilate(heat, largest, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(-1));
    std::vector<HeatPeak> peaks;
    for (int y = 0; y < heat.rows; ++y) {
        const float* row = heat.ptr<float>(y);
        const float* top = largest.ptr<float>(y);
        for (int x = 0; x < heat.cols; ++x) {
            if (row[x] < threshold || row[x] < top[x])
                continue;
            // Plateaus give one peak: a neighbour before this cell with the same height won.
            bool first = true;
            // Looks only at the row above and the cell to the left, which the scan has already
            // passed: of two equal cells at x 4 and 5, the second gives way.
            for (int dy = -1; dy <= 0 && first; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dy == 0 && dx >= 0)
                        break;
                    const int yy = y + dy, xx = x + dx;
                    if (yy >= 0 && xx >= 0 && xx < heat.cols && heat.at<float>(yy, xx) == row[x]) {
                        first = false;
                        break;
                    }
                }
            if (!first)
                continue;
            // With 0.6 at x 10, 0.3 at x 11 and zeros elsewhere, the centre is 9.3 / 0.9, about
            // 10.33. Non-negative heat and a threshold above zero keep the divisor positive.
            float sum = 0.0f, sx = 0.0f, sy = 0.0f;
            for (int yy = std::max(0, y - 1); yy <= std::min(heat.rows - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(heat.cols - 1, x + 1); ++xx) {
                    const float h = heat.at<float>(yy, xx);
                    sum += h;
                    sx += h * static_cast<float>(xx);
                    sy += h * static_cast<float>(yy);
                }
            peaks.push_back({sx / sum, sy / sum, row[x], logRadius.at<float>(y, x)});
        }
    }
    // Sorting comes before the cut so that the weakest peaks are the ones dropped.
    std::sort(peaks.begin(), peaks.end(), [](const HeatPeak& a, const HeatPeak& b) { return a.heat > b.heat; });
    if (static_cast<int>(peaks.size()) > limit)
        peaks.resize(static_cast<std::size_t>(std::max(0, limit)));
    return peaks;
}

} // namespace bt
