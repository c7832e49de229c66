// The ball where the background model is blind, followed by its appearance from a path
// point on generated clips: back to the first frame, on to the last, through the slow
// end of a swing; and nothing once the ball has gone, nor on a mover passing it.
#include "tests/support/test_support.h"
#include "eval/track_score.h"
#include "track/follow/appearance_extension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

constexpr int kFrames = 40;
constexpr double kRadius = 10.0;

// The clip's keys shared by every case: a small frame, a little noise as a camera has.
std::vector<std::string> clipKeys(std::vector<std::string> keys)
{
    std::vector<std::string> all = {"width=320", "height=180", "frames=" + std::to_string(kFrames), "fps=25",
                                    "radius=10", "noise=3", "truth=labels"};
    all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

// A ball lying still at (160, 90), from frame 0 to `exit`.
std::vector<std::string> stillBall(int exit, std::vector<std::string> more = {})
{
    std::vector<std::string> keys = {"path=straight", "x0=160", "x1=160", "y0=90", "y1=90", "enter=0",
                                     "exit=" + std::to_string(exit)};
    keys.insert(keys.end(), more.begin(), more.end());
    return clipKeys(keys);
}

// The anchor a path would hand over on `frame`: the labelled centre, with the velocity
// of the labels either side.
PathAnchor anchorAt(const std::vector<LabelRow>& labels, int frame)
{
    const LabelRow& at = labels.at(static_cast<std::size_t>(frame));
    const LabelRow& before = labels.at(static_cast<std::size_t>(std::max(frame - 1, 0)));
    const LabelRow& after = labels.at(static_cast<std::size_t>(std::min(frame + 1, kFrames - 1)));
    PathAnchor anchor;
    anchor.frame = frame;
    anchor.centre = cv::Point2f(static_cast<float>(at.x), static_cast<float>(at.y));
    anchor.radius = static_cast<float>(at.r);
    const int span = std::min(frame + 1, kFrames - 1) - std::max(frame - 1, 0);
    anchor.velocity = cv::Point2f(static_cast<float>((after.x - before.x) / span),
                                  static_cast<float>((after.y - before.y) / span));
    return anchor;
}

struct ExtensionCase {
    const char* name;
    std::vector<std::string> clip;
    int first;           // the blind stretch
    int last;
    int beforeFrame;     // the path's point before it, -1 for none
    int afterFrame;      // and after it
    int expectedFirst;   // the frames the extension must fill, each on the ball; none
    int expectedLast;    // when expectedFirst > expectedLast
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }
};

class AppearanceExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(AppearanceExtension, FillsTheBlindFramesOnTheBallAndNothingElse)
{
    const ExtensionCase& c = GetParam();
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, c.clip));
    std::ifstream labelFile(clip + ".csv");
    const std::vector<LabelRow> labels = readLabels(labelFile);
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(kFrames));

    BlindStretch stretch;
    stretch.first = c.first;
    stretch.last = c.last;
    if (c.beforeFrame >= 0)
        stretch.before = anchorAt(labels, c.beforeFrame);
    if (c.afterFrame >= 0)
        stretch.after = anchorAt(labels, c.afterFrame);
    const std::vector<AppearancePoint> points = followAppearance(clip, {stretch}, FollowOptions{});

    std::vector<TrackPoint> track;
    int previous = -1;
    for (const AppearancePoint& p : points) {
        EXPECT_GT(p.frame, previous) << "points out of order or twice on a frame";
        previous = p.frame;
        EXPECT_GE(p.frame, c.expectedFirst) << "a point outside the ball's blind frames";
        EXPECT_LE(p.frame, c.expectedLast) << "a point outside the ball's blind frames";
        EXPECT_GE(p.confidence, 0.5f);
        EXPECT_LE(p.confidence, 1.0f);
        EXPECT_NEAR(p.radius, kRadius, 0.3 * kRadius) << "frame " << p.frame;
        track.push_back(TrackPoint{p.frame, p.centre.x, p.centre.y});
    }
    const TrackScore score = scoreTrack(track, labels);
    EXPECT_EQ(score.hits, score.points) << "points off the ball";
    const int expected = std::max(0, c.expectedLast - c.expectedFirst + 1);
    EXPECT_EQ(static_cast<int>(points.size()), expected) << "blind frames left without the ball";
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, AppearanceExtension,
    ::testing::Values(
        // Held still from the first frame until the path picks it up.
        ExtensionCase{"StillFromTheStartBackToFrameZero", stillBall(kFrames - 1), 0, 19, -1, 20, 0, 19},
        // Come to rest after the path's last point.
        ExtensionCase{"AtRestOnToTheLastFrame", stillBall(kFrames - 1), 20, kFrames - 1, 19, -1, 20, kFrames - 1},
        // A gap between two path points, filled from the earlier one.
        ExtensionCase{"StillThroughAGap", stillBall(kFrames - 1), 10, 29, 9, 30, 10, 29},
        // The slow end of a swing, under a pixel a frame, in either direction.
        ExtensionCase{"SlowSwingForward",
                      clipKeys({"path=pendulum", "amplitude=6", "period=4", "enter=0", "exit=39"}), 1,
                      kFrames - 1, 0, -1, 1, kFrames - 1},
        ExtensionCase{"SlowSwingBackward",
                      clipKeys({"path=pendulum", "amplitude=6", "period=4", "enter=0", "exit=39"}), 0,
                      kFrames - 2, -1, kFrames - 1, 0, kFrames - 2},
        // The ball is gone from frame 20: the place where it lay is background.
        ExtensionCase{"GoneAfterThePathsLastPoint", stillBall(19), 20, kFrames - 1, 19, -1, 20, 19},
        // A grey slab the size of an arm sweeps across where the ball lies; the ball stays.
        ExtensionCase{"SlabSweepingPastStaysOnTheBall",
                      stillBall(kFrames - 1, {"distractor=slab", "d_x0=40", "d_y0=100", "d_x1=280", "d_y1=80"}),
                      20, kFrames - 1, 19, -1, 20, kFrames - 1},
        // Still moving at 0.4 radius a frame after the path's last point: the background
        // model sees that, so whatever the path left out there is not a ball it was blind to.
        ExtensionCase{"KeepsMovingWhereThePathHasNoPoint",
                      clipKeys({"path=straight", "x0=60", "x1=216", "y0=90", "y1=90", "enter=0", "exit=39"}), 20,
                      kFrames - 1, 19, -1, 20, 19},
        // Still until frame 24, thrown at 25: going back from the flight's point on frame
        // 28, the run passes the throw (two steps as fast as the flight, then none) and the
        // ball at rest under the camera's noise, back to frame 0.
        ExtensionCase{"StillBeforeAThrowBackToFrameZero", clipKeys({"scene=rest"}), 0, 27, -1, 28, 0, 27},
        // A second ball of the same looks rolls over the still one's place.
        ExtensionCase{"SecondBallRollingPastStaysOnTheBall",
                      stillBall(kFrames - 1, {"distractor=ball", "d_x0=40", "d_y0=95", "d_x1=280", "d_y1=85"}),
                      20, kFrames - 1, 19, -1, 20, kFrames - 1}));

// A ball still moving at 0.4 radius a frame after the path's last point (frame 19), with
// what the first pass saw there: a candidate `offsetRadii` radii below the ball on every
// frame from 20 on. Within a diameter, the model saw the mover the run follows and the
// run goes on to the last frame; farther, it saw something else, and the run is dropped.
struct SeenCase {
    const char* name;
    float offsetRadii;
    CandidateSource source; // who found the candidate
    int expectedPoints;
    friend void PrintTo(const SeenCase& c, std::ostream* os) { *os << c.name; }
};

class AppearanceSeenByTheModel : public ::testing::TestWithParam<SeenCase> {};

TEST_P(AppearanceSeenByTheModel, GoesOnOnlyWhereTheFirstPassSawTheMoverItFollows)
{
    const SeenCase& c = GetParam();
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    ASSERT_NO_FATAL_FAILURE(
        makeClip(clip, clipKeys({"path=straight", "x0=60", "x1=216", "y0=90", "y1=90", "enter=0", "exit=39"})));
    std::ifstream labelFile(clip + ".csv");
    const std::vector<LabelRow> labels = readLabels(labelFile);
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(kFrames));
    ClipCandidates seen;
    for (int frame = 0; frame < kFrames; ++frame) {
        FrameCandidates candidates;
        if (frame >= 20) {
            BallCandidate mover;
            mover.x = static_cast<float>(labels[static_cast<std::size_t>(frame)].x);
            mover.y = static_cast<float>(labels[static_cast<std::size_t>(frame)].y + c.offsetRadii * kRadius);
            mover.diameter = static_cast<float>(2.0 * kRadius);
            mover.source = c.source;
            candidates.push_back(mover);
            // What an earlier appearance round found is no sign of the model's.
            BallCandidate followed = mover;
            followed.y = static_cast<float>(labels[static_cast<std::size_t>(frame)].y);
            followed.source = CandidateSource::Appearance;
            candidates.push_back(followed);
        }
        seen.addFrame(candidates);
    }
    BlindStretch stretch;
    stretch.first = 20;
    stretch.last = kFrames - 1;
    stretch.before = anchorAt(labels, 19);

    const std::vector<AppearancePoint> points = followAppearance(clip, {stretch}, FollowOptions{}, &seen);
    std::vector<TrackPoint> track;
    for (const AppearancePoint& p : points)
        track.push_back(TrackPoint{p.frame, p.centre.x, p.centre.y});
    const TrackScore score = scoreTrack(track, labels);
    EXPECT_EQ(score.hits, score.points) << "points off the ball";
    EXPECT_EQ(static_cast<int>(points.size()), c.expectedPoints);
}

INSTANTIATE_TEST_SUITE_P(Movers, AppearanceSeenByTheModel,
                         ::testing::Values(SeenCase{"OnTheBall", 0.0f, CandidateSource::Foreground, kFrames - 20},
                                           SeenCase{"ThePerFrameStagesPick", 0.0f, CandidateSource::Followed,
                                                    kFrames - 20},
                                           SeenCase{"ACrescentOfTheBall", 1.2f, CandidateSource::Foreground,
                                                    kFrames - 20},
                                           SeenCase{"SomethingElseThreeRadiiAway", 3.0f,
                                                    CandidateSource::Foreground, 0},
                                           // A detector's word says nothing of what the model saw.
                                           SeenCase{"ALearnedDetectorsCandidate", 0.0f, CandidateSource::Learned,
                                                    0}));

// ---- the seam with the path decision ---------------------------------------------------------

ExtensionStart startAt(int frame, int direction, int until)
{
    ExtensionStart start;
    start.from.frame = frame;
    start.from.diameter = 20.0f;
    start.direction = direction;
    start.untilFrame = until;
    return start;
}

TEST(PathSeam, StartsOverOneGapMakeOneStretchWithBothAnchors)
{
    // The path: points up to frame 9, from 30 to 34, and from 37; the clip has 40 frames.
    const std::vector<BlindStretch> stretches = stretchesFor(
        {startAt(9, 1, 30), startAt(30, -1, 9), startAt(34, 1, 37), startAt(37, -1, 34), startAt(38, 1, 39)});
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[0].first, 10);
    EXPECT_EQ(stretches[0].last, 29);
    ASSERT_TRUE(stretches[0].before && stretches[0].after);
    EXPECT_EQ(stretches[0].before->frame, 9);
    EXPECT_EQ(stretches[0].after->frame, 30);
    EXPECT_FLOAT_EQ(stretches[0].before->radius, 10.0f);
    EXPECT_EQ(stretches[1].first, 35);
    EXPECT_EQ(stretches[1].last, 36);
}

TEST(PathSeam, StartsAtTheClipsEndsMakeStretchesWithOneAnchor)
{
    const std::vector<BlindStretch> stretches = stretchesFor({startAt(35, 1, 40), startAt(12, -1, -1)});
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[0].first, 0);
    EXPECT_EQ(stretches[0].last, 11);
    EXPECT_FALSE(stretches[0].before);
    ASSERT_TRUE(stretches[0].after);
    EXPECT_EQ(stretches[1].first, 36);
    EXPECT_EQ(stretches[1].last, 39);
    ASSERT_TRUE(stretches[1].before);
    EXPECT_FALSE(stretches[1].after);
}

// A confident point of segment 0 on the line y = 50.
PathPoint confidentPoint(int frame, float x, float diameter)
{
    PathPoint point;
    point.frame = frame;
    point.x = x;
    point.y = 50.0f;
    point.diameter = diameter;
    point.confidence = 1.0f;
    return point;
}

TEST(PathSeam, ExtensionStartsCarryTheBallsVelocityAtTheirEnd)
{
    BallPath path;
    path.frameCount = 40;
    // Segment 0 moves 2 px a frame right, then 4 px a frame over its last three frames;
    // segment 1 is one point.
    for (int frame = 5; frame <= 12; ++frame)
        path.points.push_back(confidentPoint(frame, frame <= 9 ? 2.0f * frame : 18.0f + 4.0f * (frame - 9), 20.0f));
    PathPoint lone;
    lone.frame = 30;
    lone.diameter = 20.0f;
    lone.confidence = 1.0f;
    lone.segment = 1;
    path.points.push_back(lone);

    const std::vector<ExtensionStart> starts = extensionStarts(path, 0.5f, 0.35f);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].direction, -1);
    EXPECT_FLOAT_EQ(starts[0].velocityX, 2.0f);
    EXPECT_EQ(starts[1].direction, 1);
    EXPECT_FLOAT_EQ(starts[1].velocityX, 4.0f);
    EXPECT_FLOAT_EQ(starts[1].velocityY, 0.0f);
    EXPECT_FLOAT_EQ(starts[2].velocityX, 0.0f) << "one point has no velocity";
    EXPECT_FLOAT_EQ(starts[3].velocityX, 0.0f);
}

TEST(PathSeam, NoExtensionStartsFromABlobMuchLargerThanItsSegmentsBall)
{
    // Ten points of a 20 px ball whose last blob has merged with something 60 px across:
    // the ball's looks are not learnt there, so only its first point starts a search.
    BallPath path;
    path.frameCount = 40;
    for (int frame = 5; frame <= 14; ++frame)
        path.points.push_back(confidentPoint(frame, 2.0f * frame, frame == 14 ? 60.0f : 20.0f));
    const std::vector<ExtensionStart> starts = extensionStarts(path, 0.5f, 0.35f);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].from.frame, 5);
    EXPECT_EQ(starts[0].direction, -1);
}

TEST(PathSeam, NoExtensionStartsFromABallTheFramesEdgeCuts)
{
    // A 40 px ball leaving a 200x100 frame to the left, 5 px a frame. Where its last blob
    // reaches the edge and shows 28 px of it, the looks are of a part: only the first
    // point starts a search. A ball as large as the rest of its segment that touches the
    // edge (lying on the frame's bottom) is whole, and its end starts one too.
    struct Case {
        const char* what;
        float lastDiameter;
        float x; // of the last point
        float y;
        std::vector<std::pair<int, int>> from;
    };
    const std::vector<Case> cases = {
        {"cut by the left edge", 28.0f, 15.0f, 50.0f, {{5, -1}}},
        {"whole on the bottom edge", 40.0f, 115.0f, 79.0f, {{5, -1}, {14, 1}}},
    };
    for (const Case& c : cases) {
        BallPath path;
        path.frameCount = 40;
        for (int frame = 5; frame <= 14; ++frame) {
            PathPoint point = confidentPoint(frame, c.x + 5.0f * (14 - frame), frame == 14 ? c.lastDiameter : 40.0f);
            point.y = c.y;
            path.points.push_back(point);
        }
        std::vector<std::pair<int, int>> from;
        for (const ExtensionStart& start : extensionStarts(path, 0.5f, 0.35f, true, cv::Size(200, 100)))
            from.emplace_back(start.from.frame, start.direction);
        EXPECT_EQ(from, c.from) << c.what;
        EXPECT_EQ(extensionStarts(path, 0.5f, 0.35f).size(), 2u) << c.what << ": with no frame, no edges";
    }
}

TEST(PathSeam, ADoubtfulEndStartsASearchOnlyWhereItsSegmentIsBelieved)
{
    // Two segments of ten points whose first point is doubtful (0.45, a ball merged with
    // the hand that throws it): on the first the other points are sure (0.9), on the
    // second they are as doubtful as its end.
    BallPath path;
    path.frameCount = 60;
    for (int frame = 5; frame <= 14; ++frame) {
        PathPoint point = confidentPoint(frame, 2.0f * frame, 20.0f);
        point.confidence = frame == 5 ? 0.45f : 0.9f;
        path.points.push_back(point);
    }
    for (int frame = 30; frame <= 39; ++frame) {
        PathPoint point = confidentPoint(frame, 2.0f * frame, 20.0f);
        point.confidence = 0.45f;
        point.segment = 1;
        path.points.push_back(point);
    }
    const std::vector<ExtensionStart> starts = extensionStarts(path, 0.5f, 0.35f);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].from.frame, 5) << "the believed segment's doubtful first point";
    EXPECT_EQ(starts[0].direction, -1);
    EXPECT_EQ(starts[1].from.frame, 14);
    EXPECT_EQ(starts[1].direction, 1);
}

TEST(PathSeam, ASegmentsGapIsSearchedFromBothSidesWhereTheBallIsSlow)
{
    // One segment of a 20 px ball with frames 15 to 19 missing: at 2 px a frame its
    // looks follow it across, so both sides of the gap start a search into it; at 30 px
    // a frame it is a streak the model sees, and only the segment's ends start one.
    for (const float speed : {2.0f, 30.0f}) {
        BallPath path;
        path.frameCount = 40;
        for (int frame = 5; frame <= 30; ++frame)
            if (frame < 15 || frame > 19)
                path.points.push_back(confidentPoint(frame, speed * frame, 20.0f));
        const std::vector<ExtensionStart> starts = extensionStarts(path, 0.5f, 0.35f);
        std::vector<std::pair<int, int>> from;
        for (const ExtensionStart& start : starts)
            from.emplace_back(start.from.frame, start.direction);
        const std::vector<std::pair<int, int>> ends = {{5, -1}, {30, 1}};
        const std::vector<std::pair<int, int>> withGap = {{5, -1}, {14, 1}, {20, -1}, {30, 1}};
        EXPECT_EQ(from, speed < 20.0f ? withGap : ends) << speed << " px a frame";
        EXPECT_EQ(extensionStarts(path, 0.5f, 0.35f, false).size(), 2u) << "without gaps, only the ends";
        for (const ExtensionStart& start : starts) {
            if (start.from.frame == 14) {
                EXPECT_EQ(start.untilFrame, 20) << "the search ends where the segment's ball shows again";
            }
        }
    }
}

TEST(PathSeam, TheExtensionHandsBackAppearanceCandidatesOnTheBall)
{
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, stillBall(kFrames - 1)));
    ExtensionStart start = startAt(20, -1, -1);
    start.from.x = 160.0f;
    start.from.y = 90.0f;
    const std::vector<FrameObservation> seen = makeAppearanceExtension(FollowOptions{})->extend(clip, {start}, ClipCandidates());
    ASSERT_EQ(seen.size(), 20u);
    // Opened beside the first pass, the video gives the same.
    const std::unique_ptr<PathExtension> prepared = makeAppearanceExtension(FollowOptions{});
    prepared->prepare(clip);
    const std::vector<FrameObservation> seenPrepared = prepared->extend(clip, {start}, ClipCandidates());
    ASSERT_EQ(seenPrepared.size(), seen.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seenPrepared[k].frame, seen[k].frame);
        EXPECT_EQ(seenPrepared[k].ball.x, seen[k].ball.x);
        EXPECT_EQ(seenPrepared[k].ball.y, seen[k].ball.y);
    }
    for (const FrameObservation& observation : seen) {
        EXPECT_EQ(observation.ball.source, CandidateSource::Appearance);
        EXPECT_NEAR(observation.ball.x, 160.0f, 2.0f);
        EXPECT_NEAR(observation.ball.y, 90.0f, 2.0f);
        EXPECT_NEAR(observation.ball.diameter, 2.0f * kRadius, 0.3f * 2.0f * kRadius);
        EXPECT_FLOAT_EQ(observation.ball.length, observation.ball.diameter);
        EXPECT_GE(observation.ball.score, 0.5f);
        // The ball's light core and orange rim: red above blue inside it.
        EXPECT_GT(observation.ball.colour[2], observation.ball.colour[0]);
    }
}

TEST(AppearanceExtension, IgnoresStretchesWithoutAnchorsOrFrames)
{
    const TempDir dir;
    const std::string clip = dir.file("clip.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, stillBall(kFrames - 1)));
    PathAnchor anchor;
    anchor.frame = 5;
    anchor.centre = cv::Point2f(160.0f, 90.0f);
    anchor.radius = static_cast<float>(kRadius);
    BlindStretch noAnchor;
    noAnchor.first = 0;
    noAnchor.last = 9;
    BlindStretch empty;
    empty.first = 6;
    empty.last = 5;
    empty.before = anchor;
    EXPECT_TRUE(followAppearance(clip, {noAnchor, empty}, FollowOptions{}).empty());
}

TEST(AppearanceExtension, AVideoThatCannotBeOpenedAgainThrows)
{
    const TempDir dir;
    BlindStretch stretch;
    stretch.first = 1;
    stretch.last = 3;
    stretch.before = PathAnchor{0, cv::Point2f(10.0f, 10.0f), 5.0f, cv::Point2f()};
    EXPECT_THROW(followAppearance(dir.file("missing.avi"), {stretch}, FollowOptions{}), std::runtime_error);
    // Opened beside the first pass, the failure comes where the frames are needed.
    const std::unique_ptr<PathExtension> prepared = makeAppearanceExtension(FollowOptions{});
    prepared->prepare(dir.file("missing.avi"));
    ExtensionStart start = startAt(2, 1, 5);
    EXPECT_THROW(prepared->extend(dir.file("missing.avi"), {start}, ClipCandidates()), std::runtime_error);
}

} // namespace
