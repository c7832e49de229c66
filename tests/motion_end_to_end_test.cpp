// The real tracker with "motion" on, over generated throws, drops and rolls: the
// figures in "motion.json" against the clip's true path and scale.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Right to left, as the classic rules follow a ball: from (370, 210) up to y = 60 and
// back down, frames 5 to 34 at 25 fps. A 28 px ball in a small, short clip keeps the
// runs quick.
const std::vector<std::string> kThrow = {"width=400",    "height=240",   "frames=40", "path=ballistic",
                                         "radius=14",    "launch_x=370", "launch_y=210", "vx=-293",
                                         "vy=-517",      "gravity=892"};
constexpr double kThrowGravity = 892.0;
const double kThrowAngle = std::atan2(517.0, 293.0) * 180.0 / 3.14159265358979323846;
constexpr int kThrowPoints = 30;
constexpr double kThrowDiameterPx = 28.0;

std::vector<std::string> with(std::vector<std::string> keys, const std::vector<std::string>& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

struct MotionRun {
    ProcessResult result;
    json document;
};

MotionRun runMotion(const TempDir& dir, const std::vector<std::string>& clipKeys, const std::string& settings)
{
    makeClip(dir.file("clip.avi"), clipKeys);
    writeFile(dir.file("tracker config.txt"), "motion=true\n" + settings);
    MotionRun run{runTracker(dir.file("clip.avi"), dir.path()), nullptr};
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.err;
    // The plotting library and its fonts stay off the console.
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    run.document = json::parse(readFile(dir.file("motion.json")));
    return run;
}

double relativeError(double measured, double truth)
{
    return std::abs(measured - truth) / std::abs(truth);
}

struct ScaleCase {
    const char* name;
    std::vector<std::string> clipKeys;
    std::string settings;
    int points;                         // frames with the ball
    double gravityPx;                   // the true acceleration in the clip's time
    std::optional<double> gravityMetric;
    double metricTolerance;             // relative
    const char* timeSource;
    const char* scaleSource;            // empty for none
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ThrowFigures : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ThrowFigures, GravityAngleAndScaleMatchTheDrawnThrow)
{
    const ScaleCase& c = GetParam();
    TempDir dir;
    const MotionRun run = runMotion(dir, c.clipKeys, c.settings);
    const json& d = run.document;

    EXPECT_EQ(d["points"], c.points);
    EXPECT_EQ(d["time_source"], c.timeSource);
    ASSERT_TRUE(d["acceleration_px_s2"].is_array());
    EXPECT_LT(relativeError(d["acceleration_px_s2"][1].get<double>(), c.gravityPx), 0.01)
        << d["acceleration_px_s2"];
    EXPECT_NEAR(d["launch_angle_deg"].get<double>(), kThrowAngle, 0.5);
    EXPECT_LT(relativeError(d["ball_diameter_px"].get<double>(), kThrowDiameterPx), 0.05) << d["ball_diameter_px"];
    if (!c.gravityMetric) {
        EXPECT_TRUE(d["scale_source"].is_null());
        EXPECT_TRUE(d["gravity_m_s2"].is_null());
        return;
    }
    EXPECT_EQ(d["scale_source"], c.scaleSource);
    ASSERT_TRUE(d["gravity_m_s2"].is_number());
    EXPECT_LT(relativeError(d["gravity_m_s2"].get<double>(), *c.gravityMetric), c.metricTolerance)
        << d["gravity_m_s2"];
    EXPECT_GT(d["gravity_m_s2_stderr"].get<double>(), 0.0);
    EXPECT_LT(d["gravity_m_s2_stderr"].get<double>(), 0.01 * *c.gravityMetric);
}

// A 22 cm ball drawn 28 px wide: 0.22 / 28 m per pixel.
constexpr double kMetresPerPixel = 0.22 / kThrowDiameterPx;

INSTANTIATE_TEST_SUITE_P(
    Throws, ThrowFigures,
    ::testing::Values(
        ScaleCase{"PixelsOnly", kThrow, "", kThrowPoints, kThrowGravity, std::nullopt, 0, "video", ""},
        ScaleCase{"BallDiameter", kThrow, "ball diameter=0.22\n", kThrowPoints, kThrowGravity,
                  kThrowGravity * kMetresPerPixel, 0.05, "video", "ball diameter"},
        ScaleCase{"BallDiameterWithANarrowBlur", kThrow, "ball diameter=0.22\ngauss=5\n", kThrowPoints, kThrowGravity,
                  kThrowGravity * kMetresPerPixel, 0.05, "video", "ball diameter"},
        ScaleCase{"BallDiameterWithAWideBlur", kThrow, "ball diameter=0.22\ngauss=15\n", kThrowPoints, kThrowGravity,
                  kThrowGravity * kMetresPerPixel, 0.05, "video", "ball diameter"},
        ScaleCase{"PixelsPerMetre", kThrow, "pixels per metre=127.27272727\n", kThrowPoints, kThrowGravity,
                  kThrowGravity * kMetresPerPixel, 0.01, "video", "pixels per metre"},
        // The clip says 25 fps; a frame rate of 50 halves every time and so
        // quadruples the acceleration.
        ScaleCase{"FrameRateOverridesTheVideo", kThrow, "frame rate=50\npixels per metre=127.27272727\n", kThrowPoints,
                  4 * kThrowGravity, 4 * kThrowGravity * kMetresPerPixel, 0.01, "frame rate", "pixels per metre"}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(MotionEndToEnd, FollowModeFitsAThrowToTheRight)
{
    // The classic rules stop a ball that moves right; follow mode keeps it. The same
    // throw as kThrow, mirrored.
    TempDir dir;
    const MotionRun run = runMotion(dir,
                                    {"width=400", "height=240", "frames=40", "path=ballistic", "radius=14",
                                     "launch_x=30", "launch_y=210", "vx=293", "vy=-517", "gravity=892"},
                                    "tracking=follow\nball diameter=0.22\n");
    const json& d = run.document;
    EXPECT_GE(d["points"].get<int>(), 25);
    EXPECT_LT(relativeError(d["acceleration_px_s2"][1].get<double>(), kThrowGravity), 0.01)
        << d["acceleration_px_s2"];
    EXPECT_LT(relativeError(d["gravity_m_s2"].get<double>(), kThrowGravity * kMetresPerPixel), 0.05)
        << d["gravity_m_s2"];
    // The launch figures are those at the first accepted point, which may come a
    // few frames after the ball appears at frame 5.
    const double t = (d["first_frame"].get<int>() - 5) / 25.0;
    const double angle = std::atan2(517.0 - kThrowGravity * t, 293.0) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(d["launch_angle_deg"].get<double>(), angle, 0.5);
    EXPECT_NEAR(d["first_time_s"].get<double>(), d["first_frame"].get<int>() / 25.0, 1e-9);
}

TEST(MotionEndToEnd, VerticalDropFallsStraightDown)
{
    TempDir dir;
    const MotionRun run = runMotion(dir,
                              {"width=320", "height=240", "path=ballistic", "radius=12", "fps=30", "frames=26",
                               "enter=3", "exit=22", "launch_x=160", "launch_y=30", "vx=0", "vy=60", "gravity=600"},
                              "");
    const json& d = run.document;
    // The background model misses a few of the 20 frames while the ball is slow.
    EXPECT_GE(d["points"].get<int>(), 16);
    EXPECT_LT(relativeError(d["acceleration_px_s2"][1].get<double>(), 600.0), 0.01) << d["acceleration_px_s2"];
    EXPECT_NEAR(d["acceleration_px_s2"][0].get<double>(), 0.0, 1.0);
    EXPECT_NEAR(d["launch_angle_deg"].get<double>(), -90.0, 1.0);
}

TEST(MotionEndToEnd, RollingBallHasNoVerticalAcceleration)
{
    TempDir dir;
    const MotionRun run = runMotion(dir, {"width=400", "height=240", "slope=0", "radius=12"}, "");
    const json& d = run.document;
    // A few of the 50 frames lose the ball where it crosses parts of the scene.
    EXPECT_GE(d["points"].get<int>(), 45);
    EXPECT_NEAR(d["acceleration_px_s2"][1].get<double>(), 0.0, 1.0);
    EXPECT_NEAR(d["launch_angle_deg"].get<double>(), 0.0, 0.2);
    // From x = 366 to 34 in 49 frames at 25 fps.
    EXPECT_LT(relativeError(d["launch_speed_px_s"].get<double>(), 332.0 / 49 * 25), 0.01);
    EXPECT_LT(relativeError(d["mean_speed_px_s"].get<double>(), 332.0 / 49 * 25), 0.01);
}

TEST(MotionEndToEnd, NoBallStillWritesEveryFile)
{
    TempDir dir;
    const MotionRun run =
        runMotion(dir, {"ball=0", "frames=20", "width=320", "height=240"}, "ball diameter=0.22\ntrack file=true\n");
    const json& d = run.document;
    EXPECT_EQ(d["points"], 0);
    EXPECT_EQ(d["frames"], 20);
    EXPECT_TRUE(d["launch_speed_px_s"].is_null());
    EXPECT_TRUE(d["gravity_m_s2"].is_null());
    EXPECT_TRUE(d["metres_per_pixel"].is_null());
    EXPECT_EQ(listDir(dir.path()),
              (std::vector<std::string>{"TrackOutput.txt", "ball_path.png", "ball_trail.png", "clip.avi",
                                        "clip.avi.csv", "motion.json", "motion.png", "track.csv",
                                        "tracker config.txt"}));
}

TEST(MotionEndToEnd, MotionJsonThatCannotBeWrittenEndsWithStatusOne)
{
    TempDir dir;
    makeClip(dir.file("clip.avi"), with(kThrow, {"frames=20"}));
    writeFile(dir.file("tracker config.txt"), "motion=true\n");
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("motion.json")));
    const ProcessResult result = runTracker(dir.file("clip.avi"), dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "Error: could not write \"motion.json\"\n");
    EXPECT_TRUE(fileExists(dir.file("TrackOutput.txt")));
}

} // namespace
