// The parts of follow mode on their own: which segment is reported, the motion
// model on a thrown ball, and the ball's core inside merged and blurred blobs.
#include "track/follow/ball_core.h"
#include "track/follow/ball_likeness.h"
#include "track/follow/follow_acquisition.h"
#include "outputs/debug_overlay.h"
#include "track/follow/motion_model.h"
#include "track/follow/track_segments.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// ---- the reported segment -------------------------------------------------------------------

struct SegmentCase {
    const char* name;
    std::vector<int> lengths; // points of each segment in turn
    bool lastOpen;            // the last segment is still open
    // Index of the segment expected back, counted from 0.
    int reported;
    // GoogleTest finds this by the argument's type and prints the case's name in a failure instead
    // of its raw bytes.
    friend void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }
};

class ReportedSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(ReportedSegment, IsTheLongestAndTheFirstOfEqualOnes)
{
    const SegmentCase& c = GetParam();
    TrackSegments segments;
    // Runs on across segments, so frame numbers rise through the whole test and do not restart
    // with each segment.
    int frame = 0;
    for (std::size_t s = 0; s < c.lengths.size(); ++s) {
        for (int i = 0; i < c.lengths[s]; ++i) {
            // The point's x tells the segment it was added to.
            segments.addPoint(cv::Point(static_cast<int>(s), i), frame++);
            // Checked straight after each point: the number must hold while a segment is open and
            // go up by one after each close.
            EXPECT_EQ(segments.currentSegment(), static_cast<int>(s));
        }
        // Closes after each segment but the last, which stays open if the case says so. With {2,
        // 6} and the last one open, only the first is closed, and the open one of six must still
        // be reported.
        if (s + 1 < c.lengths.size() || !c.lastOpen)
            segments.closeSegment();
        frame += 10;
    }
    EXPECT_EQ(segments.longestSegment(), c.reported);
    const TrackState& longest = segments.longest();
    ASSERT_EQ(longest.trajectory.size(), static_cast<std::size_t>(c.lengths[static_cast<std::size_t>(c.reported)]));
    // Points and frame numbers are parallel lists, so they must have equal lengths.
    ASSERT_EQ(longest.trackFrameIndices.size(), longest.trajectory.size());
    for (const cv::Point& p : longest.trajectory)
        EXPECT_EQ(p.x, c.reported);
}

// A later segment must be strictly longer to win: {4, 2, 4} reports 0, and so does {3, 3} with the
// second still open.
INSTANTIATE_TEST_SUITE_P(
    Segments, ReportedSegment,
    ::testing::Values(SegmentCase{"OnlyOne", {4}, false, 0}, SegmentCase{"LaterLonger", {3, 5}, false, 1},
                      SegmentCase{"EarlierLonger", {5, 3, 2}, false, 0},
                      SegmentCase{"TieGoesToTheFirst", {4, 2, 4}, false, 0},
                      SegmentCase{"OpenSegmentLongest", {2, 6}, true, 1},
                      SegmentCase{"OpenSegmentOnlyTied", {3, 3}, true, 0}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

TEST(TrackSegmentsNumbers, CountOnlySegmentsThatGotAPoint)
{
    TrackSegments segments;
    EXPECT_EQ(segments.currentSegment(), 0);
    // Asking before any point was added gives an empty track, not a failure.
    EXPECT_TRUE(segments.longest().trajectory.empty());
    segments.closeSegment(); // nothing open: no segment is used up
    segments.addPoint(cv::Point(1, 1), 0);
    EXPECT_EQ(segments.currentSegment(), 0);
    segments.closeSegment();
    // Already the next number, though no point has been added: after a close this is the segment
    // the next point will open.
    EXPECT_EQ(segments.currentSegment(), 1);
}

// ---- the motion model -----------------------------------------------------------------------

TEST(MotionModel, PredictsAThrownBallWithinAPixelOnceItHasSeenAFewFrames)
{
    // A throw right and up, falling back under 0.8 px/frame^2.
    auto throwAt = [](int k) { return cv::Point2f(20.0f + 12.0f * k, 300.0f - 20.0f * k + 0.4f * k * k); };
    MotionModel model;
    // The model is given a place and a first velocity of (12, -19.6), but not the downward pull;
    // it has to work that out from the corrections.
    model.start(throwAt(0), throwAt(1) - throwAt(0));
    float worstLate = 0.0f;
    for (int k = 1; k < 40; ++k) {
        // Predicts before it is shown the true place, so the error measured is that of a real
        // forecast. Each turn is one predict and one correct, in that order.
        const cv::Point2f predicted = model.predict();
        const cv::Point2f truth = throwAt(k);
        // The first 14 predictions are not scored, as the model is still settling; after that the
        // worst single one counts, not the mean.
        if (k >= 15)
            worstLate = std::max(worstLate, std::hypot(predicted.x - truth.x, predicted.y - truth.y));
        model.correct(truth);
    }
    EXPECT_LT(worstLate, 1.0f);
    // The velocity it holds is the throw's at the last frame: 12 right, -20 + 0.8 k (+0.4) down.
    EXPECT_NEAR(model.velocity().x, 12.0f, 0.5f);
    // Works out as -20 + 31.2 - 0.4 = 10.8, the ball's step in y from frame 38 to 39. The slope at
    // frame 39 itself is 11.2, also within the tolerance.
    EXPECT_NEAR(model.velocity().y, -20.0f + 0.8f * 39.0f - 0.4f, 0.5f);
}

TEST(MotionModel, BridgesMissedFramesAlongThePathAndWidensItsSpread)
{
    MotionModel model;
    model.start(cv::Point2f(100.0f, 100.0f), cv::Point2f(5.0f, 0.0f));
    // Ten steps of 5 px bring the ball to x = 150, so the next three predictions should be about
    // 155, 160 and 165.
    for (int k = 1; k <= 10; ++k) {
        model.predict();
        model.correct(cv::Point2f(100.0f + 5.0f * k, 100.0f));
    }
    const cv::Point2f first = model.predict();
    // Read before predicting further, since the spread belongs to the latest prediction.
    const float firstSpread = model.predictionSpread();
    // The comma operator runs the left call first and drops its result, so this keeps the third
    // prediction in a row without a correction. Each call moves the model on by one frame, so
    // calling it has an effect even when the result is not used.
    const cv::Point2f third = (model.predict(), model.predict());
    EXPECT_NEAR(first.x, 155.0f, 1.0f);
    EXPECT_NEAR(third.x, 165.0f, 1.5f);
    EXPECT_NEAR(third.y, 100.0f, 1.0f);
    EXPECT_GT(model.predictionSpread(), firstSpread);
}

// ---- the ball's core ------------------------------------------------------------------------

Contour outerContour(const cv::Mat& mask)
{
    Contours contours;
    // Outer outlines only: a hole in the mask would not add a contour and upset the count below.
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    EXPECT_EQ(contours.size(), 1u);
    // The expectation above does not stop the function, so an empty mask returns an empty contour
    // here; front() on an empty vector would be undefined.
    return contours.empty() ? Contour() : contours.front();
}

// A shape to draw, the point the search is to favour, and the centre and radius expected, in
// pixels.
struct CoreCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases must capture nothing.
    void (*draw)(cv::Mat& mask);
    cv::Point2f near;
    cv::Point2f centre;
    float radius;
    friend void PrintTo(const CoreCase& c, std::ostream* os) { *os << c.name; }
};

class BallCores : public ::testing::TestWithParam<CoreCase> {};

TEST_P(BallCores, LieWhereTheBallIs)
{
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    GetParam().draw(mask);
    BallCoreFinder finder;
    // The finder offers the cores it sees in the blob, and the one nearest the given point is
    // taken. The two steps are tested together.
    const std::optional<BallCore> core = nearestCore(finder.inOrder(outerContour(mask)), GetParam().near);
    // Must stop the test when no core was found, since the lines below dereference it.
    ASSERT_TRUE(core.has_value());
    EXPECT_NEAR(core->centre.x, GetParam().centre.x, 2.0f);
    EXPECT_NEAR(core->centre.y, GetParam().centre.y, 2.0f);
    EXPECT_NEAR(core->radius, GetParam().radius, 2.0f);
}

// The round ball is looked for from the far corner, about 141 px away, so the point chooses
// between cores but does not rule out a distant one.
INSTANTIATE_TEST_SUITE_P(
    Blobs, BallCores,
    ::testing::Values(
        CoreCase{"RoundBall", [](cv::Mat& m) { cv::circle(m, cv::Point(100, 100), 20, 255, cv::FILLED); },
                 cv::Point2f(0, 0), cv::Point2f(100, 100), 20.0f},
        // An arm or a shadow joined to the ball: the core stays on the ball.
        CoreCase{"BallOnAThinArm",
                 [](cv::Mat& m) {
                     // The arm starts inside the disc, which makes one blob of the two. It is 12
                     // px high, so no circle much over 6 px in radius fits in it, and the favoured
                     // point lies on the arm to show that nearness alone does not pull the core
                     // off the ball.
                     cv::circle(m, cv::Point(100, 100), 20, 255, cv::FILLED);
                     cv::rectangle(m, cv::Rect(110, 94, 150, 12), 255, cv::FILLED);
                 },
                 cv::Point2f(200, 100), cv::Point2f(100, 100), 20.0f},
        // A streak: the middle of it, and the radius across it.
        CoreCase{"BlurredStreak",
                 [](cv::Mat& m) {
                     // The line is 30 px thick, twice the expected radius, with a disc of radius
                     // 15 at each end. Its middle is ((80 + 180) / 2, (60 + 120) / 2) = (130, 90).
                     cv::line(m, cv::Point(80, 60), cv::Point(180, 120), 255, 30, cv::LINE_8);
                     cv::circle(m, cv::Point(80, 60), 15, 255, cv::FILLED);
                     cv::circle(m, cv::Point(180, 120), 15, 255, cv::FILLED);
                 },
                 cv::Point2f(130, 90), cv::Point2f(130, 90), 15.0f},
        // Two balls touching: the one nearer the prediction.
        CoreCase{"TwoBallsTouching",
                 [](cv::Mat& m) {
                     // The centres are 38 px apart and the radii add up to 40, so the discs
                     // overlap slightly and form one blob. From (130, 90) the right one is about
                     // 16 px away and the left one 51.
                     cv::circle(m, cv::Point(80, 100), 20, 255, cv::FILLED);
                     cv::circle(m, cv::Point(118, 100), 20, 255, cv::FILLED);
                 },
                 cv::Point2f(130, 90), cv::Point2f(118, 100), 20.0f}),
    [](const ::testing::TestParamInfo<CoreCase>& info) { return std::string(info.param.name); });

// ---- the prediction drawn in debug mode -----------------------------------------------------

TEST(PredictionOverlay, MarksTheCentreAndTheGate)
{
    cv::Mat frame = cv::Mat::zeros(120, 160, CV_8UC3);
    DebugOverlay overlay(frame);
    // Called through the interface, as a tracker that only knows the hooks would call it. The
    // overlay draws into the frame it was given, so the checks read that same frame.
    TrackHooks& hooks = overlay;
    hooks.predictedPosition(cv::Point2f(80.0f, 60.0f), 30.0f);
    const cv::Vec3b yellow(0, 255, 255);
    // Pixels are addressed by row and then column, so (60, 80) is the point x = 80, y = 60. The
    // gate of radius 30 then crosses this row at column 110.
    EXPECT_EQ(frame.at<cv::Vec3b>(60, 80), yellow);  // the cross
    EXPECT_EQ(frame.at<cv::Vec3b>(60, 110), yellow); // the gate's edge
    EXPECT_EQ(frame.at<cv::Vec3b>(60, 97), cv::Vec3b(0, 0, 0)); // between them nothing
}

// ---- ball-likeness and the first lock -------------------------------------------------------

namespace likeness {

// The blob of a filled mask drawn by `draw` on a 400 x 300 canvas.
BlobShape blobOf(void (*draw)(cv::Mat& mask))
{
    cv::Mat mask = cv::Mat::zeros(300, 400, CV_8UC1);
    draw(mask);
    return measureBlob(outerContour(mask));
}

// The velocity is in pixels a frame; zero stands both for a still ball and for a motion not known.
struct LikenessCase {
    const char* name;
    void (*draw)(cv::Mat& mask);
    cv::Point2f velocity;
    bool ballLike;
    friend void PrintTo(const LikenessCase& c, std::ostream* os) { *os << c.name; }
};

void disc(cv::Mat& m) { cv::circle(m, cv::Point(200, 150), 20, 255, cv::FILLED); }
// A ball of radius 20 blurred over 50 px to the right.
void streak(cv::Mat& m) { cv::line(m, cv::Point(175, 150), cv::Point(225, 150), 255, 40, cv::LINE_8); }
// About 200 by 10 px, which puts its area inside the size limits: it must be refused for its
// shape, not its size.
void rod(cv::Mat& m) { cv::line(m, cv::Point(100, 150), cv::Point(300, 150), 255, 10, cv::LINE_8); }
// An L of two bars 20 px thick. It covers 3600 px of a convex hull of about 6800, a little over
// half, while a disc nearly fills its own.
void hook(cv::Mat& m)
{
    cv::rectangle(m, cv::Rect(150, 100, 100, 20), 255, cv::FILLED);
    cv::rectangle(m, cv::Rect(150, 100, 20, 100), 255, cv::FILLED);
}

class BallLikeness : public ::testing::TestWithParam<LikenessCase> {};

TEST_P(BallLikeness, AllowsBlurAlongTheMotionOnly)
{
    TrackerSettings settings; // roundness 10, contours between 500 and 50000
    const BlobShape blob = blobOf(GetParam().draw);
    EXPECT_EQ(isBallLike(blob, BallExpectation{GetParam().velocity}, settings), GetParam().ballLike);
}

// The streak is about 90 px long and 40 wide, so 50 px must be explained by blur. A motion of 40
// px a frame along it is enough; 10 along it is too little, and 40 across it explains nothing.
INSTANTIATE_TEST_SUITE_P(
    Blobs, BallLikeness,
    ::testing::Values(LikenessCase{"StillDisc", disc, cv::Point2f(), true},
                      LikenessCase{"MovingDisc", disc, cv::Point2f(0, 30), true},
                      LikenessCase{"StreakAlongItsMotion", streak, cv::Point2f(40, 0), true},
                      LikenessCase{"StreakAcrossItsMotion", streak, cv::Point2f(0, 40), false},
                      LikenessCase{"StreakLongerThanItsMotionBlurs", streak, cv::Point2f(10, 0), false},
                      LikenessCase{"RodOfUnknownMotion", rod, cv::Point2f(), false},
                      LikenessCase{"HookIsNotConvex", hook, cv::Point2f(), false}),
    [](const ::testing::TestParamInfo<LikenessCase>& info) { return std::string(info.param.name); });

// A round blob of width 30 at `centre`, as the tracker measures one.
BlobShape ballAt(cv::Point centre, float width = 30.0f)
{
    BlobShape blob;
    blob.centre = centre;
    // The box stays 30 by 30 whatever width is passed. A growing blob therefore changes in length
    // and width only, with its box and area as before.
    blob.box = cv::Rect(centre.x - 15, centre.y - 15, 30, 30);
    blob.area = 700.0;
    blob.length = width;
    blob.width = width;
    blob.axis = cv::Point2f(1, 0);
    blob.solidity = 0.95;
    return blob;
}

struct LockCase {
    const char* name;
    // One list of blobs for each frame in turn; an empty list is a frame on which nothing was
    // seen.
    std::vector<std::vector<BlobShape>> frames;
    int lockFrame; // -1: no lock
    friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
};

class FirstLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(FirstLock, NeedsConsistentFrames)
{
    TrackerSettings settings;
    // One object sees all the frames of a case, since a lock rests on what earlier frames held.
    FollowAcquisition acquisition;
    int lockFrame = -1;
    // Stops at the first lock, so the number kept is the earliest frame, counted from 0, on which
    // one was made.
    for (std::size_t f = 0; f < GetParam().frames.size() && lockFrame == -1; ++f)
        if (acquisition.add(GetParam().frames[f], settings))
            lockFrame = static_cast<int>(f);
    EXPECT_EQ(lockFrame, GetParam().lockFrame);
}

// One moving blob a frame locks on the second frame, but with two movers the lock waits for a
// third. In the zigzag each blob turns back every frame, 100 to 140 to 100. The growing blob moves
// an even 20 px a frame while its width goes 30, 45, 68, about half as much again each time, so
// its size is what rules it out; the blob beside it stands still and cannot lock either.
INSTANTIATE_TEST_SUITE_P(
    Chains, FirstLock,
    ::testing::Values(
        LockCase{"OneStrayBlob", {{ballAt({100, 100})}, {}, {}, {ballAt({300, 200})}}, -1},
        LockCase{"LonePairMovingTogether", {{ballAt({100, 100})}, {ballAt({120, 100})}}, 1},
        LockCase{"TwoPairsWaitForAThirdFrame",
                 {{ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({120, 100}), ballAt({280, 200})},
                  {ballAt({140, 100}), ballAt({260, 200})}},
                 2},
        LockCase{"StillBlobsNeverLock",
                 {{ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({100, 100}), ballAt({300, 200})}},
                 -1},
        LockCase{"ZigZagIsNoMotion",
                 {{ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({140, 100}), ballAt({300, 240})},
                  {ballAt({100, 100}), ballAt({300, 200})},
                  {ballAt({140, 100}), ballAt({300, 240})}},
                 -1},
        LockCase{"GrowingBlobIsNoBall",
                 {{ballAt({100, 100}, 30.0f), ballAt({300, 200})},
                  {ballAt({120, 100}, 45.0f), ballAt({300, 200})},
                  {ballAt({140, 100}, 68.0f), ballAt({300, 200})}},
                 -1}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

} // namespace likeness

} // namespace
