// The cores of a frame's blobs found once for every pass over them: the same cores a
// finder of their own gives, for the frame it was started on alone.
#include "track/follow/ball_core.h"
#include "track/follow/frame_cores.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <vector>

using namespace bt;

namespace {

// Outer borders only, so a hole in a blob adds no contour. The tests pair results by index within
// one list and so don't depend on the order OpenCV returns blobs in.
Contours contoursOf(const cv::Mat& mask)
{
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    return contours;
}

// Compares floats exactly, since the same contour should give the same cores to the last bit. The
// size assertion comes first because it keeps the indexing in range; when it fails it leaves this
// helper only, and the calling test goes on.
void expectSameCores(const std::vector<BallCore>& found, const std::vector<BallCore>& expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].centre, expected[i].centre) << "core " << i;
        EXPECT_EQ(found[i].radius, expected[i].radius) << "core " << i;
    }
}

struct FrameCase {
    const char* name;
    // A plain function pointer, so the lambdas given as cases can't capture anything.
    void (*draw)(cv::Mat& mask);
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class FrameCoresOf : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCoresOf, AreWhatAFinderOfTheirOwnGivesAskedInAnyOrder)
{
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    GetParam().draw(mask);
    const Contours contours = contoursOf(mask);
    ASSERT_FALSE(contours.empty());
    FrameCores cores;
    cores.startFrame(contours);
    // Backwards, then forwards again: the second ask is answered from the first.
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < contours.size(); ++k) {
            // With three contours, round 0 asks for 2, 1, 0 and round 1 for 0, 1, 2.
            const std::size_t index = round == 0 ? contours.size() - 1 - k : k;
            // A new finder for each ask, so the expected cores can't depend on an earlier contour.
            BallCoreFinder own;
            expectSameCores(cores.inOrder(contours, index), own.inOrder(contours[index]));
        }
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, FrameCoresOf,
    ::testing::Values(
        FrameCase{"OneBall", [](cv::Mat& m) { cv::circle(m, cv::Point(100, 100), 20, 255, cv::FILLED); }},
        // Two balls touching make one blob of two cores.
        FrameCase{"TwoMergedBalls",
                  [](cv::Mat& m) {
                      cv::circle(m, cv::Point(80, 100), 20, 255, cv::FILLED);
                      // The centres are 38 pixels apart and the radii add up to 40, so the discs
                      // overlap and give a single outer contour.
                      cv::circle(m, cv::Point(118, 100), 20, 255, cv::FILLED);
                  }},
        FrameCase{"ThreeBlobs",
                  [](cv::Mat& m) {
                      cv::circle(m, cv::Point(40, 40), 15, 255, cv::FILLED);
                      // Tilted by 30 degrees, it spans about x 98 to 202, clear of the disc ending
                      // at 55 and the square starting at 230.
                      cv::ellipse(m, cv::Point(150, 120), cv::Size(60, 12), 30.0, 0.0, 360.0, 255, cv::FILLED);
                      cv::rectangle(m, cv::Rect(230, 20, 40, 40), 255, cv::FILLED);
                  }}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(FrameCores, KeepNothingOfTheFrameBeforeInTheSameList)
{
    // A detection's list of contours is refilled frame after frame in place.
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    cv::circle(mask, cv::Point(100, 100), 20, 255, cv::FILLED);
    Contours contours = contoursOf(mask);
    FrameCores cores;
    cores.startFrame(contours);
    // This ask gives the first frame's cores a chance to be kept, so stale ones could show up
    // below.
    ASSERT_EQ(cores.inOrder(contours, 0).size(), 1u);

    mask.setTo(0);
    cv::circle(mask, cv::Point(200, 60), 12, 255, cv::FILLED);
    contours = contoursOf(mask);
    // Both frames have one contour in the same vector object, so neither its address nor its
    // length tells them apart; this call has to.
    cores.startFrame(contours);
    BallCoreFinder own;
    expectSameCores(cores.inOrder(contours, 0), own.inOrder(contours[0]));
    // Checked against the drawn position as well, where a core left from the first frame would
    // give 100.
    EXPECT_NEAR(cores.inOrder(contours, 0).front().centre.x, 200.0f, 1.0f) << "the new frame's ball";
}

TEST(FrameCores, OtherContoursAreFoundAnewNotTakenForTheFrames)
{
    cv::Mat frameMask = cv::Mat::zeros(200, 300, CV_8UC1);
    cv::circle(frameMask, cv::Point(100, 100), 20, 255, cv::FILLED);
    const Contours frame = contoursOf(frameMask);
    cv::Mat otherMask = cv::Mat::zeros(200, 300, CV_8UC1);
    cv::circle(otherMask, cv::Point(60, 150), 10, 255, cv::FILLED);
    const Contours other = contoursOf(otherMask);
    FrameCores cores;
    cores.startFrame(frame);
    // Copied, so the later comparison is with what was given before the other list was asked
    // about.
    const std::vector<BallCore> ofFrame = cores.inOrder(frame, 0);
    BallCoreFinder own;
    // Index 0 is valid in both lists; a lookup by index alone would give the ball of radius 20
    // instead of 10.
    expectSameCores(cores.inOrder(other, 0), own.inOrder(other[0]));
    expectSameCores(cores.inOrder(frame, 0), ofFrame);
    EXPECT_NEAR(ofFrame.front().radius, 20.0f, 2.0f);
}

} // namespace
