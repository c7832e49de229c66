#include "detect/pixel_groups.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace bt {

namespace {

// What a group's pixel holds before it is given its label; the labels stay below it.
constexpr std::uint8_t kUnlabelled = 255;

// The library's labelling, for a mask with more groups than an 8-bit label holds.
std::vector<PixelGroup> labelledByTheLibrary(const cv::Mat& mask, cv::Mat& labels)
{
    cv::Mat stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S, cv::CCL_SAUF);
    std::vector<PixelGroup> groups(static_cast<std::size_t>(count));
    for (int label = 1; label < count; ++label) {
        PixelGroup& group = groups[static_cast<std::size_t>(label)];
        group.box = cv::Rect(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                             stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
        group.area = stats.at<int>(label, cv::CC_STAT_AREA);
        group.centroid = cv::Point2d(centroids.at<double>(label, 0), centroids.at<double>(label, 1));
    }
    return groups;
}

} // namespace

std::vector<PixelGroup> labelPixelGroups(const cv::Mat& mask, cv::Mat& labels)
{
    CV_Assert(mask.type() == CV_8UC1);
    cv::compare(mask, 0, labels, cv::CMP_NE); // every group's pixel kUnlabelled
    std::vector<PixelGroup> groups(1);
    for (int y = 0; y < labels.rows; ++y) {
        const std::uint8_t* row = labels.ptr<std::uint8_t>(y);
        for (int x = 0; x < labels.cols; ++x) {
            if (row[x] != kUnlabelled)
                continue;
            if (groups.size() >= kUnlabelled)
                return labelledByTheLibrary(mask, labels);
            const int label = static_cast<int>(groups.size());
            PixelGroup group;
            group.area = cv::floodFill(labels, cv::Point(x, y), cv::Scalar::all(label), &group.box, cv::Scalar(),
                                       cv::Scalar(), 8 | cv::FLOODFILL_FIXED_RANGE);
            // Sums of whole pixel positions are exact, so the mean is the library's.
            double sumX = 0.0, sumY = 0.0;
            for (int gy = group.box.y; gy < group.box.br().y; ++gy) {
                const std::uint8_t* in = labels.ptr<std::uint8_t>(gy);
                for (int gx = group.box.x; gx < group.box.br().x; ++gx)
                    if (in[gx] == label) {
                        sumX += gx;
                        sumY += gy;
                    }
            }
            group.centroid = cv::Point2d(sumX / group.area, sumY / group.area);
            groups.push_back(group);
        }
    }
    return groups;
}

} // namespace bt
