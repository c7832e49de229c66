// What moves around a candidate, as the path decision judges it: the ring just beyond the
// ball's edge and the outer ring out to two diameters, on masks drawn by hand.
#include "track/follow/candidate_finder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <ostream>
#include <string>

using namespace bt;

namespace {

constexpr int kDiameter = 30;
const cv::Point kBall(200, 150);

struct RingCase {
    const char* name;
    // Drawn moving besides the ball: a band of the mask between these distances from
    // the ball's centre, in diameters, on the side given (all round for both).
    double bandFrom;
    double bandTo;
    bool allRound;
    float leastSurround;
    float mostSurround;
    float leastOuter; // mean over the eighths
    float mostOuter;
    friend void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }
};

float meanOuter(const BallCandidate& c)
{
    float sum = 0.0f;
    for (int k = 0; k < kRingSectors; ++k)
        sum += outerShare(c, k);
    return sum / kRingSectors;
}

class CandidateRings : public ::testing::TestWithParam<RingCase> {};

TEST_P(CandidateRings, TellAPartOfALargerMoverFromABallFlyingFree)
{
    const RingCase& c = GetParam();
    cv::Mat frame(300, 400, CV_8UC3, cv::Scalar(90, 90, 90));
    cv::circle(frame, kBall, kDiameter / 2, cv::Scalar(40, 120, 220), cv::FILLED);
    cv::Mat mask(frame.size(), CV_8UC1, cv::Scalar(0));
    if (c.bandTo > c.bandFrom) {
        cv::Mat band(mask.size(), CV_8UC1, cv::Scalar(0));
        cv::circle(band, kBall, cvRound(c.bandTo * kDiameter), cv::Scalar(255), cv::FILLED);
        cv::circle(band, kBall, cvRound(c.bandFrom * kDiameter), cv::Scalar(0), cv::FILLED);
        if (!c.allRound)
            band(cv::Rect(0, 0, kBall.x, mask.rows)).setTo(0); // only to the right
        mask |= band;
    }
    cv::circle(mask, kBall, kDiameter / 2, cv::Scalar(255), cv::FILLED);
    const Contours none;
    const FrameDetection detection{0, frame, mask, mask, mask, none};
    CandidateFinder finder(TrackerSettings{}, FollowOptions{});
    const BallCandidate candidate =
        finder.measure(detection, cv::Point2f(kBall.x, kBall.y), static_cast<float>(kDiameter));
    EXPECT_GE(candidate.surround, c.leastSurround);
    EXPECT_LE(candidate.surround, c.mostSurround);
    EXPECT_GE(meanOuter(candidate), c.leastOuter);
    EXPECT_LE(meanOuter(candidate), c.mostOuter);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CandidateRings,
    ::testing::Values(
        RingCase{"FlyingFree", 0.0, 0.0, true, 0.0f, 0.0f, 0.0f, 0.0f},
        // A hand or an arm around it, beyond the near ring: only the outer ring sees it.
        RingCase{"HeldInAHand", 1.3, 2.2, true, 0.0f, 0.05f, 0.9f, 1.0f},
        // The same on one side: half the outer ring.
        RingCase{"ArmOnOneSide", 1.3, 2.2, false, 0.0f, 0.05f, 0.4f, 0.6f},
        // Right at its edge, as a merged blob shows: the near ring.
        RingCase{"TouchingMover", 0.6, 1.2, true, 0.9f, 1.0f, 0.0f, 0.1f},
        // Something moving further away is no part of it.
        RingCase{"MoverBeyondTwoDiameters", 2.2, 3.0, true, 0.0f, 0.0f, 0.0f, 0.05f}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

class RingDirectionsOf : public ::testing::TestWithParam<int> {};

TEST_P(RingDirectionsOf, EachEighthAreItsOwnDozenEvenlySpreadAcrossIt)
{
    // Sector `s` is the eighth from s * 45 degrees on, measured from x towards y.
    const int sector = GetParam();
    const RingDirections ring;
    const double eighth = CV_PI / 4.0;
    for (int i = 0; i < RingDirections::kSamplesPerSector; ++i) {
        const int k = sector * RingDirections::kSamplesPerSector + i;
        EXPECT_NEAR(std::hypot(ring.cos[k], ring.sin[k]), 1.0, 1e-12) << "direction " << k;
        double angle = std::atan2(ring.sin[k], ring.cos[k]);
        if (angle < 0.0)
            angle += 2.0 * CV_PI;
        // Half a step in from the eighth's edges, a step apart.
        EXPECT_NEAR(angle, sector * eighth + (i + 0.5) * eighth / RingDirections::kSamplesPerSector, 1e-9)
            << "direction " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Eighths, RingDirectionsOf, ::testing::Range(0, kRingSectors));

} // namespace
