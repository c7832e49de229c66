// The motion analysis over synthetic point lists with known physics: where the track
// is cut into flights, what the contacts and restitution come out as, which flights
// are ballistic and which is the main one, the pendulum's and the roll's figures, the
// model chosen and the document that describes it all.
#include "motion/flight_split.h"
#include "motion/motion_analysis.h"
#include "motion/motion_json.h"
#include "motion/position_noise.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <vector>

using namespace bt;

namespace {

using nlohmann::json;

constexpr double kFps = 30.0;
const MotionTiming kTiming{TimeSource::Video, kFps};

// A path: the true centre at time t.
using Path = std::function<cv::Point2d(double)>;

// The path sampled at every frame from `first` to `last`, skipping `missing`, with
// Gaussian noise of `noise` px on each coordinate; one segment.
std::vector<TrackPoint> sampled(const Path& path, int first, int last, double noise,
                                const std::set<int>& missing = {}, unsigned seed = 1)
{
    cv::RNG random(seed);
    std::vector<TrackPoint> points;
    for (int f = first; f <= last; ++f) {
        if (missing.count(f))
            continue;
        const double t = f / kFps;
        const cv::Point2d p = path(t) + cv::Point2d(random.gaussian(noise), random.gaussian(noise));
        points.push_back(TrackPoint{MotionSample{f, t, p}, 0, std::nullopt, std::nullopt});
    }
    return points;
}

// Free flight from `start` at time `t0`.
Path flight(cv::Point2d start, cv::Point2d velocity, double gravity, double t0 = 0.0)
{
    return [=](double t) {
        const double s = t - t0;
        return start + velocity * s + cv::Point2d(0.0, 0.5 * gravity * s * s);
    };
}

// Bounces on a floor at `floorY`, keeping `restitution` of the vertical speed; the
// times of the bounces go to `contacts`.
Path bouncing(cv::Point2d start, cv::Point2d velocity, double gravity, double floorY, double restitution,
              std::vector<double>* contacts = nullptr)
{
    // The flights' start times, positions and velocities, worked out once.
    struct Leg {
        double t0;
        cv::Point2d p0, v0;
    };
    std::vector<Leg> legs{{0.0, start, velocity}};
    for (int bounce = 0; bounce < 8; ++bounce) {
        const Leg& leg = legs.back();
        const double a = 0.5 * gravity, b = leg.v0.y, c = leg.p0.y - floorY;
        const double impact = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
        const double t = leg.t0 + impact;
        const cv::Point2d p(leg.p0.x + leg.v0.x * impact, floorY);
        const cv::Point2d v(leg.v0.x, -restitution * (leg.v0.y + gravity * impact));
        legs.push_back({t, p, v});
        if (contacts)
            contacts->push_back(t);
    }
    return [=](double t) {
        std::size_t k = 0;
        while (k + 1 < legs.size() && legs[k + 1].t0 <= t)
            ++k;
        const double s = t - legs[k].t0;
        return legs[k].p0 + legs[k].v0 * s + cv::Point2d(0.0, 0.5 * gravity * s * s);
    };
}

MotionAnalysis analyse(const std::vector<TrackPoint>& points, AnalysisOptions options = {})
{
    return analyseMotion(points, kTiming, options);
}

double relativeError(double measured, double truth)
{
    return std::abs(measured - truth) / std::abs(truth);
}

// ---- flights and contacts -------------------------------------------------------------

struct BounceCase {
    const char* name;
    cv::Point2d velocity;
    double gravity;
    double restitution;
    double noise;
    int lastFrame;            // before the bounces come too fast to leave three points a flight
    double gravityTolerance;  // relative, for flights of 10 points or more
};

void PrintTo(const BounceCase& c, std::ostream* os) { *os << c.name; }

class Bounces : public ::testing::TestWithParam<BounceCase> {};

TEST_P(Bounces, ContactsAtTheBouncesWithTheirRestitutionAndGravityPerFlight)
{
    const BounceCase& c = GetParam();
    std::vector<double> truth;
    const Path path = bouncing({40, 60}, c.velocity, c.gravity, 340, c.restitution, &truth);
    const MotionAnalysis analysis = analyse(sampled(path, 0, c.lastFrame, c.noise));

    // The bounces within the track, and each found within half a frame.
    std::vector<double> inside;
    for (double t : truth)
        if (t < c.lastFrame / kFps)
            inside.push_back(t);
    ASSERT_EQ(analysis.contacts.size(), inside.size());
    ASSERT_EQ(analysis.flights.size(), inside.size() + 1);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const Contact& contact = analysis.contacts[i];
        EXPECT_NEAR(contact.time, inside[i], 0.5 / kFps) << "contact " << i;
        EXPECT_EQ(contact.surface, Surface::Floor) << "contact " << i;
        ASSERT_TRUE(contact.restitution);
        EXPECT_LT(relativeError(*contact.restitution, c.restitution), 0.03) << "contact " << i;
    }
    for (const Flight& flight : analysis.flights) {
        if (flight.fit.points < 10)
            continue;
        EXPECT_TRUE(flight.ballistic) << "flight from frame " << *flight.fit.firstFrame;
        EXPECT_LT(relativeError(flight.fit.acceleration->y, c.gravity), c.gravityTolerance)
            << "flight from frame " << *flight.fit.firstFrame << ": " << flight.fit.acceleration->y;
    }
    ASSERT_TRUE(analysis.mainFlight);
    EXPECT_EQ(analysis.model, MotionModel::Flight);
}

INSTANTIATE_TEST_SUITE_P(
    Floors, Bounces,
    // With 0.3 px of noise a 10-point flight's gravity is known to 3% (one standard
    // error), so the 1% holds only for sub-pixel centres.
    ::testing::Values(BounceCase{"LivelyBallExactCentres", {180, 0}, 900, 0.8, 0.0, 89, 0.01},
                      BounceCase{"LivelyBallSubPixelNoise", {180, 0}, 900, 0.8, 0.1, 89, 0.01},
                      BounceCase{"DeadBallThrownUp", {150, -300}, 1200, 0.55, 0.1, 72, 0.01},
                      BounceCase{"NoiseOfWholePixels", {200, 0}, 900, 0.7, 0.3, 89, 0.06}),
    [](const ::testing::TestParamInfo<BounceCase>& info) { return info.param.name; });

TEST(Contacts, AWallReversesTheHorizontalSpeedAndTellsItsRestitution)
{
    // Thrown to the right into a wall at x = 500 that returns 60% of the speed across it.
    const double hit = (500.0 - 100.0) / 400.0;
    const Path path = [hit](double t) {
        const cv::Point2d start(100, 100);
        const double y = start.y - 200 * t + 0.5 * 800 * t * t;
        return cv::Point2d(t < hit ? start.x + 400 * t : 500 - 0.6 * 400 * (t - hit), y);
    };
    const MotionAnalysis analysis = analyse(sampled(path, 0, 50, 0.1));
    ASSERT_EQ(analysis.contacts.size(), 1u);
    EXPECT_EQ(analysis.contacts[0].surface, Surface::Wall);
    EXPECT_NEAR(analysis.contacts[0].time, hit, 0.5 / kFps);
    EXPECT_LT(relativeError(*analysis.contacts[0].restitution, 0.6), 0.03);
    // Gravity goes on through a wall: both flights are ballistic.
    for (const Flight& flight : analysis.flights)
        EXPECT_TRUE(flight.ballistic);
}

struct GapCase {
    const char* name;
    std::set<int> missing;
    int missedFrames;
    bool newSegment; // the tracker lost the ball between the two halves
    std::size_t flights;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class Gaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(Gaps, CutAFlightOnlyWhenLongerThanMissedFramesOrAtANewSegment)
{
    const GapCase& c = GetParam();
    std::vector<TrackPoint> points = sampled(flight({600, 300}, {-300, -500}, 900), 0, 35, 0.1, c.missing);
    if (c.newSegment)
        for (TrackPoint& point : points)
            point.segment = point.sample.frameIndex >= 18 ? 1 : 0;
    AnalysisOptions options;
    options.missedFrames = c.missedFrames;
    const MotionAnalysis analysis = analyse(points, options);
    ASSERT_EQ(analysis.flights.size(), c.flights);
    EXPECT_TRUE(analysis.contacts.empty());
    for (const Flight& flight : analysis.flights)
        EXPECT_FALSE(flight.span.contactBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, Gaps,
    ::testing::Values(GapCase{"NoGap", {}, 5, false, 1},
                      GapCase{"FiveMissingOfFive", {14, 15, 16, 17, 18}, 5, false, 1},
                      GapCase{"SixMissingOfFive", {14, 15, 16, 17, 18, 19}, 5, false, 2},
                      GapCase{"TwoMissingOfOne", {14, 15}, 1, false, 2},
                      GapCase{"NewSegmentWithoutMissingFrames", {}, 5, true, 2}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

TEST(Contacts, AHintIsRefinedToTheBounceAndAHintWithoutOneIsDropped)
{
    std::vector<double> truth;
    const Path path = bouncing({40, 200}, {150, 0}, 900, 340, 0.8, &truth);
    const std::vector<TrackPoint> points = sampled(path, 0, 40, 0.1);
    // The first bounce falls between frames; hint two frames late, and at the top of
    // the next flight where nothing happened.
    const int bounceFrame = static_cast<int>(std::ceil(truth[0] * kFps));
    AnalysisOptions options;
    options.contactHints = {bounceFrame + 2, 32};
    const MotionAnalysis analysis = analyse(points, options);
    ASSERT_EQ(analysis.contacts.size(), 1u);
    EXPECT_NEAR(analysis.contacts[0].time, truth[0], 0.5 / kFps);
    EXPECT_EQ(analysis.flights[1].fit.firstFrame, bounceFrame);
}

TEST(Contacts, ASmoothPathIsNotCutWhateverItsLength)
{
    // A long throw with whole-pixel centres: the rounding is the only noise.
    std::vector<TrackPoint> points = sampled(flight({1200, 700}, {-250, -900}, 700), 0, 80, 0.0);
    for (TrackPoint& point : points)
        point.sample.centre = cv::Point2d(std::round(point.sample.centre.x), std::round(point.sample.centre.y));
    const MotionAnalysis analysis = analyse(points);
    EXPECT_EQ(analysis.flights.size(), 1u);
    EXPECT_TRUE(analysis.flights[0].ballistic);
    EXPECT_LT(relativeError(analysis.main.acceleration->y, 700), 0.01);
}

TEST(PositionNoise, MeasuresTheScatterAndNotThePath)
{
    // A fast throw with 0.8 px of noise, and one bounce that should not count.
    const Path path = bouncing({40, 60}, {300, 0}, 1500, 340, 0.8);
    const double noise = positionNoisePx([&] {
        std::vector<MotionSample> samples;
        for (const TrackPoint& p : sampled(path, 0, 60, 0.8))
            samples.push_back(p.sample);
        return samples;
    }());
    EXPECT_NEAR(noise, 0.8, 0.15);
    // Exact points are given the floor, not zero.
    std::vector<MotionSample> exact;
    for (const TrackPoint& p : sampled(path, 0, 20, 0.0))
        exact.push_back(p.sample);
    EXPECT_EQ(positionNoisePx(exact), kNoiseFloorPx);
}

// ---- which flights are ballistic ------------------------------------------------------

struct BallisticCase {
    const char* name;
    Path path;
    bool ballistic;
    bool falls;
};

void PrintTo(const BallisticCase& c, std::ostream* os) { *os << c.name; }

class Ballistic : public ::testing::TestWithParam<BallisticCase> {};

TEST_P(Ballistic, OnlyAFlightThatAcceleratesDownAndFitsWithinTheNoise)
{
    const BallisticCase& c = GetParam();
    AnalysisOptions options;
    options.model = MotionModel::Flight;
    const MotionAnalysis analysis = analyse(sampled(c.path, 0, 24, 0.2), options);
    ASSERT_EQ(analysis.flights.size(), 1u);
    EXPECT_EQ(analysis.flights[0].ballistic, c.ballistic);
    EXPECT_EQ(analysis.flights[0].falls, c.falls);
    EXPECT_EQ(analysis.mainFlight.has_value(), c.ballistic);
}

INSTANTIATE_TEST_SUITE_P(
    Flights, Ballistic,
    ::testing::Values(
        BallisticCase{"Throw", flight({100, 300}, {200, -400}, 900), true, true},
        // Within 20 degrees of down: a camera tilted by 15 degrees.
        BallisticCase{"TiltedCamera", [](double t) { return cv::Point2d(100 + 200 * t + 0.5 * 240 * t * t,
                                                                        300 - 400 * t + 0.5 * 900 * t * t); },
                      true, true},
        BallisticCase{"AcceleratesUpwards", flight({100, 300}, {200, 100}, -900), false, false},
        BallisticCase{"AcceleratesSideways", [](double t) { return cv::Point2d(100 + 300 * t - 0.5 * 600 * t * t,
                                                                               300 + 5 * t); },
                      false, false},
        BallisticCase{"SteadyIsTooSmallToHaveADirection", flight({100, 300}, {250, 0}, 0), true, false},
        BallisticCase{"WobblesFarBeyondTheNoise",
                      [](double t) { return cv::Point2d(100 + 200 * t, 300 - 400 * t + 450 * t * t +
                                                                             6 * std::sin(40 * t)); },
                      false, false}),
    [](const ::testing::TestParamInfo<BallisticCase>& info) { return info.param.name; });

TEST(MainFlight, AFallingFlightOutranksALongerSteadyOne)
{
    // The ball rolls steadily for 40 frames, then after a gap is thrown for 20.
    std::vector<TrackPoint> points = sampled(flight({100, 400}, {100, 0}, 0), 0, 39, 0.1);
    const std::vector<TrackPoint> thrown = sampled(flight({300, 400}, {150, -500}, 900, 50 / kFps), 50, 69, 0.1);
    points.insert(points.end(), thrown.begin(), thrown.end());
    AnalysisOptions options;
    options.model = MotionModel::Flight;
    const MotionAnalysis analysis = analyse(points, options);
    ASSERT_EQ(analysis.flights.size(), 2u);
    EXPECT_TRUE(analysis.flights[0].ballistic);
    EXPECT_FALSE(analysis.flights[0].falls);
    ASSERT_EQ(analysis.mainFlight, 1);
    EXPECT_EQ(analysis.main.firstFrame, 50);
    EXPECT_LT(relativeError(analysis.main.acceleration->y, 900), 0.01);
}

// ---- pendulum -------------------------------------------------------------------------

// A damped pendulum of `length` px from a pivot at (320, 20): the angle decays with
// `gamma` and swings at `omega`, both per second.
Path pendulum(double length, double amplitudeRad, double omega, double gamma)
{
    return [=](double t) {
        const double angle = amplitudeRad * std::exp(-gamma * t) * std::cos(omega * t);
        return cv::Point2d(320 + length * std::sin(angle), 20 + length * std::cos(angle));
    };
}

TEST(Pendulum, PeriodDampingPivotAndAmplitudeOfADampedSwing)
{
    const double omega = 2 * CV_PI / 1.6, gamma = 0.08;
    const MotionAnalysis analysis = analyse(sampled(pendulum(250, 0.3, omega, gamma), 0, 200, 0.3));
    ASSERT_EQ(analysis.model, MotionModel::Pendulum) << analysis.reason;
    ASSERT_TRUE(analysis.pendulum);
    const PendulumFit& fit = *analysis.pendulum;
    EXPECT_LT(relativeError(fit.periodS, 1.6), 0.001) << fit.periodS;
    ASSERT_TRUE(fit.periodStderrS);
    EXPECT_LT(*fit.periodStderrS, 0.002);
    EXPECT_LT(relativeError(fit.dampingRatio, gamma / std::hypot(omega, gamma)), 0.05) << fit.dampingRatio;
    ASSERT_TRUE(fit.decayTimeS);
    EXPECT_LT(relativeError(*fit.decayTimeS, 1 / gamma), 0.05);
    ASSERT_TRUE(fit.pivot && fit.lengthPx && fit.amplitudeDeg);
    EXPECT_NEAR(fit.pivot->x, 320, 2.0);
    EXPECT_NEAR(fit.pivot->y, 20, 3.0);
    EXPECT_LT(relativeError(*fit.lengthPx, 250), 0.01);
    EXPECT_NEAR(*fit.amplitudeDeg, 0.3 * 180 / CV_PI, 0.5);
    // A string makes no contact and a pendulum is no free flight.
    EXPECT_TRUE(analysis.contacts.empty());
    EXPECT_FALSE(analysis.mainFlight);
    EXPECT_FALSE(analysis.pendulumGravity);
}

TEST(Pendulum, GravityFromTheLengthCorrectedForTheAmplitude)
{
    // A 0.8 m pendulum swinging 25 degrees: its period is longer than 2 pi sqrt(L/g)
    // by the series in the amplitude.
    const double length = 0.8, g = 9.81, amplitude = 25 * CV_PI / 180;
    const double small = 2 * CV_PI * std::sqrt(length / g);
    const double period = small * (1 + amplitude * amplitude / 16 + 11 * std::pow(amplitude, 4) / 3072);
    AnalysisOptions options;
    options.pendulumLengthMetres = length;
    const MotionAnalysis analysis =
        analyse(sampled(pendulum(300, amplitude, 2 * CV_PI / period, 0.0), 0, 150, 0.2), options);
    ASSERT_TRUE(analysis.pendulumGravity) << analysis.reason;
    EXPECT_LT(relativeError(*analysis.pendulumGravity, g), 0.005) << *analysis.pendulumGravity;
    // Taken as a small swing, the same period would give a gravity 2.4% low.
    const double uncorrected = 4 * CV_PI * CV_PI * length / (period * period);
    EXPECT_GT(relativeError(uncorrected, g), 0.02);
}

TEST(Pendulum, ABallBouncingInPlaceIsNoSwing)
{
    // Up and down on the spot: y oscillates like |sin|, with a cusp at every bounce.
    const MotionAnalysis analysis = analyse(sampled(bouncing({320, 100}, {0, 0}, 900, 340, 0.95), 0, 120, 0.2));
    EXPECT_EQ(analysis.model, MotionModel::Flight) << analysis.reason;
    EXPECT_FALSE(analysis.pendulum);
    EXPECT_GE(analysis.contacts.size(), 3u);
}

// ---- rolling --------------------------------------------------------------------------

TEST(Rolling, DecelerationAlongTheLineAndTheCoefficientWithAScale)
{
    // Slowing from 400 px/s at 150 px/s^2 along a line 10 degrees off the horizontal.
    const cv::Point2d direction(std::cos(0.1745), std::sin(0.1745));
    const Path path = [direction](double t) { return cv::Point2d(50, 200) + direction * (400 * t - 75 * t * t); };
    AnalysisOptions options;
    options.pixelsPerMetre = 500;
    const MotionAnalysis analysis = analyse(sampled(path, 0, 60, 0.3), options);
    ASSERT_EQ(analysis.model, MotionModel::Rolling) << analysis.reason;
    ASSERT_TRUE(analysis.rolling);
    EXPECT_LT(relativeError(analysis.rolling->decelerationPx, 150), 0.01) << analysis.rolling->decelerationPx;
    EXPECT_NEAR(analysis.rolling->angleFromHorizontalDeg, 10, 0.2);
    const json document = json::parse(motionJsonText(analysis, TrackReport{}, 61));
    EXPECT_NEAR(document["rolling"]["deceleration_m_s2"].get<double>(), 0.3, 0.003);
    EXPECT_NEAR(document["rolling"]["coefficient"].get<double>(), 0.3 / 9.80665, 0.0003);
}

TEST(Rolling, TheFramesAfterTheBallStoppedLeaveItsDecelerationAlone)
{
    // Slowing from 300 px/s at 150 px/s^2, so stopped at 2 s (frame 60 at 30 fps), then
    // lying still, its centre measured to a fiftieth of a pixel, for half a second more.
    const cv::Point2d direction(1.0, 0.0);
    const Path path = [direction](double t) {
        const double rolled = std::min(t, 2.0);
        return cv::Point2d(50, 200) + direction * (300 * rolled - 75 * rolled * rolled);
    };
    const MotionAnalysis analysis = analyse(sampled(path, 0, 75, 0.02));
    ASSERT_EQ(analysis.model, MotionModel::Rolling) << analysis.reason;
    ASSERT_TRUE(analysis.rolling);
    EXPECT_LT(relativeError(analysis.rolling->decelerationPx, 150), 0.02) << analysis.rolling->decelerationPx;
    EXPECT_LE(analysis.rolling->lastFrame, 62);
    EXPECT_GE(analysis.rolling->lastFrame, 55);
}

TEST(Rolling, AStraightFallIsAFlightNotARoll)
{
    const MotionAnalysis analysis = analyse(sampled(flight({200, 30}, {0, 50}, 800), 0, 20, 0.2));
    EXPECT_EQ(analysis.model, MotionModel::Flight) << analysis.reason;
    EXPECT_FALSE(analysis.rolling);
    ASSERT_TRUE(analysis.mainFlight);
    EXPECT_TRUE(analysis.flights[*analysis.mainFlight].falls);
}

// ---- the model key ----------------------------------------------------------------------

TEST(Model, ASettingOverridesTheChoiceAndSaysSo)
{
    const std::vector<TrackPoint> swing = sampled(pendulum(250, 0.3, 2 * CV_PI / 1.6, 0.0), 0, 150, 0.2);
    AnalysisOptions asFlight;
    asFlight.model = MotionModel::Flight;
    const MotionAnalysis flights = analyse(swing, asFlight);
    EXPECT_EQ(flights.model, MotionModel::Flight);
    EXPECT_FALSE(flights.pendulum);
    EXPECT_EQ(flights.reason, "The \"motion model\" setting names it.");

    // A throw forced to be a pendulum: no swing to fit, and no flight counts.
    AnalysisOptions asPendulum;
    asPendulum.model = MotionModel::Pendulum;
    const MotionAnalysis thrown = analyse(sampled(flight({100, 300}, {200, -400}, 900), 0, 24, 0.2), asPendulum);
    EXPECT_EQ(thrown.model, MotionModel::Pendulum);
    EXPECT_FALSE(thrown.pendulum);
    EXPECT_FALSE(thrown.mainFlight);
    EXPECT_FALSE(thrown.main.acceleration);
}

// ---- the document -------------------------------------------------------------------------

TEST(AnalysisDocument, FlightsContactsAndTheMainFlightAtTheTop)
{
    const Path path = bouncing({40, 60}, {180, 0}, 900, 340, 0.8);
    AnalysisOptions options;
    options.pixelsPerMetre = 100;
    const MotionAnalysis analysis = analyse(sampled(path, 0, 89, 0.1), options);
    const json d = json::parse(motionJsonText(analysis, TrackReport{}, 90));
    EXPECT_EQ(d["model"], "flight");
    EXPECT_TRUE(d["model_reason"].is_string());
    ASSERT_TRUE(d["flights"].is_array());
    ASSERT_EQ(d["flights"].size(), analysis.flights.size());
    ASSERT_TRUE(d["main_flight"].is_number_integer());
    const json& main = d["flights"][d["main_flight"].get<int>()];
    // The top-level figures are the main flight's.
    for (const char* key : {"points", "first_frame", "last_frame", "launch_speed_px_s", "launch_angle_deg",
                            "rms_residual_px", "acceleration_px_s2", "gravity_m_s2", "gravity_m_s2_stderr"})
        EXPECT_EQ(d[key], main[key]) << key;
    EXPECT_TRUE(main["ballistic"].get<bool>());
    EXPECT_NEAR(main["gravity_m_s2"].get<double>(), 9.0, 0.09);
    ASSERT_EQ(d["contacts"].size(), analysis.contacts.size());
    for (const json& contact : d["contacts"]) {
        for (const char* key : {"frame", "time_s", "speed_before_px_s", "speed_after_px_s", "speed_before_m_s",
                                "speed_after_m_s", "restitution"})
            EXPECT_TRUE(contact[key].is_number()) << key;
        EXPECT_NEAR(contact["speed_before_m_s"].get<double>(), contact["speed_before_px_s"].get<double>() / 100,
                    1e-9);
        EXPECT_EQ(contact["surface"], "floor");
    }
    EXPECT_TRUE(d["pendulum"].is_null());
    EXPECT_TRUE(d["rolling"].is_null());
    EXPECT_EQ(d["ballistic_test"]["max_angle_from_down_deg"], kBallisticAngleDeg);
}

TEST(AnalysisDocument, NoBallisticFlightLeavesTheTopLevelFitNull)
{
    const MotionAnalysis analysis = analyse(sampled(flight({100, 300}, {200, 100}, -900), 0, 24, 0.2));
    const json d = json::parse(motionJsonText(analysis, TrackReport{}, 25));
    ASSERT_TRUE(d["main_flight"].is_null());
    EXPECT_EQ(d["points"], 0);
    EXPECT_EQ(d["track_points"], 25);
    for (const char* key : {"first_frame", "acceleration_px_s2", "launch_speed_px_s", "launch_angle_deg",
                            "rms_residual_px", "gravity_m_s2", "duration_s", "mean_speed_px_s"})
        EXPECT_TRUE(d[key].is_null()) << key;
    ASSERT_EQ(d["flights"].size(), 1u);
    EXPECT_FALSE(d["flights"][0]["ballistic"].get<bool>());
    EXPECT_TRUE(d["flights"][0]["acceleration_px_s2"].is_array());
}

TEST(AnalysisDocument, PendulumFiguresWithAndWithoutALength)
{
    const std::vector<TrackPoint> swing = sampled(pendulum(250, 0.3, 2 * CV_PI / 1.6, 0.05), 0, 150, 0.2);
    const json without = json::parse(motionJsonText(analyse(swing), TrackReport{}, 151));
    EXPECT_EQ(without["model"], "pendulum");
    for (const char* key : {"period_s", "period_stderr_s", "amplitude_px", "amplitude_deg", "damping_ratio",
                            "decay_time_s"})
        EXPECT_TRUE(without["pendulum"][key].is_number()) << key;
    EXPECT_TRUE(without["pendulum"]["gravity_m_s2"].is_null());
    AnalysisOptions options;
    options.pendulumLengthMetres = 0.6;
    const json with = json::parse(motionJsonText(analyse(swing, options), TrackReport{}, 151));
    EXPECT_TRUE(with["pendulum"]["gravity_m_s2"].is_number());
}

} // namespace
