// A slow ball's mask is a crescent: the part it uncovered since the frame before. The
// circle its convex side lies on is the whole ball, on masks drawn by hand.
#include "track/follow/candidate_finder.h"
#include "track/follow/crescent_circle.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

const cv::Point2f kCentre(160.0f, 120.0f);

// The largest outline on `mask`, found as the frame loop finds them.
Contour largestContour(const cv::Mat& mask)
{
    Contours contours;
    cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    if (contours.empty())
        return Contour();
    return *std::max_element(contours.begin(), contours.end(), [](const Contour& a, const Contour& b) {
        return cv::contourArea(a) < cv::contourArea(b);
    });
}

enum class Shape { Crescent, Disc, Bar, DiscAndArm };

struct CrescentCase {
    const char* name;
    Shape shape;
    int radius;
    // The ball's step since the frame before, in radii (crescents only).
    float stepX;
    float stepY;
    bool found;
    friend void PrintTo(const CrescentCase& c, std::ostream* os) { *os << c.name; }
};

cv::Mat drawShape(const CrescentCase& c)
{
    cv::Mat mask(240, 320, CV_8UC1, cv::Scalar(0));
    const cv::Point centre(cvRound(kCentre.x), cvRound(kCentre.y));
    switch (c.shape) {
    case Shape::Crescent: {
        cv::circle(mask, centre, c.radius, cv::Scalar(255), cv::FILLED);
        const cv::Point before(cvRound(kCentre.x - c.stepX * c.radius), cvRound(kCentre.y - c.stepY * c.radius));
        cv::circle(mask, before, c.radius, cv::Scalar(0), cv::FILLED);
        break;
    }
    case Shape::Disc:
        cv::circle(mask, centre, c.radius, cv::Scalar(255), cv::FILLED);
        break;
    case Shape::Bar:
        cv::rectangle(mask, cv::Rect(centre.x - 2 * c.radius, centre.y - c.radius / 3, 4 * c.radius, 2 * c.radius / 3),
                      cv::Scalar(255), cv::FILLED);
        break;
    case Shape::DiscAndArm:
        // A ball in a hand, lit so that half of it blends with the wall: half a disc with
        // the arm reaching out of it.
        cv::circle(mask, centre, c.radius, cv::Scalar(255), cv::FILLED);
        cv::rectangle(mask, cv::Rect(centre.x - c.radius, centre.y - c.radius, c.radius, 2 * c.radius + 1),
                      cv::Scalar(0), cv::FILLED);
        cv::rectangle(mask, cv::Rect(centre.x, centre.y - c.radius / 3, 3 * c.radius, 2 * c.radius / 3),
                      cv::Scalar(255), cv::FILLED);
        break;
    }
    return mask;
}

class CrescentCircles : public ::testing::TestWithParam<CrescentCase> {};

TEST_P(CrescentCircles, GiveTheWholeBallOnlyForACrescent)
{
    const CrescentCase& c = GetParam();
    const Contour contour = largestContour(drawShape(c));
    ASSERT_FALSE(contour.empty());
    const std::optional<CrescentCircle> circle = crescentCircle(contour, 0.75);
    ASSERT_EQ(circle.has_value(), c.found);
    if (!circle)
        return;
    const float tolerance = std::max(1.0f, 0.05f * static_cast<float>(c.radius));
    EXPECT_NEAR(circle->centre.x, kCentre.x, tolerance);
    EXPECT_NEAR(circle->centre.y, kCentre.y, tolerance);
    EXPECT_NEAR(circle->radius, static_cast<float>(c.radius), tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CrescentCircles,
    ::testing::Values(
        CrescentCase{"ThinCrescentOfASlowBall", Shape::Crescent, 30, 0.25f, 0.0f, true},
        CrescentCase{"CrescentOfHalfARadiusAFrame", Shape::Crescent, 30, 0.5f, 0.0f, true},
        CrescentCase{"CrescentGoingDiagonallyUp", Shape::Crescent, 30, 0.4f, -0.4f, true},
        CrescentCase{"CrescentOfASmallBall", Shape::Crescent, 12, 0.5f, 0.0f, true},
        // Past about 1.25 radii a frame the blob covers most of the ball: its core has it.
        CrescentCase{"MostOfTheBall", Shape::Crescent, 30, 1.5f, 0.0f, false},
        CrescentCase{"WholeDisc", Shape::Disc, 30, 0.0f, 0.0f, false},
        CrescentCase{"Bar", Shape::Bar, 30, 0.0f, 0.0f, false},
        CrescentCase{"HalfABallWithAnArm", Shape::DiscAndArm, 30, 0.0f, 0.0f, false}),
    [](const ::testing::TestParamInfo<CrescentCase>& info) { return std::string(info.param.name); });

// Outlines no blob has (a point, a line, points repeated, random polygons) give no
// circle, or a finite one.
TEST(CrescentCircle, OddOutlinesGiveNoNonsense)
{
    std::vector<Contour> outlines = {
        Contour(20, cv::Point(5, 5)),
        [] {
            Contour line;
            for (int i = 0; i < 40; ++i)
                line.emplace_back(i, 2 * i);
            return line;
        }(),
        Contour{cv::Point(0, 0), cv::Point(100000, 0), cv::Point(100000, 100000), cv::Point(0, 100000)},
    };
    cv::RNG rng(7);
    for (int k = 0; k < 200; ++k) {
        Contour polygon;
        const int corners = rng.uniform(3, 60);
        for (int i = 0; i < corners; ++i)
            polygon.emplace_back(rng.uniform(0, 400), rng.uniform(0, 300));
        outlines.push_back(polygon);
    }
    for (const Contour& outline : outlines) {
        const std::optional<CrescentCircle> circle = crescentCircle(outline, 0.75);
        if (!circle)
            continue;
        EXPECT_TRUE(std::isfinite(circle->centre.x) && std::isfinite(circle->centre.y));
        EXPECT_TRUE(std::isfinite(circle->radius) && circle->radius > 0.0f);
    }
}

// The finder offers the whole ball beside the crescent's own round part, where the ball
// lies wholly in the picture; a blob cut by the frame's edge is the ball partly out of
// it, and its centre is not where the circle would put it.
struct FinderCase {
    const char* name;
    cv::Point2f centre;
    bool offered;
    friend void PrintTo(const FinderCase& c, std::ostream* os) { *os << c.name; }
};

class CrescentCandidates : public ::testing::TestWithParam<FinderCase> {};

TEST_P(CrescentCandidates, OfferTheWholeBallInsideThePicture)
{
    constexpr int kRadius = 30;
    const FinderCase& c = GetParam();
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(160, 160, 160));
    const cv::Point centre(cvRound(c.centre.x), cvRound(c.centre.y));
    cv::circle(frame, centre, kRadius, cv::Scalar(30, 40, 200), cv::FILLED);
    // What moved since the frame before, half a radius to the left: the front crescent.
    cv::Mat mask(frame.size(), CV_8UC1, cv::Scalar(0));
    cv::circle(mask, centre, kRadius, cv::Scalar(255), cv::FILLED);
    cv::circle(mask, centre - cv::Point(kRadius / 2, 0), kRadius, cv::Scalar(0), cv::FILLED);
    Contours contours;
    cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    const FrameDetection detection{0, frame, mask, mask, mask, contours};
    CandidateFinder finder(TrackerSettings{}, FollowOptions{});
    bool offered = false;
    for (const BallCandidate& candidate : finder.find(detection))
        offered = offered || (std::hypot(candidate.x - c.centre.x, candidate.y - c.centre.y) < 1.5f &&
                              std::abs(candidate.diameter - 2.0f * kRadius) < 3.0f);
    EXPECT_EQ(offered, c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CrescentCandidates,
    ::testing::Values(FinderCase{"InsideThePicture", cv::Point2f(160.0f, 120.0f), true},
                      FinderCase{"CutByTheBottomEdge", cv::Point2f(160.0f, 220.0f), false}),
    [](const ::testing::TestParamInfo<FinderCase>& info) { return std::string(info.param.name); });

} // namespace
