// A ball merged with thin things (strings, a net, lines drawn on the picture) is found
// where its own pixels are deepest, not inside the background those things enclose, on
// masks drawn by hand.
#include "track/follow/candidate_finder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <ostream>
#include <string>

using namespace bt;

namespace {

constexpr int kRadius = 16;
const cv::Point kBall(90, 150);

enum class Beside {
    LoopOfLine,        // a drawn line that closes a loop of background next to the ball
    OpenLine,          // the same line, open
    AbsorbedInsideArm, // no line: the ball's inside absorbed, an arm reaching from it
};

struct MergedCase {
    const char* name;
    Beside beside;
    int radius; // of the ball drawn
    friend void PrintTo(const MergedCase& c, std::ostream* os) { *os << c.name; }
};

cv::Mat drawMask(const MergedCase& c)
{
    cv::Mat mask(300, 400, CV_8UC1, cv::Scalar(0));
    const cv::Scalar on(255);
    switch (c.beside) {
    case Beside::LoopOfLine:
    case Beside::OpenLine: {
        cv::circle(mask, kBall, c.radius, on, cv::FILLED);
        // A 3 px line from the ball round a loop three balls wide (open at its top, or
        // closed), then off to the side.
        const cv::Point loop(kBall.x + c.radius + 3 * c.radius, kBall.y);
        const double gap = c.beside == Beside::OpenLine ? 60.0 : 0.0; // degrees
        cv::ellipse(mask, loop, cv::Size(3 * c.radius, 3 * c.radius), 0.0, -90.0 + gap / 2.0, 270.0 - gap / 2.0, on,
                    3);
        cv::line(mask, loop + cv::Point(3 * c.radius, 0), cv::Point(380, 20), on, 3);
        break;
    }
    case Beside::AbsorbedInsideArm:
        cv::circle(mask, kBall, c.radius, on, cv::FILLED);
        cv::circle(mask, kBall, c.radius - 5, cv::Scalar(0), cv::FILLED);
        cv::rectangle(mask, cv::Rect(kBall.x + c.radius - 2, kBall.y - 4, 8 * c.radius, 8), on, cv::FILLED);
        break;
    }
    return mask;
}

class MergedCores : public ::testing::TestWithParam<MergedCase> {};

TEST_P(MergedCores, OfferTheBallWhereItsOwnPixelsAreDeepest)
{
    const MergedCase& c = GetParam();
    const cv::Mat mask = drawMask(c);
    cv::Mat frame(mask.size(), CV_8UC3, cv::Scalar(160, 160, 160));
    frame.setTo(cv::Scalar(30, 90, 220), mask);
    Contours contours;
    cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    ASSERT_EQ(contours.size(), 1u);
    const FrameDetection detection{0, frame, mask, mask, mask, contours};
    CandidateFinder finder(TrackerSettings{}, FollowOptions{});
    bool offered = false;
    for (const BallCandidate& candidate : finder.find(detection))
        offered = offered || (std::hypot(candidate.x - kBall.x, candidate.y - kBall.y) < 0.25f * c.radius &&
                              std::abs(candidate.diameter - 2.0f * c.radius) < 0.25f * c.radius);
    EXPECT_TRUE(offered);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MergedCores,
    ::testing::Values(MergedCase{"ALoopOfDrawnLineBesideTheBall", Beside::LoopOfLine, kRadius},
                      MergedCase{"ALoopBesideALargerBall", Beside::LoopOfLine, 24},
                      MergedCase{"AnOpenLineBesideTheBall", Beside::OpenLine, kRadius},
                      MergedCase{"ASlowBallsAbsorbedInsideWithAnArm", Beside::AbsorbedInsideArm, 30}),
    [](const ::testing::TestParamInfo<MergedCase>& info) { return std::string(info.param.name); });

} // namespace
