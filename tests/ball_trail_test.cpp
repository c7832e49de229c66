// The trail composite built as frames arrive, and the red line on it.
#include "outputs/ball_trail.h"

#include "tests/support/in_temp_dir.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace bt;

namespace {

// One pass on one value: t + (f AND saturate(m * f)), saturated.
int passValue(int t, int m, int f)
{
    // A nonzero mask does not simply let the frame through. With f = 3, m = 1 gives 3 & 3 = 3, but
    // m = 2 gives 3 & 6 = 2. Once the product reaches 255 the AND returns f itself, so m = 3, f =
    // 200 adds 200, and t = 100 then ends at 255.
    return std::min(255, t + (f & std::min(255, m * f)));
}

bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first because cv::norm raises an error on images that differ in
    // either. The largest channel difference must be exactly zero, so one value off by one fails.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// The trail by its definition, keeping every frame and mask to the end:
// trail = frame 0; for each whole group of five, add the masked frame 5i.
cv::Mat keepEverythingTrail(const std::vector<cv::Mat>& frames, const std::vector<cv::Mat>& masks)
{
    // The clone matters: cv::add below writes in place and would otherwise change the caller's
    // frame 0.
    cv::Mat trail = frames[0].clone();
    // Integer division drops an unfinished group. Four frames give no pass, nine give one (frame 0
    // onto itself), and twelve give two (frames 0 and 5), leaving frame 10 out.
    for (std::size_t i = 0; i < frames.size() / 5; ++i) {
        const std::size_t k = 5 * i;
        // The one-channel mask is repeated three times so that it can be multiplied with a
        // three-channel frame element by element.
        const std::vector<cv::Mat> threeMasks = {masks[k], masks[k], masks[k]};
        cv::Mat mask3, product, masked;
        cv::merge(threeMasks, mask3);
        // Depth -1 keeps the product 8-bit, so it saturates: 2 * 200 becomes 255, not 144.
        cv::multiply(mask3, frames[k], product, 1.0, -1);
        cv::bitwise_and(frames[k], product, masked, cv::noArray());
        cv::add(trail, masked, trail, cv::noArray(), -1);
    }
    return trail;
}

// Every mask value against every frame value of interest, one pixel each.
const int kMaskValues[] = {0, 1, 2, 3, 64, 127, 128, 200, 255};
// 85 and 170 have alternating bits, which shows the AND at work: m = 2, f = 85 gives 85 & 170 = 0.
// 127 to 129 straddle the point where doubling passes 255: m = 2, f = 128 must give 128, where a
// wrapped product would give 0.
const int kFrameValues[] = {0, 1, 2, 3, 85, 127, 128, 129, 170, 200, 254, 255};

struct Grid {
    cv::Mat frame, mask;
};

Grid valueGrid()
{
    // Rows follow the mask values and columns the frame values, so both images are 9 x 12 and each
    // pixel is one pairing.
    Grid grid{cv::Mat(std::size(kMaskValues), std::size(kFrameValues), CV_8UC3),
              cv::Mat(std::size(kMaskValues), std::size(kFrameValues), CV_8UC1)};
    for (int r = 0; r < grid.mask.rows; ++r)
        for (int c = 0; c < grid.mask.cols; ++c) {
            const int f = kFrameValues[c];
            grid.mask.at<uchar>(r, c) = static_cast<uchar>(kMaskValues[r]);
            // Each channel sees a different frame value.
            grid.frame.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(f), static_cast<uchar>(255 - f),
                                                       static_cast<uchar>(f ^ 0x5a));
        }
    return grid;
}

TEST(TrailPass, MaskedFrameIsFrameAndSaturatedProduct)
{
    const Grid grid = valueGrid();
    cv::Mat mask3, product, masked;
    maskedFrame(grid.frame, grid.mask, mask3, product, masked);
    ASSERT_EQ(masked.type(), CV_8UC3);
    ASSERT_EQ(masked.size(), grid.frame.size());
    for (int r = 0; r < grid.mask.rows; ++r)
        for (int c = 0; c < grid.mask.cols; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                // The bytes are widened to int, so 255 * 255 = 65025 is still whole when it is
                // clamped.
                const int m = grid.mask.at<uchar>(r, c), f = grid.frame.at<cv::Vec3b>(r, c)[ch];
                EXPECT_EQ(masked.at<cv::Vec3b>(r, c)[ch], f & std::min(255, m * f))
                    << "m " << m << " f " << f;
            }
}

TEST(TrailPass, FrameFiveAddsOntoAnyBaseWithSaturation)
{
    const Grid grid = valueGrid();
    cv::RNG rng(7);
    cv::Mat base(grid.frame.size(), CV_8UC3);
    rng.fill(base, cv::RNG::UNIFORM, 0, 256);
    // Frame 0 is also the first group's pass. A zero mask makes that pass add f & 0 = 0, so the
    // base reaches frame 5's pass unchanged.
    const cv::Mat noMask = cv::Mat::zeros(grid.mask.size(), CV_8UC1);
    // White under a full mask adds 255 to every channel, so wrongly using any of these filler
    // frames would turn the whole trail white.
    cv::Mat other(grid.frame.size(), CV_8UC3, cv::Scalar(255, 255, 255));
    const cv::Mat fullMask(grid.mask.size(), CV_8UC1, cv::Scalar(255));

    // Frame 0 with an empty mask is the base; frame 5 is the only other frame used.
    TrailBuilder trail;
    // Ten frames are needed, since frame 5 counts only once its group, 5 to 9, is complete.
    for (int i = 0; i < 10; ++i) {
        if (i == 0)
            trail.add(i, base, noMask);
        else if (i == 5)
            trail.add(i, grid.frame, grid.mask);
        else
            trail.add(i, other, fullMask);
    }
    const cv::Mat& result = trail.trailImage();
    for (int r = 0; r < grid.mask.rows; ++r)
        for (int c = 0; c < grid.mask.cols; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                const int t = base.at<cv::Vec3b>(r, c)[ch], m = grid.mask.at<uchar>(r, c),
                          f = grid.frame.at<cv::Vec3b>(r, c)[ch];
                EXPECT_EQ(result.at<cv::Vec3b>(r, c)[ch], passValue(t, m, f))
                    << "t " << t << " m " << m << " f " << f;
            }
}

TEST(TrailPass, FiveFramesAddTheFirstFrameOntoItself)
{
    const Grid grid = valueGrid();
    const cv::Mat fullMask(grid.mask.size(), CV_8UC1, cv::Scalar(255));
    TrailBuilder trail;
    trail.add(0, grid.frame, grid.mask);
    for (int i = 1; i < 5; ++i)
        trail.add(i, grid.frame, fullMask);
    // Frame 0 is both the start value and the added frame, so m = 1, f = 100 gives 200 and f = 200
    // stops at 255. Frames 1 to 4 carry a full mask, so using theirs instead would show wherever
    // the grid's mask is 0.
    const cv::Mat& result = trail.trailImage();
    for (int r = 0; r < grid.mask.rows; ++r)
        for (int c = 0; c < grid.mask.cols; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                const int m = grid.mask.at<uchar>(r, c), f = grid.frame.at<cv::Vec3b>(r, c)[ch];
                EXPECT_EQ(result.at<cv::Vec3b>(r, c)[ch], passValue(f, m, f)) << "m " << m << " f " << f;
            }
}

// ---- the bounded builder against the keep-everything composite ------------------------------

struct RandomClip {
    std::vector<cv::Mat> frames, masks;
};

RandomClip randomClip(int count, unsigned seed)
{
    cv::RNG rng(seed);
    RandomClip clip;
    for (int i = 0; i < count; ++i) {
        // Both are declared inside the loop because copies of a cv::Mat share pixels. Declared
        // outside, each fill would overwrite the frames already stored.
        cv::Mat frame(6, 8, CV_8UC3), mask(6, 8, CV_8UC1);
        rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
        rng.fill(mask, cv::RNG::UNIFORM, 0, 256);
        // Masks are mostly background, with a few soft and a few full values.
        mask.setTo(0, mask < 150);
        clip.frames.push_back(frame);
        clip.masks.push_back(mask);
    }
    return clip;
}

struct BoundedCase {
    const char* name;
    int framesInClip;
    int framesRead; // the run may stop before the clip ends
};

// Test listings show the case name.
void PrintTo(const BoundedCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoundedTrail : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedTrail, EqualsTheKeepEverythingCompositeAfterEveryFrame)
{
    const BoundedCase& c = GetParam();
    // The seed depends on the clip's length alone, so the three twelve-frame cases read the same
    // clip and differ only in where they stop.
    const RandomClip clip = randomClip(c.framesInClip, 1000u + static_cast<unsigned>(c.framesInClip));
    TrailBuilder trail;
    EXPECT_TRUE(trail.empty());
    // One buffer for every frame, overwritten and drawn on after each add, as the
    // driver's current frame is: the builder must keep nothing that points into it.
    cv::Mat current;
    for (int i = 0; i < c.framesRead; ++i) {
        // After the first frame, copyTo finds a buffer of the right size and type and reuses it,
        // so the builder really is handed the same memory each time.
        clip.frames[i].copyTo(current);
        trail.add(i, current, clip.masks[i]);
        current.setTo(cv::Scalar(255, 0, 255));
        ASSERT_FALSE(trail.empty());
        // The expected trail is rebuilt from frames 0 to i alone, so the builder's image has to be
        // right at every possible stopping point, including in the middle of a group.
        const std::vector<cv::Mat> frames(clip.frames.begin(), clip.frames.begin() + i + 1);
        const std::vector<cv::Mat> masks(clip.masks.begin(), clip.masks.begin() + i + 1);
        ASSERT_TRUE(sameImage(trail.trailImage(), keepEverythingTrail(frames, masks))) << "after frame " << i;
    }
}

const BoundedCase kBoundedCases[] = {
    {"OneFrame", 1, 1},
    {"FourFramesNoPass", 4, 4},
    {"FiveFramesOnePass", 5, 5},
    {"NineFramesOnePass", 9, 9},
    {"TenFramesTwoPasses", 10, 10},
    {"TwelveFramesSkipFrameTen", 12, 12},
    {"SixteenFrames", 16, 16},
    {"StopsAtFrameSevenOfTwelve", 12, 8},
    {"StopsAtFrameThreeOfTwelve", 12, 4},
};

INSTANTIATE_TEST_SUITE_P(Clips, BoundedTrail, ::testing::ValuesIn(kBoundedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drawTrailLine --------------------------------------------------------------------------

struct LineCase {
    const char* name;
    // In the expected end points only the x of the first and last points is used; y comes from
    // slope * x + intercept.
    std::vector<cv::Point> trajectory;
    double slope, intercept;
    bool drawn;
    cv::Point from, to; // expected end points when drawn
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrailLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TrailLine, DrawsBetweenTheTruncatedEndPointsOrNotAtAll)
{
    const LineCase& c = GetParam();
    const cv::Mat base(150, 200, CV_8UC3, cv::Scalar(40, 50, 60));
    cv::Mat image = base.clone();
    drawTrailLine(image, c.trajectory, c.slope, c.intercept);

    cv::Mat expected = base.clone();
    if (c.drawn) {
        // Drawn with the colour, thickness and line type the test requires, as the comparison is
        // exact to the pixel.
        cv::line(expected, c.from, c.to, cv::Scalar(0, 0, 255), 2, cv::LINE_8, 0);
        ASSERT_FALSE(sameImage(expected, base)); // the case's line is on the picture
    }
    EXPECT_TRUE(sameImage(image, expected));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

const LineCase kLineCases[] = {
    {"NinetyNinePointNineIsRow99", {{60, 0}, {10, 0}}, 0.0, 99.9, true, {60, 99}, {10, 99}},
    {"MinusHalfIsRowZero", {{60, 5}, {10, 5}}, 0.0, -0.5, true, {60, 0}, {10, 0}},
    {"SlopedDown", {{80, 0}, {20, 0}}, 0.25, 10.3, true, {80, 30}, {20, 15}},
    {"NegativeTruncatesTowardZero", {{20, 0}, {80, 0}}, -0.7, 50.9, true, {20, 36}, {80, -5}},
    {"OnlyFirstAndLastPointsCount", {{90, 0}, {5, 140}, {150, 3}, {30, 0}}, 1.0, 0.5, true, {90, 90}, {30, 30}},
    {"SinglePointIsADot", {{40, 7}}, 0.5, 0.2, true, {40, 20}, {40, 20}},
    {"EmptyTrajectoryNoLine", {}, 0.5, 10.0, false, {}, {}},
    {"InfiniteSlopeNoLine", {{10, 0}, {20, 0}}, kInf, -kInf, false, {}, {}},
    {"NotANumberNoLine", {{10, 0}, {20, 0}}, kNan, 5.0, false, {}, {}},
    {"AboveIntRangeNoLine", {{10, 0}, {20, 0}}, 0.0, 3e9, false, {}, {}},
    {"BelowIntRangeNoLine", {{10, 0}, {20, 0}}, 0.0, -3e9, false, {}, {}},
    {"OneEndOutOfRangeNoLine", {{0, 0}, {1000, 0}}, 3e6, 5.0, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, TrailLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- writeBallTrail -------------------------------------------------------------------------

using WriteBallTrail = InTempDir;

TEST_F(WriteBallTrail, WritesTheCompositeWithTheLine)
{
    // Seven frames make one complete group, so the composite differs from plain frame 0.
    const RandomClip clip = randomClip(7, 5u);
    TrailBuilder trail;
    for (int i = 0; i < 7; ++i)
        trail.add(i, clip.frames[i], clip.masks[i]);
    writeBallTrail(trail, {{7, 1}, {2, 4}}, 0.5, 0.9);

    cv::Mat expected = keepEverythingTrail(clip.frames, clip.masks);
    // The rows are 0.5 * 7 + 0.9 = 4.4, cut to 4, and 0.5 * 2 + 0.9 = 1.9, cut to 1.
    cv::line(expected, {7, 4}, {2, 1}, cv::Scalar(0, 0, 255), 2, cv::LINE_8, 0);
    // PNG is lossless, so exact equality can be asked. If the file is missing, imread returns an
    // empty image and the size check fails the test.
    const cv::Mat written = cv::imread("ball_trail.png", cv::IMREAD_UNCHANGED);
    EXPECT_TRUE(sameImage(written, expected));
}

TEST_F(WriteBallTrail, NoFrameNoFile)
{
    // The trajectory and line are usable here, so the lack of frames is the only reason for
    // writing nothing.
    writeBallTrail(TrailBuilder(), {{7, 1}}, 0.5, 0.9);
    EXPECT_FALSE(fileExists("ball_trail.png"));
}

TEST_F(WriteBallTrail, AFileThatCannotBeWrittenIsSkipped)
{
    // A directory takes the file's name, so the image cannot be written there. The assertion makes
    // sure the obstacle exists; without it the test could pass on an ordinary write.
    ASSERT_EQ(mkdir("ball_trail.png", 0755), 0);
    const RandomClip clip = randomClip(1, 3u);
    TrailBuilder trail;
    trail.add(0, clip.frames[0], clip.masks[0]);
    EXPECT_NO_THROW(writeBallTrail(trail, {{1, 1}}, 0.0, 1.0));
}

} // namespace
