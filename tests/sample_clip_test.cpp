// The sample-clip tool's ballistic paths: the ground truth is a free flight with
// the asked-for velocity and gravity, and the ball is drawn where it says.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Centroid of what differs from the empty scene.
cv::Point2d drawnCentre(const cv::Mat& frame, const cv::Mat& scene)
{
    cv::Mat difference;
    cv::absdiff(frame, scene, difference);
    cv::Mat grey;
    cv::cvtColor(difference, grey, cv::COLOR_BGR2GRAY);
    cv::Mat mask;
    // Only differences above 40 count as ball, so small coding differences between the two clips
    // do not pull the centroid.
    cv::threshold(grey, mask, 40, 255, cv::THRESH_BINARY);
    // The flag true makes each non-zero pixel weigh 1, so m00 is the pixel count and brightness
    // has no say in the centre.
    const cv::Moments m = cv::moments(mask, true);
    // With no pixel in the mask this is 0/0; the resulting NaN fails EXPECT_NEAR, so a missing
    // ball cannot pass.
    return {m.m10 / m.m00, m.m01 / m.m00};
}

struct BallisticCase {
    const char* name;
    std::vector<std::string> keys;
    // Has to agree with the rate the keys lead to, since the time step is derived from it.
    double fps;
    cv::Point2d launch;   // expected centre on the first drawn frame
    cv::Point2d velocity; // px/s
    // Positive is downwards, as image y grows towards the bottom.
    double gravity;       // px/s^2
};

// Failures name the case, not its bytes.
void PrintTo(const BallisticCase& c, std::ostream* os) { *os << c.name; }

class BallisticClip : public ::testing::TestWithParam<BallisticCase> {};

TEST_P(BallisticClip, TruthIsFreeFlightAndBallIsDrawnThere)
{
    const BallisticCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> keys = c.keys;
    keys.push_back("path=ballistic");
    makeClip(dir.file("ball.avi"), keys);
    std::vector<std::string> sceneKeys = keys;
    sceneKeys.push_back("ball=0");
    makeClip(dir.file("scene.avi"), sceneKeys);

    const std::vector<ClipCentre> truth = readClipCentres(dir.file("ball.avi.csv"));
    ASSERT_GE(truth.size(), 3u);
    const double dt = 1.0 / c.fps;
    EXPECT_NEAR(truth[0].centre.x, c.launch.x, 1e-3);
    EXPECT_NEAR(truth[0].centre.y, c.launch.y, 1e-3);
    // The truth is printed to 4 decimals; velocity from the first step, gravity from
    // every second difference.
    const cv::Point2d firstStep = truth[1].centre - truth[0].centre;
    EXPECT_NEAR(firstStep.x / dt, c.velocity.x, 0.01 / dt);
    EXPECT_NEAR(firstStep.y / dt - 0.5 * c.gravity * dt, c.velocity.y, 0.01 / dt);
    for (std::size_t i = 1; i + 1 < truth.size(); ++i) {
        const cv::Point2d second = truth[i + 1].centre - 2 * truth[i].centre + truth[i - 1].centre;
        EXPECT_NEAR(second.x, 0.0, 3e-4) << "frame " << truth[i].frame;
        EXPECT_NEAR(second.y / (dt * dt), c.gravity, 3e-4 / (dt * dt)) << "frame " << truth[i].frame;
    }

    cv::VideoCapture ball(dir.file("ball.avi"));
    cv::VideoCapture sceneClip(dir.file("scene.avi"));
    cv::Mat scene;
    ASSERT_TRUE(sceneClip.read(scene));
    cv::Mat frame;
    std::size_t next = 0;
    for (int f = 0; ball.read(frame) && next < truth.size(); ++f) {
        if (f != truth[next].frame)
            continue;
        const cv::Point2d seen = drawnCentre(frame, scene);
        EXPECT_NEAR(seen.x, truth[next].centre.x, 0.5) << "frame " << f;
        EXPECT_NEAR(seen.y, truth[next].centre.y, 0.5) << "frame " << f;
        ++next;
    }
    EXPECT_EQ(next, truth.size()) << "frames with the ball that were never read";
}

// The default throw takes 9 frame steps, T = 9/25 = 0.36 s, over 572 px to the left. A rise of h =
// 326 - 90 = 236 px in T/2 needs a launch speed of 4h/T and a gravity of 8h/T², about 2622 px/s
// and 14568 px/s².
INSTANTIATE_TEST_SUITE_P(
    Paths, BallisticClip,
    ::testing::Values(
        // 640x360, radius 12, frames 5..14 at 25 fps: from (606, 326) up to y = 90
        // and back down on the left.
        BallisticCase{"DefaultThrowPeaksAtAQuarterHeight", {"frames=20"}, 25.0, {606, 326},
                      {-572 / 0.36, -4 * 236 / 0.36}, 8 * 236 / (0.36 * 0.36)},
        BallisticCase{"GivenLaunchDropsStraightDown",
                      {"frames=20", "fps=30", "enter=2", "launch_x=160", "launch_y=40", "vx=0",
                       "vy=0", "gravity=900", "width=320", "height=240"},
                      30.0, {160, 40}, {0, 0}, 900},
        BallisticCase{"GivenLaunchFliesUpAndRight",
                      {"frames=24", "fps=50", "enter=0", "exit=23", "launch_x=40", "launch_y=200",
                       "vx=300", "vy=-400", "gravity=600", "width=320", "height=240"},
                      50.0, {40, 200}, {300, -400}, 600}),
    [](const ::testing::TestParamInfo<BallisticCase>& info) { return info.param.name; });

TEST(SampleClipTool, RefusesAnUnknownPath)
{
    TempDir dir;
    const ProcessResult result = runProcess({kSampleClipBin, dir.file("x.avi"), "path=spiral"}, dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    // The whole of stderr is compared, so further output there would fail too.
    EXPECT_EQ(result.err, "make-sample-clip: unknown path 'spiral'\n");
}

} // namespace
