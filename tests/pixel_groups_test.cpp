// The groups of a small mask labelled on the calling thread are the library's: the
// same numbers in the same order, boxes, areas and centroids.
#include "detect/pixel_groups.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>

using namespace bt;

namespace {

// Runs one parameterised test over six masks, from empty to full, drawn shapes, seeded noise and
// isolated dots. For each mask the test takes labels, statistics and centroids from OpenCV's
// connectedComponentsWithStats as the reference, then compares them with what labelPixelGroups
// returns and writes into its label image. Group numbers index both results, so numbering is
// checked before boxes, areas and centroids.
struct MaskCase {
    std::string name;
    cv::Mat mask;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure prints the mask's
// name.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

cv::Mat noise(double density, int seed)
{
    cv::Mat values(61, 47, CV_32F);
    cv::RNG(static_cast<std::uint64_t>(seed)).fill(values, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::Mat mask;
    // A uniform value passes when it exceeds 1 - density: with 0.2, values above 0.8 become 255,
    // about a fifth of the pixels.
    cv::threshold(values, mask, 1.0 - density, 255, cv::THRESH_BINARY);
    // threshold keeps the float type of its input, while the labelling needs an 8-bit mask.
    mask.convertTo(mask, CV_8U);
    return mask;
}

// A ridge as the cores have it: two discs, a streak's line and a ring around a hole,
// with values other than 255.
cv::Mat shapes()
{
    cv::Mat mask(50, 70, CV_8U, cv::Scalar(0));
    cv::circle(mask, {12, 12}, 6, cv::Scalar(1), cv::FILLED);
    cv::circle(mask, {40, 14}, 8, cv::Scalar(200), cv::FILLED);
    cv::line(mask, {5, 40}, {60, 30}, cv::Scalar(255), 1);
    cv::circle(mask, {55, 20}, 6, cv::Scalar(255), 2);
    return mask;
}

// Isolated pixels: more groups than eight bits can label.
cv::Mat dots()
{
    cv::Mat mask(40, 40, CV_8U, cv::Scalar(0));
    // Steps of two leave a gap even diagonally, so 8-connectivity joins nothing: 20 x 20 dots give
    // 400 groups, past 255.
    for (int y = 0; y < mask.rows; y += 2)
        for (int x = 0; x < mask.cols; x += 2)
            mask.at<std::uint8_t>(y, x) = 255;
    return mask;
}

class PixelGroups : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PixelGroups, AreTheLibrarysGroups)
{
    const cv::Mat& mask = GetParam().mask;
    cv::Mat expectedLabels, stats, centroids;
    // The count includes background label 0. The algorithm is named explicitly because label order
    // can depend on it.
    const int count = cv::connectedComponentsWithStats(mask, expectedLabels, stats, centroids, 8, CV_32S, cv::CCL_SAUF);
    cv::Mat labels;
    const std::vector<PixelGroup> groups = labelPixelGroups(mask, labels);
    // Must stop the test on a mismatch, as the loop below indexes groups up to count.
    ASSERT_EQ(static_cast<int>(groups.size()), count);
    cv::Mat labels32;
    // Brings the labels to the reference's type, since the comparison needs matching types.
    labels.convertTo(labels32, CV_32S);
    EXPECT_EQ(cv::countNonZero(labels32 != expectedLabels), 0) << "a pixel got another group's number";
    // Starts past the background, whose entry is only counted; an empty mask has count 1 and skips
    // the loop.
    for (int label = 1; label < count; ++label) {
        const PixelGroup& group = groups[static_cast<std::size_t>(label)];
        EXPECT_EQ(group.box, cv::Rect(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                                      stats.at<int>(label, cv::CC_STAT_WIDTH),
                                      stats.at<int>(label, cv::CC_STAT_HEIGHT)))
            << "group " << label;
        EXPECT_EQ(group.area, stats.at<int>(label, cv::CC_STAT_AREA)) << "group " << label;
        // Compares doubles exactly, with no tolerance for rounding.
        EXPECT_EQ(group.centroid, cv::Point2d(centroids.at<double>(label, 0), centroids.at<double>(label, 1)))
            << "group " << label;
    }
}

// Names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Masks, PixelGroups,
                         ::testing::Values(MaskCase{"Empty", cv::Mat(30, 30, CV_8U, cv::Scalar(0))},
                                           MaskCase{"Full", cv::Mat(30, 20, CV_8U, cv::Scalar(255))},
                                           MaskCase{"Shapes", shapes()}, MaskCase{"SparseNoise", noise(0.2, 1)},
                                           MaskCase{"DenseNoise", noise(0.55, 2)},
                                           MaskCase{"MoreGroupsThanEightBits", dots()}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

} // namespace
