// The ballistic fit over samples with known times: recovered launch, acceleration and
// angle, the edge cases of few points, straight and flat paths, and broken times.
#include "motion/motion_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// A throw sampled at the given times: centre = launch + v t + a t^2 / 2, with t
// counted from the first time.
std::vector<MotionSample> throwSamples(const std::vector<double>& times, cv::Point2d launch, cv::Point2d velocity,
                                       cv::Point2d acceleration, int firstFrame = 0)
{
    std::vector<MotionSample> samples;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Times count from the first entry, so a list starting at 3600 s draws the same path as
        // one starting at 0 and the launch velocity holds at the first sample. An empty list never
        // reaches front(), because the loop body does not run; the case with no points relies on
        // that.
        const double t = times[i] - times.front();
        samples.push_back(MotionSample{firstFrame + static_cast<int>(i), times[i],
                                       launch + velocity * t + acceleration * (0.5 * t * t)});
    }
    return samples;
}

// Each time comes from its index instead of from adding up steps, so rounding does not build up
// along the clip. A count of 40 at 25 fps ends at 39 / 25 = 1.56 s, one gap less than the count
// suggests, and a count of 0 gives an empty list.
std::vector<double> evenTimes(int count, double rate, double start = 0.0)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + i / rate);
    return times;
}

// A phone clip's uneven spacing: frames 25 to 45 ms apart, the same for every run.
std::vector<double> unevenTimes(int count, double start)
{
    std::mt19937 random(7);
    // The gaps must stay above zero: fitMotion keeps given times only while they strictly
    // increase, and the uneven case expects the source to remain the video.
    std::uniform_real_distribution<double> gap(0.025, 0.045);
    std::vector<double> times{start};
    for (int i = 1; i < count; ++i)
        times.push_back(times.back() + gap(random));
    return times;
}

struct FlightCase {
    const char* name;
    std::vector<double> times;
    cv::Point2d velocity;
    cv::Point2d acceleration;
    // Image y grows downwards, so a negative vertical velocity gives a positive angle. The
    // sideways direction does not show: {-300, -300} is 45 degrees, not 135, and a ball rolling
    // left has 0, not 180.
    double angleDeg; // the launch angle above the horizontal the path should show
};

// Failures name the case, not its bytes.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class ExactFlight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(ExactFlight, RecoversLaunchAccelerationAndAngle)
{
    const FlightCase& c = GetParam();
    const cv::Point2d launch(500, 300);
    const std::vector<MotionSample> samples = throwSamples(c.times, launch, c.velocity, c.acceleration);
    const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 30.0});

    // The checks below dereference these optionals, so the test has to stop here if one is empty.
    ASSERT_TRUE(fit.acceleration && fit.firstVelocity && fit.lastVelocity && fit.firstPosition && fit.lastPosition);
    EXPECT_EQ(fit.timeSource, TimeSource::Video);
    EXPECT_EQ(fit.points, static_cast<int>(c.times.size()));
    EXPECT_NEAR(fit.acceleration->x, c.acceleration.x, 1e-6);
    EXPECT_NEAR(fit.acceleration->y, c.acceleration.y, 1e-6);
    EXPECT_NEAR(fit.firstVelocity->x, c.velocity.x, 1e-6);
    EXPECT_NEAR(fit.firstVelocity->y, c.velocity.y, 1e-6);
    const double span = c.times.back() - c.times.front();
    EXPECT_NEAR(*fit.duration, span, 1e-12);
    // Velocity at the last sample, by v + a t. In the first case the span is 1.56 s, so the
    // vertical part goes from -300 to -300 + 500 * 1.56 = 480 px/s: the ball ends on its way down.
    const cv::Point2d lastVelocity = c.velocity + c.acceleration * span;
    EXPECT_NEAR(fit.lastVelocity->x, lastVelocity.x, 1e-6);
    EXPECT_NEAR(fit.lastVelocity->y, lastVelocity.y, 1e-6);
    EXPECT_NEAR(fit.firstPosition->x, launch.x, 1e-6);
    EXPECT_NEAR(fit.firstPosition->y, launch.y, 1e-6);
    // In the first case this is x = 500 - 300 * 1.56 = 32 and y = 300 - 468 + 608.4 = 440.4.
    // Checking both ends of the curve catches a fit whose coefficients are right but whose time
    // origin is shifted.
    const cv::Point2d landing = launch + c.velocity * span + c.acceleration * (0.5 * span * span);
    EXPECT_NEAR(fit.lastPosition->x, landing.x, 1e-6);
    EXPECT_NEAR(fit.lastPosition->y, landing.y, 1e-6);
    EXPECT_NEAR(*fit.launchSpeed, std::hypot(c.velocity.x, c.velocity.y), 1e-6);
    EXPECT_NEAR(*fit.launchAngleDeg, c.angleDeg, 1e-6);
    EXPECT_NEAR(*fit.rmsResidual, 0.0, 1e-6);
    ASSERT_TRUE(fit.accelerationYStderr);
    // The samples carry no noise, so only rounding remains. An acceleration error is a position
    // error divided by a time squared, which enlarges it on clips shorter than a second, hence the
    // looser bound than for the residual.
    EXPECT_NEAR(*fit.accelerationYStderr, 0.0, 1e-4);
}

// The last argument turns each case's name into the test's name, which GoogleTest requires to be
// unique within the suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExactFlight,
    ::testing::Values(
        // 45 degrees up, to the left (image x falling), gravity down (image y growing).
        FlightCase{"ThrowToTheLeftAt45Degrees", evenTimes(40, 25.0), {-300, -300}, {0, 500}, 45.0},
        FlightCase{"ThrowToTheRightAt30Degrees", evenTimes(40, 25.0), {300 * std::cos(CV_PI / 6), -300 * 0.5},
                   {0, 500}, 30.0},
        // A clip that starts late: the times are large next to their spread.
        FlightCase{"LateStartKeepsThePrecision", evenTimes(30, 60.0, 3600.0), {-200, -100}, {0, 800},
                   std::atan2(100, 200) * 180 / CV_PI},
        FlightCase{"UnevenFrameTimes", unevenTimes(45, 12.0), {-250, -350}, {0, 600},
                   std::atan2(350, 250) * 180 / CV_PI},
        FlightCase{"VerticalDropHasNoSidewaysMotion", evenTimes(20, 30.0), {0, 150}, {0, 900}, -90.0},
        FlightCase{"RollingBallHasNoVerticalAcceleration", evenTimes(25, 25.0), {-180, 0}, {30, 0}, 0.0},
        FlightCase{"ThrownStraightUp", evenTimes(20, 30.0), {0, -400}, {0, 900}, 90.0}),
    [](const ::testing::TestParamInfo<FlightCase>& info) { return info.param.name; });

TEST(MotionFit, MeanSpeedIsPathLengthOverDuration)
{
    // Three legs of 5 px (3-4-5 steps) over 0.3 s, the middle one reversing.
    const std::vector<MotionSample> samples = {
        {0, 0.0, {0, 0}}, {1, 0.1, {3, 4}}, {2, 0.2, {0, 8}}, {3, 0.3, {3, 12}}};
    const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 10.0});
    ASSERT_TRUE(fit.meanSpeed);
    // This is 50 px/s. The straight distance from the first point to the last is only hypot(3, 12)
    // = 12.4 px, or about 41 px/s, so a mean taken from the end points would fail here.
    EXPECT_NEAR(*fit.meanSpeed, 15.0 / 0.3, 1e-9);
}

TEST(MotionFit, NoisyPointsGiveAStandardErrorThatCoversTheTruth)
{
    // Over many noisy throws the truth lies within two standard errors about 95% of
    // the time; a wrong scale on the error shows as far too few or far too many.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.5);
    const double gravity = 450.0;
    int covered = 0;
    double residualSum = 0.0;
    const int trials = 400;
    for (int trial = 0; trial < trials; ++trial) {
        // The clean throw is rebuilt for each trial so that noise does not pile up, while the
        // generator lives outside the loop and keeps running, so the trials differ from one
        // another.
        std::vector<MotionSample> samples = throwSamples(evenTimes(30, 25.0), {600, 300}, {-250, -300}, {0, gravity});
        for (MotionSample& sample : samples)
            sample.centre += cv::Point2d(noise(random), noise(random));
        const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 25.0});
        ASSERT_TRUE(fit.acceleration && fit.accelerationYStderr && fit.rmsResidual);
        if (std::abs(fit.acceleration->y - gravity) < 2.0 * *fit.accelerationYStderr)
            ++covered;
        // The residual takes both axes together and divides by all 30 points, not by the 27 left
        // after the fit. Its expected size is therefore 1.5 * sqrt(1.8), about 2.01 px.
        residualSum += *fit.rmsResidual;
    }
    // Of 400 trials, 361 to 395 may cover the truth. A correct error gives about 378; one half as
    // large would cover only about 270, and one twice as large nearly all 400.
    EXPECT_GT(covered, trials * 0.90);
    EXPECT_LT(covered, trials * 0.99);
    // Two axes of sigma 1.5, less the three terms each fit absorbs out of 30 points.
    EXPECT_NEAR(residualSum / trials, 1.5 * std::sqrt(2.0 * 27.0 / 30.0), 0.1);
}

// A parabola has three unknowns per axis, which sets the steps: a duration needs one point, a mean
// speed two, a curve three, and an error estimate a fourth, since three points leave no residual
// to judge by.
struct FewPointsCase {
    const char* name;
    int points;
    bool hasDuration;
    bool hasMeanSpeed;
    bool hasFit;
    bool hasStderr;
};

// Failures name the case, not its bytes.
void PrintTo(const FewPointsCase& c, std::ostream* os) { *os << c.name; }

class FewPoints : public ::testing::TestWithParam<FewPointsCase> {};

TEST_P(FewPoints, LeavesOutWhatThePointsCannotGive)
{
    const FewPointsCase& c = GetParam();
    const std::vector<MotionSample> samples =
        throwSamples(evenTimes(c.points, 25.0), {300, 200}, {-100, -50}, {0, 400});
    const MotionFit fit = fitMotion(samples, MotionTiming{TimeSource::Video, 25.0});
    // The number of points is reported even when there are too few for a curve.
    EXPECT_EQ(fit.points, c.points);
    EXPECT_EQ(fit.duration.has_value(), c.hasDuration);
    EXPECT_EQ(fit.meanSpeed.has_value(), c.hasMeanSpeed);
    // Everything derived from the curve appears together or not at all, so code that has checked
    // one of these can count on the others.
    for (bool present : {fit.x.has_value(), fit.y.has_value(), fit.acceleration.has_value(),
                         fit.firstVelocity.has_value(), fit.lastVelocity.has_value(), fit.firstPosition.has_value(),
                         fit.lastPosition.has_value(), fit.launchSpeed.has_value(), fit.launchAngleDeg.has_value(),
                         fit.rmsResidual.has_value()})
        EXPECT_EQ(present, c.hasFit);
    // With three points the curve passes through each of them. The zero residual then says nothing
    // about the error, so the error is left empty instead of being given as 0.
    EXPECT_EQ(fit.accelerationYStderr.has_value(), c.hasStderr);
}

INSTANTIATE_TEST_SUITE_P(Counts, FewPoints,
                         ::testing::Values(FewPointsCase{"NoPoints", 0, false, false, false, false},
                                           FewPointsCase{"OnePointHasOnlyAZeroDuration", 1, true, false, false, false},
                                           FewPointsCase{"TwoPointsHaveAMeanSpeedButNoCurve", 2, true, true, false,
                                                         false},
                                           FewPointsCase{"ThreePointsFitExactlyWithoutAnError", 3, true, true, true,
                                                         false},
                                           FewPointsCase{"FourPointsGiveAnError", 4, true, true, true, true}),
                         [](const ::testing::TestParamInfo<FewPointsCase>& info) { return info.param.name; });

TEST(MotionFit, OnePointHasZeroDuration)
{
    // The time is 0.28 s, not 0, so a duration measured from the start of the clip would fail
    // here.
    const MotionFit fit = fitMotion({MotionSample{7, 0.28, {10, 20}}}, MotionTiming{TimeSource::Video, 25.0});
    ASSERT_TRUE(fit.duration);
    EXPECT_EQ(*fit.duration, 0.0);
}

struct BrokenTimesCase {
    const char* name;
    std::vector<double> times;
    TimeSource given;
    // Frames per second used when the given times are unusable; 0 means there is no rate to fall
    // back on.
    double nominalRate;
    TimeSource expected;
    bool timesKnown;
};

// Failures name the case, not its bytes.
void PrintTo(const BrokenTimesCase& c, std::ostream* os) { *os << c.name; }

class BrokenTimes : public ::testing::TestWithParam<BrokenTimesCase> {};

TEST_P(BrokenTimes, FallBackToFramesAtTheNominalRate)
{
    const BrokenTimesCase& c = GetParam();
    // Frames 10, 12, 14, ...: every other frame accepted, the times as given.
    std::vector<MotionSample> samples;
    const double rate = 20.0;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        // The path follows the frame numbers, whatever times the case supplies. Frame 10 gives 10
        // / 20 - 0.5 = 0 and each later sample adds 0.1 s, so the first velocity is (-100, -200)
        // and the acceleration is 600.
        const double t = (10.0 + 2.0 * i) / rate - 0.5;
        samples.push_back(MotionSample{10 + 2 * static_cast<int>(i), c.times[i],
                                       {400 - 100 * t, 300 - 200 * t + 0.5 * 600 * t * t}});
    }
    const MotionFit fit = fitMotion(samples, MotionTiming{c.given, c.nominalRate});
    EXPECT_EQ(fit.timeSource, c.expected);
    // There is one time per sample even when no time is known, so the two lists can be walked by
    // the same index.
    ASSERT_EQ(fit.times.size(), samples.size());
    if (!c.timesKnown) {
        EXPECT_FALSE(fit.duration);
        EXPECT_FALSE(fit.acceleration);
        EXPECT_FALSE(fit.meanSpeed);
        return;
    }
    if (c.expected == TimeSource::Frames) {
        // The fallback replaces the whole list, not just the bad entry, and counts from frame 0 of
        // the clip: frames 10 and 12 at 20 fps become 0.5 and 0.6 s.
        for (std::size_t i = 0; i < samples.size(); ++i)
            EXPECT_DOUBLE_EQ(fit.times[i], samples[i].frameIndex / c.nominalRate);
        // The path was made at 20 fps, so the nominal rate gives the true figures.
        ASSERT_TRUE(fit.acceleration);
        EXPECT_NEAR(fit.acceleration->y, 600.0, 1e-6);
        EXPECT_NEAR(fit.firstVelocity->x, -100.0, 1e-6);
    } else {
        // Usable times come back unchanged. The motion figures are not checked here, because the
        // path was drawn at steps of 0.1 s while these times may be spaced differently.
        EXPECT_EQ(fit.times, c.times);
    }
}

// Times count as usable only if each is a number greater than the one before: a repeat, a step
// back or a NaN is enough to drop them all. Without a nominal rate either, the source still reads
// as frames but no figure that needs time is given.
INSTANTIATE_TEST_SUITE_P(
    Times, BrokenTimes,
    ::testing::Values(
        BrokenTimesCase{"IncreasingTimesAreKept", {0.0, 0.1, 0.25, 0.3, 0.41}, TimeSource::Video, 20.0,
                        TimeSource::Video, true},
        BrokenTimesCase{"RepeatedTimeFallsBack", {0.0, 0.1, 0.1, 0.3, 0.4}, TimeSource::Video, 20.0,
                        TimeSource::Frames, true},
        BrokenTimesCase{"AllTimesEqualFallBack", {0.0, 0.0, 0.0, 0.0, 0.0}, TimeSource::Video, 20.0,
                        TimeSource::Frames, true},
        BrokenTimesCase{"TimeGoingBackFallsBack", {0.0, 0.1, 0.2, 0.15, 0.4}, TimeSource::Video, 20.0,
                        TimeSource::Frames, true},
        BrokenTimesCase{"UnknownTimeFallsBack", {0.0, 0.1, NAN, 0.3, 0.4}, TimeSource::Video, 20.0,
                        TimeSource::Frames, true},
        BrokenTimesCase{"WithoutANominalRateNoTimeIsKnown", {0.0, 0.0, 0.0, 0.0}, TimeSource::Video, 0.0,
                        TimeSource::Frames, false},
        BrokenTimesCase{"FrameRateTimesAreKept", {0.5, 0.6, 0.7, 0.8}, TimeSource::FrameRate, 20.0,
                        TimeSource::FrameRate, true}),
    [](const ::testing::TestParamInfo<BrokenTimesCase>& info) { return info.param.name; });

} // namespace
