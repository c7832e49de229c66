// The parts of the appearance extension on drawn frames: what the ball's looks tell a
// patch of it from the background, another object or a larger thing, the path's point put
// onto the ball, and where a run following it stops: a ball gone, one that jumps faster than a blind ball moves, one
// that turns against its motion, one that changes size, one at the frame's edge.
#include "track/follow/anchor_fit.h"
#include "track/follow/appearance_run.h"
#include "track/follow/ball_appearance.h"
#include "track/follow/frame_view.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using namespace bt;

namespace {

constexpr int kSide = 241;
constexpr float kRadius = 10.0f;
const cv::Point2f kCentre(120.0f, 120.0f);

// A scene of dim rectangles, the same every time, as a room's wall and furniture.
cv::Mat scene()
{
    cv::Mat image(kSide, kSide, CV_8UC3, cv::Scalar(60, 50, 40));
    cv::RNG rng(7);
    for (int i = 0; i < 30; ++i) {
        const cv::Point corner(rng.uniform(-20, kSide), rng.uniform(-20, kSide));
        const cv::Size size(rng.uniform(10, 60), rng.uniform(10, 60));
        cv::rectangle(image, cv::Rect(corner, size),
                      cv::Scalar(rng.uniform(30, 110), rng.uniform(30, 100), rng.uniform(20, 70)), cv::FILLED);
    }
    return image;
}

// A shaded orange ball: a light core fading to the rim, lit from the upper left.
void drawBall(cv::Mat& image, cv::Point2f centre, float radius)
{
    const float light = 0.4f;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const float dx = static_cast<float>(x) - centre.x;
            const float dy = static_cast<float>(y) - centre.y;
            const float d = std::hypot(dx, dy);
            if (d > radius)
                continue;
            const float lit = std::hypot(dx + light * radius, dy + light * radius) / (1.4f * radius);
            const float k = std::min(1.0f, lit * lit);
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(210 * (1 - k) + 20 * k),
                                                  cv::saturate_cast<uchar>(235 * (1 - k) + 110 * k),
                                                  cv::saturate_cast<uchar>(255 * (1 - k) + 235 * k));
        }
}

// Fills the disc of `radius` at `centre` with colours picked at random from the ball's
// own pixels: a thing of the ball's colours but not its pattern.
void drawBallColoured(cv::Mat& image, cv::Point2f centre, float radius)
{
    cv::Mat ball = image.clone();
    drawBall(ball, kCentre, kRadius);
    std::vector<cv::Vec3b> colours;
    for (int y = 0; y < ball.rows; ++y)
        for (int x = 0; x < ball.cols; ++x)
            if (std::hypot(x - kCentre.x, y - kCentre.y) <= kRadius)
                colours.push_back(ball.at<cv::Vec3b>(y, x));
    cv::RNG rng(3);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            if (std::hypot(x - centre.x, y - centre.y) <= radius)
                image.at<cv::Vec3b>(y, x) = colours[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(colours.size())))];
}

cv::Mat withBall(cv::Point2f centre, float radius = kRadius)
{
    cv::Mat image = scene();
    drawBall(image, centre, radius);
    return image;
}

// The right half of the ball at kCentre and more behind a board of the wall's colour.
cv::Mat halfHidden(cv::Mat image)
{
    cv::rectangle(image, cv::Rect(cv::Point(kCentre) + cv::Point(-1, -30), cv::Size(40, 60)), cv::Scalar(60, 50, 40),
                  cv::FILLED);
    return image;
}

// The ball at kCentre with its colours turned from orange to blue; light and shade kept.
cv::Mat blueBall()
{
    cv::Mat ball = scene();
    drawBall(ball, kCentre, kRadius);
    cv::Mat swapped;
    cv::cvtColor(ball, swapped, cv::COLOR_BGR2RGB);
    cv::Mat image = scene();
    cv::Mat disc = cv::Mat::zeros(image.size(), CV_8UC1);
    cv::circle(disc, cv::Point(kCentre), static_cast<int>(kRadius), cv::Scalar::all(255), cv::FILLED);
    swapped.copyTo(image, disc);
    return image;
}

FrameView viewOf(const cv::Mat& image, int frame)
{
    FrameView view;
    view.frame = frame;
    view.image = image;
    view.frameSize = image.size();
    return view;
}

// ---- the ball's looks -------------------------------------------------------------------------

class Looks : public ::testing::Test {
protected:
    void SetUp() override { appearance.learn(withBall(kCentre), kCentre, kRadius); }
    BallAppearance appearance;
};

TEST_F(Looks, TheBallItselfMatchesAndStandsApartFromItsBackground)
{
    const PatchLikeness likeness = appearance.judge(withBall(kCentre), kCentre);
    EXPECT_GT(likeness.ballColour, 0.95);
    EXPECT_GT(likeness.pattern, 0.95);
    EXPECT_LT(likeness.surroundColour, 0.3);
    EXPECT_NEAR(likeness.size, 1.0, 0.05);
    EXPECT_TRUE(appearance.distinct(0.5));
}

TEST_F(Looks, ThePlaceItLeftHasNoneOfItsColours)
{
    const PatchLikeness likeness = appearance.judge(scene(), kCentre);
    EXPECT_LT(likeness.ballColour, 0.5);
    EXPECT_LT(likeness.size, 0.5);
}

TEST_F(Looks, AGreyDiscIsNotTheBallsColours)
{
    cv::Mat image = scene();
    cv::circle(image, cv::Point(kCentre), static_cast<int>(kRadius), cv::Scalar(200, 200, 200), cv::FILLED);
    EXPECT_LT(appearance.judge(image, kCentre).ballColour, 0.5);
}

TEST_F(Looks, TheBallsColoursScrambledHaveNotItsPattern)
{
    cv::Mat image = scene();
    drawBallColoured(image, kCentre, 1.2f * kRadius);
    const PatchLikeness likeness = appearance.judge(image, kCentre);
    EXPECT_GT(likeness.ballColour, 0.6);
    EXPECT_LT(likeness.pattern, 0.5);
}

TEST_F(Looks, SomethingLargerOfItsColoursCarriesThemPastItsEdge)
{
    cv::Mat image = scene();
    drawBallColoured(image, kCentre, 3.0f * kRadius);
    drawBall(image, kCentre, kRadius);
    const PatchLikeness likeness = appearance.judge(image, kCentre);
    EXPECT_GT(likeness.surroundColour, 0.5);
    EXPECT_GT(likeness.size, 1.3);
}

TEST_F(Looks, AHalfHiddenBallIsSmaller)
{
    const PatchLikeness likeness = appearance.judge(halfHidden(withBall(kCentre)), kCentre);
    EXPECT_LT(likeness.size, 1.0 / 1.3);
}

TEST_F(Looks, LocateFindsTheBallsCentreNearAnEstimate)
{
    const cv::Point2f moved = kCentre + cv::Point2f(2.0f, -2.0f);
    const cv::Point2f found = appearance.locate(withBall(moved), kCentre, 3);
    EXPECT_NEAR(found.x, moved.x, 0.5f);
    EXPECT_NEAR(found.y, moved.y, 0.5f);
}

// ---- where a run stops ------------------------------------------------------------------------

struct RunCase {
    const char* name;
    cv::Point2f anchorVelocity;                // px a frame, as the path saw it
    std::function<cv::Mat(int frame)> frameAt; // frame 0 is the anchor's
    int frames;                                // frames after the anchor's
    int followed;                              // how many of them the run follows
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class RunStops : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunStops, AtTheFirstFrameThatIsNoLongerTheBall)
{
    const RunCase& c = GetParam();
    AppearanceRun run(PathAnchor{0, kCentre, kRadius, c.anchorVelocity}, +1, FollowOptions{});
    ASSERT_TRUE(run.restart(viewOf(c.frameAt(0), 0)));
    int followed = 0;
    while (followed < c.frames && run.follow(viewOf(c.frameAt(followed + 1), followed + 1))) {
        ++followed;
        EXPECT_EQ(run.point().frame, followed);
    }
    EXPECT_EQ(followed, c.followed);
}

cv::Mat stillBall(int /*frame*/)
{
    return withBall(kCentre);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunStops,
    ::testing::Values(
        RunCase{"StillBallFollowedThroughout", {}, stillBall, 8, 8},
        RunCase{"SlowDriftFollowedThroughout", {1.0f, 0.0f},
                [](int f) { return withBall(kCentre + cv::Point2f(1.0f * f, 0.0f)); }, 8, 8},
        RunCase{"GoneLeavesThePlaceToTheBackground", {},
                [](int f) { return f < 3 ? withBall(kCentre) : scene(); }, 8, 2},
        // Speeding up from rest by 0.4 radius a frame each frame, smoothly: past three
        // quarters of a radius a frame (half a radius, and a half more for margin) the
        // background model sees it, and a step that long is the tracker's jump.
        RunCase{"SpeedsUpPastABlindBall", {},
                [](int f) { return withBall(kCentre + cv::Point2f(0.2f * kRadius * f * f, 0.0f)); }, 8, 2},
        // Rolling right at 8 px a frame, then as fast to the left: a knock no slow ball
        // takes without the background model seeing it.
        RunCase{"TurnsAgainstItsMotion", {8.0f, 0.0f},
                [](int f) { return withBall(kCentre + cv::Point2f(8.0f * (f < 3 ? f : 6 - f), 0.0f)); }, 8, 3},
        RunCase{"TurnsAnotherColour", {}, [](int f) { return f < 3 ? withBall(kCentre) : blueBall(); }, 8, 2},
        RunCase{"LosesItsPattern", {},
                [](int f) {
                    cv::Mat image = scene();
                    if (f < 3)
                        drawBall(image, kCentre, kRadius);
                    else
                        drawBallColoured(image, kCentre, 1.2f * kRadius);
                    return image;
                },
                8, 2},
        RunCase{"MergesWithSomethingOfItsColours", {},
                [](int f) {
                    cv::Mat image = scene();
                    if (f >= 3)
                        drawBallColoured(image, kCentre, 3.0f * kRadius);
                    drawBall(image, kCentre, kRadius);
                    return image;
                },
                8, 2},
        RunCase{"GrowsByHalf", {}, [](int f) { return withBall(kCentre, f < 3 ? kRadius : 1.5f * kRadius); }, 8, 2},
        RunCase{"HalfHidden", {}, [](int f) { return f < 3 ? withBall(kCentre) : halfHidden(withBall(kCentre)); }, 8,
                2}));

TEST(RunStops, WhereTheCentreIsBeyondTheFramesEdge)
{
    // Drifting right by a pixel a frame; from frame 3 on the frame ends just beyond the
    // ball's centre. The view repeats what it showed, so only the centre's place tells.
    AppearanceRun run(PathAnchor{0, kCentre, kRadius, {1.0f, 0.0f}}, +1, FollowOptions{});
    ASSERT_TRUE(run.restart(viewOf(withBall(kCentre), 0)));
    int followed = 0;
    for (int f = 1; f <= 6; ++f) {
        FrameView view = viewOf(withBall(kCentre + cv::Point2f(1.0f * f, 0.0f)), f);
        if (f >= 3)
            view.frameSize = cv::Size(static_cast<int>(kCentre.x) + 5, kSide);
        if (!run.follow(view))
            break;
        ++followed;
    }
    EXPECT_EQ(followed, 2);
}

struct AnchorCase {
    const char* name;
    cv::Point2f offset;  // of the path's point from the ball's centre, px
    float radiusFactor;  // of the path's radius over the ball's
    bool onBall;         // fitted onto the ball; else refused
    friend void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }
};

class AnchorFit : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorFit, PutsThePathsPointOnTheBallOrNoRunStarts)
{
    const AnchorCase& c = GetParam();
    const FrameView view = viewOf(withBall(kCentre), 0);
    const PathAnchor fitted = fitAnchor(view, PathAnchor{0, kCentre + c.offset, c.radiusFactor * kRadius, {}});
    ASSERT_EQ(AppearanceRun(fitted, +1, FollowOptions{}).restart(view), c.onBall);
    if (c.onBall) {
        EXPECT_NEAR(fitted.centre.x, kCentre.x, 0.5f);
        EXPECT_NEAR(fitted.centre.y, kCentre.y, 0.5f);
        EXPECT_NEAR(fitted.radius, kRadius, 0.1f * kRadius);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorFit,
    ::testing::Values(AnchorCase{"OnTheCentre", {0.0f, 0.0f}, 1.0f, true},
                      // The leading part of a ball, as the background model marks one rolling.
                      AnchorCase{"OnTheBallsEdge", {0.6f * kRadius, -0.3f * kRadius}, 1.0f, true},
                      // Measured on a mask the blur widened by half.
                      AnchorCase{"WiderThanTheBall", {0.3f * kRadius, 0.3f * kRadius}, 1.5f, true},
                      AnchorCase{"BesideTheBall", {3.0f * kRadius, 0.0f}, 1.0f, false}));

TEST(RunStart, RefusesABallOfTheBackgroundsColours)
{
    cv::Mat image = scene();
    drawBallColoured(image, kCentre, 4.0f * kRadius);
    drawBall(image, kCentre, kRadius);
    AppearanceRun run(PathAnchor{0, kCentre, kRadius, {}}, +1, FollowOptions{});
    EXPECT_FALSE(run.restart(viewOf(image, 0)));
}

// ---- views ------------------------------------------------------------------------------------

TEST(FrameViewTest, MapsFramePointsToTheScaledRegionAndBack)
{
    const cv::Mat frame = withBall(kCentre);
    const FrameView view = makeView(frame, 4, kCentre, 61, 2.0f);
    EXPECT_EQ(view.frame, 4);
    EXPECT_EQ(view.image.size(), cv::Size(61, 61));
    EXPECT_FLOAT_EQ(view.scale, 2.0f);
    const cv::Point2f inView = view.toView(kCentre);
    EXPECT_NEAR(inView.x, 30.0f, 0.5f);
    EXPECT_NEAR(inView.y, 30.0f, 0.5f);
    const cv::Point2f back = view.toFrame(inView);
    EXPECT_NEAR(back.x, kCentre.x, 1e-3f);
    EXPECT_NEAR(back.y, kCentre.y, 1e-3f);
}

TEST(FrameViewTest, RepeatsTheEdgeBeyondTheFrame)
{
    cv::Mat frame(20, 20, CV_8UC3, cv::Scalar(1, 2, 3));
    frame.col(0).setTo(cv::Scalar(9, 9, 9));
    const FrameView view = makeView(frame, 0, cv::Point2f(0.0f, 10.0f), 11, 1.0f);
    ASSERT_EQ(view.image.size(), cv::Size(11, 11));
    EXPECT_EQ(view.image.at<cv::Vec3b>(5, 0), cv::Vec3b(9, 9, 9));
    EXPECT_EQ(view.image.at<cv::Vec3b>(5, 10), cv::Vec3b(1, 2, 3));
}

} // namespace
