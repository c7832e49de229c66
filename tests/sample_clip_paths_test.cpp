// The sample-clip tool's paths as pure functions: the centre each path gives at a
// known time, from the keys as the tool resolves them.
#include "tools/sample_clip/params.h"
#include "tools/sample_clip/paths.h"
#include "tools/sample_clip/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bt::clip::ClipParams;

ClipParams paramsOf(const std::vector<std::string>& keys)
{
    return bt::clip::resolveParams(bt::clip::parseKeyValues(keys));
}

struct PathCase {
    const char* name;
    std::vector<std::string> keys;
    double frame;
    cv::Point2d centre;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SampleClipPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SampleClipPath, GivesTheCentreAtThatTime)
{
    const PathCase& c = GetParam();
    const ClipParams p = paramsOf(c.keys);
    const cv::Point2d centre = p.path(p, c.frame);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-6);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-6);
}

const double kSin30 = 0.5;
const double kCos30 = std::sqrt(3.0) / 2;

INSTANTIATE_TEST_SUITE_P(
    Paths, SampleClipPath,
    ::testing::Values(
        // 640x360, radius 12: x from 606 at frame 5 to 34 at frame 54, y = 0.1 x + 148.
        PathCase{"LineStartsAtX0OnItsSlope", {}, 5, {606, 208.6}},
        PathCase{"LineEndsAtX1", {}, 54, {34, 151.4}},
        PathCase{"LineHalfwayInX", {"enter=0", "exit=10", "x0=100", "x1=200", "slope=0", "intercept=50"}, 5,
                 {150, 50}},
        PathCase{"LineWithNoSpanStaysAtX0", {"enter=7", "exit=7", "x0=100", "slope=0", "intercept=50"}, 9,
                 {100, 50}},
        // Default throw: back at launch height after the flight, top at height/4 at mid-flight.
        PathCase{"BallisticLandsAtLaunchHeight", {"path=ballistic"}, 54, {34, 326}},
        PathCase{"BallisticPeaksAtAQuarterHeight", {"path=ballistic"}, 29.5, {320, 90}},
        PathCase{"BallisticFallsHalfGTSquared",
                 {"path=ballistic", "enter=0", "fps=10", "launch_x=10", "launch_y=20", "vx=30", "vy=-40",
                  "gravity=100"},
                 20, {70, 20 - 80 + 200}},
        PathCase{"StraightHalfway",
                 {"path=straight", "enter=0", "exit=8", "x0=0", "y0=100", "x1=80", "y1=20"}, 2, {20, 80}},
        // Dropped from 284 px above the floor at 900 px/s^2: it lands after sqrt(2 * 284 / 900) s
        // and leaves with 0.8 of its speed; one second after launch it is up again at y 245.43.
        PathCase{"BounceBeforeTheFloor",
                 {"path=bounce", "launch_x=40", "launch_y=60", "vx=180", "vy=0", "gravity=900"}, 15,
                 {112, 60 + 450 * 0.16}},
        PathCase{"BounceRisesWithRestitutionOfItsSpeed",
                 {"path=bounce", "launch_x=40", "launch_y=60", "vx=180", "vy=0", "gravity=900"}, 30,
                 {220, 245.43146891619762}},
        PathCase{"BounceNeverBelowTheFloor",
                 {"path=bounce", "launch_x=40", "launch_y=60", "vx=0", "vy=0", "gravity=900",
                  "restitution=0", "frames=200"},
                 150, {40, 344}},
        // Pivot (320, 0), length 216, amplitude 30 degrees, period 2 s at 25 fps from frame 5.
        PathCase{"PendulumStartsAtItsAmplitude", {"path=pendulum"}, 5, {320 + 216 * kSin30, 216 * kCos30}},
        PathCase{"PendulumBelowThePivotAtAQuarterPeriod", {"path=pendulum"}, 17.5, {320, 216}},
        PathCase{"PendulumOnTheOtherSideAtHalfAPeriod", {"path=pendulum"}, 30,
                 {320 - 216 * kSin30, 216 * kCos30}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

struct BadKeysCase {
    const char* name;
    std::vector<std::string> keys;
    std::string message;
};

void PrintTo(const BadKeysCase& c, std::ostream* os) { *os << c.name; }

class SampleClipBadKeys : public ::testing::TestWithParam<BadKeysCase> {};

TEST_P(SampleClipBadKeys, AreRefusedWithTheirReason)
{
    const BadKeysCase& c = GetParam();
    try {
        paramsOf(c.keys);
        ADD_FAILURE() << "accepted";
    } catch (const bt::clip::UsageError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SampleClipBadKeys,
    ::testing::Values(BadKeysCase{"UnknownKey", {"colour=red"}, "unknown key 'colour'"},
                      BadKeysCase{"NoEquals", {"frames"}, "expected key=value, got 'frames'"},
                      BadKeysCase{"NotANumber", {"fps=fast"}, "bad value for fps: 'fast'"},
                      BadKeysCase{"NotAnInteger", {"frames=2.5"}, "bad integer for frames: '2.5'"},
                      BadKeysCase{"UnknownPath", {"path=spiral"}, "unknown path 'spiral'"},
                      BadKeysCase{"RestitutionAboveOne", {"restitution=1.5"},
                                  "period must be positive, restitution within [0, 1], flicker within [0, 1)"}),
    [](const ::testing::TestParamInfo<BadKeysCase>& info) { return info.param.name; });

} // namespace

// The scenes' pieces of motion, and the contacts found between them.
namespace {

using bt::clip::Trajectory;

struct MotionCase {
    const char* name;
    Trajectory (*build)();
    double t;
    cv::Point2d centre;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

class SampleClipMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(SampleClipMotion, PutsTheBallWhereThePhysicsDoes)
{
    const MotionCase& c = GetParam();
    const Trajectory path = c.build();
    const int piece = bt::clip::pieceAt(path, c.t);
    ASSERT_GE(piece, 0) << "no piece holds t = " << c.t;
    const cv::Point2d centre = bt::clip::positionIn(path.pieces[piece], c.t);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-6);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-6);
}

Trajectory drop()
{
    // 100 px above the floor at 800 px/s^2: down in 0.5 s at 400 px/s, up again at half that.
    Trajectory path;
    bt::clip::addFlight(path, {50, 200}, {20, 0}, 800, 0.0);
    bt::clip::bounceOnFloor(path, 300, 0.5, 800, 0.5, 100, 10.0);
    return path;
}

Trajectory roll()
{
    Trajectory path;
    bt::clip::addRoll(path, {10, 100}, 300, 100, 1.0, 10.0);
    return path;
}

Trajectory swing()
{
    bt::clip::Swing swing;
    swing.pivot = {100, 0};
    swing.length = 200;
    swing.amplitude = CV_PI / 6;
    swing.period = 2.0;
    swing.damping = 0.1;
    Trajectory path;
    bt::clip::addSwing(path, swing, 0.0, 10.0);
    return path;
}

// exp(-T / decay) with decay = 1 / (zeta * omega_n) and omega_n = (2 pi / T) / sqrt(1 - zeta^2).
const double kSwingShrink = std::exp(-2 * CV_PI * 0.1 / std::sqrt(1 - 0.01));

INSTANTIATE_TEST_SUITE_P(
    Motion, SampleClipMotion,
    ::testing::Values(MotionCase{"FlightFallsHalfGTSquared", drop, 0.25, {55, 225}},
                      MotionCase{"BounceLandsOnTheFloor", drop, 0.5, {60, 300}},
                      MotionCase{"BounceRisesAtHalfItsSpeed", drop, 0.75, {65, 300 - 200 * 0.25 + 400 * 0.0625}},
                      MotionCase{"SecondBounceAtHalfThePreviousFlight", drop, 1.25, {75, 300}},
                      MotionCase{"RollSlowsEvenly", roll, 2.0, {10 + 300 - 50, 100}},
                      MotionCase{"RollStopsWhereItsSpeedRunsOut", roll, 4.0, {10 + 450, 100}},
                      MotionCase{"RollThenLiesStill", roll, 9.0, {10 + 450, 100}},
                      MotionCase{"SwingStartsAtItsAmplitude", swing, 0.0, {100 + 100, 200 * std::sqrt(3.0) / 2}},
                      MotionCase{"SwingBelowThePivotAtAQuarterPeriod", swing, 0.5, {100, 200}},
                      MotionCase{"SwingShrinksByItsDampingEachPeriod", swing, 2.0,
                                 {100 + 200 * std::sin(CV_PI / 6 * kSwingShrink),
                                  200 * std::cos(CV_PI / 6 * kSwingShrink)}}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

TEST(SampleClipMotion, BouncesAreContactsWithTheirRestitution)
{
    const Trajectory path = drop();
    // 0.5 s to the floor at 400 px/s, then flights of 0.5, 0.25 and 0.125 s; the next would
    // rise 25^2 / 1600 px, under the 0.5 px that makes it roll.
    const std::vector<double> times = {0.5, 1.0, 1.25, 1.375};
    ASSERT_EQ(path.contacts.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bt::clip::Contact& c = path.contacts[i];
        EXPECT_NEAR(c.time, times[i], 1e-9) << "contact " << i;
        const cv::Point2d before = bt::clip::velocityIn(path.pieces[c.before], c.time);
        const cv::Point2d after = bt::clip::velocityIn(path.pieces[c.after], c.time);
        EXPECT_NEAR(-after.y / before.y, i + 1 < times.size() ? 0.5 : 0.0, 1e-9) << "contact " << i;
        EXPECT_NEAR(after.x, 20, 1e-9) << "contact " << i;
    }
    EXPECT_EQ(path.pieces[path.contacts.back().after].motion, bt::clip::Motion::Roll);
    // The roll slows to rest on the floor.
    EXPECT_EQ(path.pieces.back().motion, bt::clip::Motion::Rest);
    EXPECT_NEAR(path.pieces.back().p0.y, 300, 1e-9);
    EXPECT_NEAR(path.pieces.back().start, 1.375 + 20 / 100.0, 1e-9);
}

TEST(SampleClipMotion, RimContactIsWhereTheBallFirstTouches)
{
    // Dropped onto a point 100 px below it: touches at 10 px above it, after sqrt(2 * 90 / 800) s.
    Trajectory path;
    bt::clip::addFlight(path, {0, 0}, {0, 0}, 800, 0.0);
    const double hit = bt::clip::circleContact(path.pieces.back(), {0, 100}, 10, 5.0);
    EXPECT_NEAR(hit, std::sqrt(2 * 90 / 800.0), 1e-9);
    EXPECT_FALSE(std::isfinite(bt::clip::circleContact(path.pieces.back(), {50, 100}, 10, 5.0)));
}

} // namespace
