// The sample-clip tool's paths as pure functions: the centre each path gives at a
// known time, from the keys as the tool resolves them.
#include "tools/sample_clip/params.h"
#include "tools/sample_clip/paths.h"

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
