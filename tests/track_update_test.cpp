// Candidate selection and the per-frame track rules on hand-made contours.
#include "track/ball_tracker.h"
#include "track/tracking.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// A polygon of area w*h + halfPixels/2: the w x h rectangle with its top-left corner at
// `at`, plus (1) or minus (-1) a half-pixel triangle at the bottom-left corner.
Contour polygon(cv::Point at, int w, int h, int halfPixels = 0)
{
    const int x = at.x, y = at.y;
    if (halfPixels == 0)
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // The fourth point sits one pixel in from the left edge, and the fifth moves the corner up or
    // down by `halfPixels`. The triangle between them has base 1 and height 1, so 20 x 35 with 1
    // gives 700.5, and 200 x 250 with -1 gives 49999.5.
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x + 1, y + h}, {x, y + h + halfPixels}};
}

// A contour whose bounding box is w x h with its centre (integer halves) at `centre`.
Contour boxAround(cv::Point centre, int w, int h)
{
    // The far corners lie at `w - 1` and `h - 1` because OpenCV's bounding box counts both end
    // pixels. The polygon area is therefore smaller than the box: 30 x 30 encloses 29 * 29 = 841.
    // Halving by integer division matches the centre the tracker finds: width 11 at centre 200
    // starts at 195, and 195 + 5 is 200 again.
    const int x = centre.x - w / 2, y = centre.y - h / 2;
    return {{x, y}, {x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}};
}

// ---- selectCandidate -------------------------------------------------------------------

struct Shape {
    int w, h, halfPixels;
};

struct SelectCase {
    const char* name;
    // The order matters, because ties are settled by position.
    std::vector<Shape> shapes; // in scan order
    int minContour;
    int maxContour;
    // A position in `shapes`, or -1 when no contour qualifies.
    int expected;
};

// Test listings show the case name.
void PrintTo(const SelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectCandidateTable : public ::testing::TestWithParam<SelectCase> {};

// The expected positions follow from a scan that remembers the best area as a whole number and
// takes a later contour only if its exact area is greater. After 700 another 700 is not greater,
// so the first stays. After 700.5 the remembered value is 700, so a second 700.5 wins, while a
// plain 700 does not. Keeping the best area as a double would change the cases whose names end in
// LastWins.
TEST_P(SelectCandidateTable, PicksThePositionTheTruncatedScanGives)
{
    const SelectCase& c = GetParam();
    Contours contours;
    for (std::size_t i = 0; i < c.shapes.size(); ++i) {
        const Shape& s = c.shapes[i];
        // The shapes are 400 px apart and at most 300 px wide, so they do not overlap.
        contours.push_back(polygon({static_cast<int>(i) * 400, 0}, s.w, s.h, s.halfPixels));
        // The table's areas are what the case names promise.
        ASSERT_DOUBLE_EQ(cv::contourArea(contours.back(), false), s.w * s.h + 0.5 * s.halfPixels);
    }
    // `TrackHooks` can be created directly, so it serves as the listener where a test does not
    // look at the calls.
    TrackHooks quiet;
    EXPECT_EQ(selectCandidate(contours, c.minContour, c.maxContour, quiet), c.expected);
}

// The cap is exclusive: 50000 is passed over and 49999.5 is taken. The minimum is tested on the
// whole-number area, so 500.5 counts as 500 and is no candidate, while 3 x 167 = 501 is. Oversize
// contours never become the best, which is why a small contour beside one still gives -1. A
// negative minimum lets the 1 x 1 contour through but cannot turn an oversize one into a
// candidate.
const SelectCase kSelectCases[] = {
    {"NoContours", {}, 500, 50000, -1},
    {"Single700", {{20, 35, 0}}, 500, 50000, 0},
    {"Single700Half", {{20, 35, 1}}, 500, 50000, 0},
    {"Tie700And700FirstWins", {{20, 35, 0}, {35, 20, 0}}, 500, 50000, 0},
    {"Tie700HalfAnd700HalfLastWins", {{20, 35, 1}, {35, 20, 1}}, 500, 50000, 1},
    {"Tie700HalfThen700FirstWins", {{20, 35, 1}, {35, 20, 0}}, 500, 50000, 0},
    {"Tie700Then700HalfSecondWins", {{20, 35, 0}, {35, 20, 1}}, 500, 50000, 1},
    {"ThreeHalvesOfEqualAreaLastWins", {{20, 35, 1}, {35, 20, 1}, {28, 25, 1}}, 500, 50000, 2},
    {"OversizeThen800Then900", {{200, 300, 0}, {20, 40, 0}, {30, 30, 0}}, 500, 50000, 2},
    {"900Then800KeepsTheLarger", {{30, 30, 0}, {20, 40, 0}}, 500, 50000, 0},
    {"AreaEqualToCapIsNotSelected", {{200, 250, 0}}, 500, 50000, -1},
    {"AreaHalfBelowCapIsSelected", {{200, 250, -1}}, 500, 50000, 0},
    {"CapThenJustBelowCap", {{200, 250, 0}, {200, 250, -1}}, 500, 50000, 1},
    {"Best500HalfIsNoCandidate", {{20, 25, 1}}, 500, 50000, -1},
    {"Best500IsNoCandidate", {{20, 25, 0}}, 500, 50000, -1},
    {"Best501IsACandidate", {{3, 167, 0}}, 500, 50000, 0},
    {"SmallBesideLargeOversize", {{20, 25, 1}, {300, 300, 0}}, 500, 50000, -1},
    {"CapZeroSelectsNothing", {{20, 35, 0}, {1, 1, 0}}, -10, 0, -1},
    {"NegativeMinWithOnlyOversize", {{200, 300, 0}}, -10, 50000, -1},
    {"NegativeMinTakesAnyBest", {{1, 1, 0}}, -10, 50000, 0},
};

INSTANTIATE_TEST_SUITE_P(Areas, SelectCandidateTable, ::testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- recording hooks ---------------------------------------------------------------------

struct HookEvent {
    std::string kind; // "oversize", "accepted" or "rejected"
    Contour contour;
    cv::Rect box;
    // The ratio and the tolerance are filled in for "rejected" events only and stay 0 in the
    // others.
    double aspectRatio = 0.0;
    double minTolerance = 0.0;
    std::size_t trajectorySize = 0; // when the hook ran
    int missedCount = 0;            // when the hook ran
};

// The recorder holds a reference to the very state that the test passes to `updateTrack`. Each
// event therefore shows how far the update had come when the hook ran, and so whether a point had
// been appended or a miss counted by then. The state must outlive the recorder.
class RecordingHooks : public TrackHooks {
public:
    explicit RecordingHooks(const TrackState& track) : track_(track) {}
    void oversizeContour(const Contour& contour) override { record({"oversize", contour, {}}); }
    void acceptedCandidate(const cv::Rect& candidateBox) override { record({"accepted", {}, candidateBox}); }
    void rejectedCandidate(const cv::Rect& candidateBox, double aspectRatio, double minTolerance) override
    {
        record({"rejected", {}, candidateBox, aspectRatio, minTolerance});
    }
    std::vector<HookEvent> events;

private:
    // The event arrives by value, so the two snapshots are written into this copy before it is
    // stored.
    void record(HookEvent event)
    {
        event.trajectorySize = track_.trajectory.size();
        event.missedCount = track_.missedCount;
        events.push_back(event);
    }
    const TrackState& track_;
};

TEST(SelectCandidateHooks, ReportsEveryContourAtOrAboveTheCapInScanOrder)
{
    // The areas are 60000, 800, 50000, 900 and 75000.5. The 900 at position 3 wins among those
    // below the cap, and the contour of exactly 50000 is reported as oversize.
    const Contours contours = {polygon({0, 0}, 200, 300), polygon({500, 0}, 20, 40),
                               polygon({0, 400}, 200, 250), polygon({600, 0}, 30, 30),
                               polygon({0, 800}, 300, 250, 1)};
    TrackState track;
    RecordingHooks hooks(track);
    EXPECT_EQ(selectCandidate(contours, 500, 50000, hooks), 3);
    ASSERT_EQ(hooks.events.size(), 3u);
    EXPECT_EQ(hooks.events[0].contour, contours[0]);
    EXPECT_EQ(hooks.events[1].contour, contours[2]);
    EXPECT_EQ(hooks.events[2].contour, contours[4]);
    for (const HookEvent& event : hooks.events)
        EXPECT_EQ(event.kind, "oversize");
}

TEST(SelectCandidateHooks, CapZeroReportsEveryContourOfPositiveArea)
{
    // The line's area of 0 equals the cap of 0, yet no event is expected for it: a contour must
    // also have a positive area to be reported. The other two have areas 700 and 1.5.
    const Contour line = {{0, 0}, {10, 0}}; // area 0
    const Contours contours = {line, polygon({20, 0}, 20, 35), polygon({60, 0}, 1, 1, 1)};
    TrackState track;
    RecordingHooks hooks(track);
    EXPECT_EQ(selectCandidate(contours, -10, 0, hooks), -1);
    ASSERT_EQ(hooks.events.size(), 2u);
    EXPECT_EQ(hooks.events[0].contour, contours[1]);
    EXPECT_EQ(hooks.events[1].contour, contours[2]);
}

// ---- updateTrack: continuity ---------------------------------------------------------------

struct ContinuityCase {
    const char* name;
    cv::Point centre;
    int width, height;
    // Starts without any points, so there is no last x to compare with.
    bool startEmpty;
    TrackStep expected;
    bool appended;
};

void PrintTo(const ContinuityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContinuityTable : public ::testing::TestWithParam<ContinuityCase> {};

// The last point lies at x 100; an earlier one far to the right must not be the reference.
TEST_P(ContinuityTable, ComparesTheCentreWithTheLastPointOnly)
{
    const ContinuityCase& c = GetParam();
    TrackState track;
    // The earlier point at x 300 would let a centre at 106 pass if it were the reference. The two
    // misses make it visible whether the count is reset or left alone.
    if (!c.startEmpty) {
        track.trajectory = {{300, 40}, {100, 60}};
        track.trackFrameIndices = {2, 3};
        track.missedCount = 2;
    }
    // The copy is taken before the update, because `track` is changed in place.
    const TrackState before = track;
    RecordingHooks hooks(track);
    const Contours contours = {boxAround(c.centre, c.width, c.height)};

    EXPECT_EQ(updateTrack(contours, 9, TrackerSettings(), track, hooks).step, c.expected);
    if (c.appended) {
        ASSERT_EQ(track.trajectory.size(), before.trajectory.size() + 1);
        EXPECT_EQ(track.trajectory.back(), c.centre);
        EXPECT_EQ(track.trackFrameIndices.back(), 9);
        EXPECT_EQ(track.missedCount, 0);
    } else {
        // A stop by continuity must leave the state as it was: the refused point does not join,
        // and the frame is not counted as a miss either.
        EXPECT_EQ(track.trajectory, before.trajectory);
        EXPECT_EQ(track.trackFrameIndices, before.trackFrameIndices);
        EXPECT_EQ(track.missedCount, before.missedCount);
        // Ended by continuity: no accepted or refused overlay for this frame.
        EXPECT_TRUE(hooks.events.empty());
    }
}

// The limit is 5 px to the right of the last x: 105 passes and 106 stops. Movement to the left and
// any change in y are free. The 60 x 30 box at 106 would fail the aspect test, which alone gives
// `Continue`, so the expected `Stop` fixes the order of the two tests.
const ContinuityCase kContinuityCases[] = {
    {"FiveRightPasses", {105, 60}, 30, 30, false, TrackStep::Continue, true},
    {"SixRightStops", {106, 60}, 30, 30, false, TrackStep::Stop, false},
    {"FarLeftPasses", {10, 60}, 30, 30, false, TrackStep::Continue, true},
    {"SameXPasses", {100, 60}, 30, 30, false, TrackStep::Continue, true},
    {"AnyYBelowPasses", {105, 900}, 30, 30, false, TrackStep::Continue, true},
    {"AnyYAbovePasses", {104, -700}, 30, 30, false, TrackStep::Continue, true},
    {"StopComesBeforeTheAspectTest", {106, 60}, 60, 30, false, TrackStep::Stop, false},
    {"FirstPointHasNoContinuityCheck", {5000, 60}, 30, 30, true, TrackStep::Continue, true},
};

INSTANTIATE_TEST_SUITE_P(LastXIs100, ContinuityTable, ::testing::ValuesIn(kContinuityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- updateTrack: aspect test -------------------------------------------------------------

struct AspectCase {
    const char* name;
    int width, height;
    double roundness;
    bool accepted;
};

void PrintTo(const AspectCase& c, std::ostream* os)
{
    *os << c.name;
}

class AspectTable : public ::testing::TestWithParam<AspectCase> {};

TEST_P(AspectTable, AcceptsOnlyRatiosStrictlyInsideTheBounds)
{
    const AspectCase& c = GetParam();
    TrackerSettings settings;
    settings.minContour = 0; // boxes this small have polygon areas below the default
    settings.roundness = c.roundness;
    TrackState track;
    RecordingHooks hooks(track);
    const cv::Point centre(200, 100);
    const Contours contours = {boxAround(centre, c.width, c.height)};

    // A refused box also gives `Continue`, so the outcome has to be read from the hook and the
    // trajectory.
    EXPECT_EQ(updateTrack(contours, 4, settings, track, hooks).step, TrackStep::Continue);
    ASSERT_EQ(hooks.events.size(), 1u);
    // This repeats the integer halving of `boxAround`; a width of 11 at centre 200 gives a left
    // edge of 195.
    const cv::Rect box(centre.x - c.width / 2, centre.y - c.height / 2, c.width, c.height);
    EXPECT_EQ(hooks.events[0].box, box);
    if (c.accepted) {
        EXPECT_EQ(hooks.events[0].kind, "accepted");
        EXPECT_EQ(track.trajectory, std::vector<cv::Point>{centre});
        EXPECT_EQ(track.trackFrameIndices, std::vector<int>{4});
    } else {
        EXPECT_EQ(hooks.events[0].kind, "rejected");
        EXPECT_DOUBLE_EQ(hooks.events[0].aspectRatio, static_cast<double>(c.width) / c.height);
        // The hook receives the lower bound that the ratio was compared with, so a roundness of
        // 150 yields -0.5.
        EXPECT_DOUBLE_EQ(hooks.events[0].minTolerance, 1.0 - c.roundness / 100.0);
        EXPECT_TRUE(track.trajectory.empty());
        EXPECT_EQ(track.missedCount, 0); // refusals before the first point do not count
    }
}

// A roundness of 10 gives bounds of 0.9 and 1.1, both exclusive, so 9 / 10 and 11 / 10 are
// refused. The ratio is width over height, so swapping the sides matters: 10 / 11 = 0.909 passes
// and 10 / 9 = 1.11 does not. At roundness 0 both bounds are 1 and even a square fails. At 150
// they are -0.5 and 2.5, so narrow boxes pass and only the upper bound can refuse.
const AspectCase kAspectCases[] = {
    {"Square10x10", 10, 10, 10.0, true},
    {"Tall10x11", 10, 11, 10.0, true},
    {"Wide11x10IsExactlyTheUpperBound", 11, 10, 10.0, false},
    {"Narrow9x10IsExactlyTheLowerBound", 9, 10, 10.0, false},
    {"Wide10x9", 10, 9, 10.0, false},
    {"RoundnessZeroRefusesASquare", 10, 10, 0.0, false},
    {"Roundness150AcceptsTwoToOne", 20, 10, 150.0, true},
    {"Roundness150AcceptsOneToFive", 2, 10, 150.0, true},
    {"Roundness150RefusesThreeToOne", 30, 10, 150.0, false},
};

INSTANTIATE_TEST_SUITE_P(Boxes, AspectTable, ::testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- updateTrack: missed-frame rule on sequences -------------------------------------------

enum class Frame { Ball, Empty, Refused, Small, Oversize };

Contours contoursFor(Frame kind, int frame)
{
    // The ball moves left by 10 px a frame, so continuity never ends these runs.
    const cv::Point centre(600 - 10 * frame, 100);
    switch (kind) {
    case Frame::Ball:
        return {boxAround(centre, 30, 30)};
    case Frame::Empty:
        return {};
    case Frame::Refused:
        // The box is twice as wide as high; its area of 59 * 29 = 1711 makes it a candidate, so it
        // reaches the aspect test and fails there.
        return {boxAround(centre, 60, 30)};
    case Frame::Small:
        return {boxAround(centre, 20, 20)}; // area 361, below minContour 500
    case Frame::Oversize:
        // The area of 299 * 299 = 89401 lies above the cap, so the frame has a contour but no
        // candidate.
        return {boxAround(centre, 300, 300)};
    }
    return {};
}

struct MissedCase {
    const char* name;
    int missedFrames;
    std::vector<Frame> frames;
    // The list ends with the stopping frame, so it is shorter than `frames` when the run ends
    // early.
    std::vector<int> missedAfterEach; // missedCount after each processed frame
    int stopFrame;                    // position of the frame that returns Stop, -1 for none
};

void PrintTo(const MissedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissedFramesTable : public ::testing::TestWithParam<MissedCase> {};

TEST_P(MissedFramesTable, StopsOnTheFrameThatExceedsTheLimit)
{
    const MissedCase& c = GetParam();
    TrackerSettings settings;
    settings.missedFrames = c.missedFrames;
    TrackState track;
    TrackHooks quiet;
    std::vector<cv::Point> expectedTrajectory;
    std::vector<int> expectedIndices;
    int stoppedAt = -1;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const int frame = static_cast<int>(i);
        // The offset of 20 keeps the frame number apart from the position in the sequence, so
        // storing the wrong one would show.
        const int frameIndex = 20 + frame;
        if (c.frames[i] == Frame::Ball) {
            // The expectation is noted before the update, so a ball on the stopping frame is
            // expected in the track as well. The negative limit with an accepting first frame
            // depends on this.
            expectedTrajectory.push_back({600 - 10 * frame, 100});
            expectedIndices.push_back(frameIndex);
        }
        const TrackStep step = updateTrack(contoursFor(c.frames[i], frame), frameIndex, settings, track, quiet).step;
        // This guards the read below and also ends a run that goes on past the frame where the
        // table expects it to stop.
        ASSERT_LT(i, c.missedAfterEach.size());
        EXPECT_EQ(track.missedCount, c.missedAfterEach[i]) << "after frame " << i;
        if (step == TrackStep::Stop) {
            stoppedAt = frame;
            // Frames after the stop are not fed in; the last ball of the first case must therefore
            // be absent from the trajectory.
            break;
        }
    }
    EXPECT_EQ(stoppedAt, c.stopFrame);
    EXPECT_EQ(track.trajectory, expectedTrajectory);
    EXPECT_EQ(track.trackFrameIndices, expectedIndices);
}

using F = Frame;
// The run stops when the count is greater than the limit. With a limit of 5 the misses at
// positions 1 to 5 go on, and the one at position 6 makes 6 > 5. Empty, refused, small and
// oversize frames count alike, but only once there is a first point. With a limit of -1 even a
// count of 0 is too many, so the first frame stops the run whether it was accepted or empty. An
// accepted point sets the count back to 0.
const MissedCase kMissedCases[] = {
    {"FiveAllowsFiveMissesAndStopsOnTheSixth", 5,
     {F::Ball, F::Empty, F::Refused, F::Small, F::Oversize, F::Empty, F::Empty, F::Ball},
     {0, 1, 2, 3, 4, 5, 6}, 6},
    {"FiveReadsOnWhileMissesStayAtFive", 5,
     {F::Ball, F::Empty, F::Empty, F::Empty, F::Empty, F::Empty},
     {0, 1, 2, 3, 4, 5}, -1},
    {"ZeroStopsOnTheFirstMiss", 0, {F::Ball, F::Ball, F::Empty, F::Ball}, {0, 0, 1}, 2},
    {"NegativeStopsOnAnAcceptingFirstFrame", -1, {F::Ball, F::Ball}, {0}, 0},
    {"NegativeStopsOnAnEmptyFirstFrame", -1, {F::Empty, F::Ball}, {0}, 0},
    {"NothingCountsBeforeTheFirstPoint", 0,
     {F::Empty, F::Refused, F::Small, F::Oversize, F::Empty, F::Ball, F::Ball},
     {0, 0, 0, 0, 0, 0, 0}, -1},
    {"AnAcceptedPointResetsTheCount", 2,
     {F::Ball, F::Empty, F::Refused, F::Ball, F::Small, F::Empty, F::Oversize},
     {0, 1, 2, 0, 1, 2, 3}, 6},
};

INSTANTIATE_TEST_SUITE_P(Sequences, MissedFramesTable, ::testing::ValuesIn(kMissedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- updateTrack: what the hooks are given -------------------------------------------------

TEST(UpdateTrackHooks, OversizeInScanOrderThenTheAcceptedBoxAfterTheAppend)
{
    // The ball stands between two oversize contours with areas of 90000 and 50000. Its hook must
    // still come last, because the scan has to finish before the best contour is known.
    const Contour bigFirst = polygon({0, 0}, 300, 300);
    const Contour ball = boxAround({400, 100}, 30, 30);
    const Contour bigLast = polygon({0, 400}, 250, 200);
    TrackState track;
    RecordingHooks hooks(track);
    EXPECT_EQ(updateTrack({bigFirst, ball, bigLast}, 0, TrackerSettings(), track, hooks).step, TrackStep::Continue);

    ASSERT_EQ(hooks.events.size(), 3u);
    EXPECT_EQ(hooks.events[0].kind, "oversize");
    EXPECT_EQ(hooks.events[0].contour, bigFirst);
    EXPECT_EQ(hooks.events[1].kind, "oversize");
    EXPECT_EQ(hooks.events[1].contour, bigLast);
    EXPECT_EQ(hooks.events[2].kind, "accepted");
    // The centre (400, 100) less half of 30 gives the corner (385, 85).
    EXPECT_EQ(hooks.events[2].box, cv::Rect(385, 85, 30, 30));
    // A size of 1 shows that the point was already in the track when the hook ran.
    EXPECT_EQ(hooks.events[2].trajectorySize, 1u);
}

TEST(UpdateTrackHooks, RefusedBoxComesWithTheComparedValuesBeforeTheMissIsCounted)
{
    struct Case {
        const char* name;
        int width, height;
        double roundness;
    } const cases[] = {
        {"too wide", 11, 10, 10.0},
        {"too tall", 10, 12, 10.0},
        {"roundness 150", 30, 10, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSettings settings;
        settings.minContour = 0;
        settings.roundness = c.roundness;
        TrackState track;
        // The track needs a point for the miss to be counted at all. With x at 500, a centre at
        // 300 lies to the left and passes the continuity rule.
        track.trajectory = {{500, 100}};
        track.trackFrameIndices = {1};
        RecordingHooks hooks(track);
        EXPECT_EQ(updateTrack({boxAround({300, 100}, c.width, c.height)}, 2, settings, track, hooks).step,
                  TrackStep::Continue);
        ASSERT_EQ(hooks.events.size(), 1u);
        const HookEvent& event = hooks.events[0];
        EXPECT_EQ(event.kind, "rejected");
        EXPECT_EQ(event.box, cv::Rect(300 - c.width / 2, 100 - c.height / 2, c.width, c.height));
        EXPECT_DOUBLE_EQ(event.aspectRatio, static_cast<double>(c.width) / c.height);
        EXPECT_DOUBLE_EQ(event.minTolerance, 1.0 - c.roundness / 100.0);
        // The hook sees the count before this frame's miss is added, and the state afterwards
        // holds 1. Counting first would change what a listener reads.
        EXPECT_EQ(event.missedCount, 0);
        EXPECT_EQ(track.missedCount, 1);
    }
}

TEST(UpdateTrackHooks, ContinuityStopKeepsTheOversizeBoxesOnly)
{
    // Oversize contours are reported while the candidate is being chosen, before the continuity
    // rule sees it. The ball at x 200 lies 100 px to the right of the last point and stops the
    // run, but that first event has already been sent.
    const Contour big = polygon({0, 0}, 300, 300);
    TrackState track;
    track.trajectory = {{100, 60}};
    track.trackFrameIndices = {0};
    RecordingHooks hooks(track);
    EXPECT_EQ(updateTrack({big, boxAround({200, 60}, 30, 30)}, 1, TrackerSettings(), track, hooks).step,
              TrackStep::Stop);
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_EQ(hooks.events[0].kind, "oversize");
    EXPECT_EQ(hooks.events[0].contour, big);
}

TEST(UpdateTrackHooks, NoCandidateCallsNoCandidateHook)
{
    TrackState track;
    track.trajectory = {{100, 60}};
    track.trackFrameIndices = {0};
    RecordingHooks hooks(track);
    // The 20 x 20 box encloses 19 * 19 = 361, below the default minimum, so it is no candidate.
    // The frame still counts as a miss, which a listener is not told about.
    EXPECT_EQ(updateTrack({boxAround({90, 60}, 20, 20)}, 1, TrackerSettings(), track, hooks).step,
              TrackStep::Continue);
    EXPECT_TRUE(hooks.events.empty());
    EXPECT_EQ(track.missedCount, 1);
}

// ---- updateTrack: what it returns ------------------------------------------------------------

struct ResultCase {
    const char* name;
    std::vector<cv::Point> trajectory; // before the frame
    int missedCount;                   // before the frame
    Contours contours;
    TrackStep step;
    // Empty in the cases where no point joined, whether the step was `Continue` or `Stop`.
    std::optional<cv::Rect> acceptedBox;
};

void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateTrackResult : public ::testing::TestWithParam<ResultCase> {};

// The box comes back with the step, with nobody watching the hooks.
TEST_P(UpdateTrackResult, GivesTheStepAndTheAcceptedBoxOnlyWhenAPointJoined)
{
    const ResultCase& c = GetParam();
    TrackState track;
    track.trajectory = c.trajectory;
    // The frame list gets one entry per point, since the two lists run in parallel.
    track.trackFrameIndices.assign(c.trajectory.size(), 0);
    track.missedCount = c.missedCount;
    TrackHooks quiet;
    const TrackUpdate update = updateTrack(c.contours, 1, TrackerSettings(), track, quiet);
    EXPECT_EQ(update.step, c.step);
    EXPECT_EQ(update.acceptedBox, c.acceptedBox);
    // A box in the result and a new point in the track must go together.
    EXPECT_EQ(track.trajectory.size(), c.trajectory.size() + (c.acceptedBox ? 1u : 0u));
}

// Two cases start with five misses, the most the default limit allows. An accepted ball clears
// them and goes on, while an empty frame makes six and stops. The refused box and the missing
// candidate both give `Continue` without a box, so the step alone does not say whether a point
// joined.
const ResultCase kResultCases[] = {
    {"FirstPoint", {}, 0, {boxAround({400, 100}, 30, 30)}, TrackStep::Continue, cv::Rect(385, 85, 30, 30)},
    {"PointAfterMissesClearsThem", {{500, 100}}, 5, {boxAround({400, 100}, 30, 30)}, TrackStep::Continue,
     cv::Rect(385, 85, 30, 30)},
    {"RefusedByTheAspectTest", {{500, 100}}, 0, {boxAround({400, 100}, 60, 30)}, TrackStep::Continue,
     std::nullopt},
    {"NoCandidate", {{500, 100}}, 0, {}, TrackStep::Continue, std::nullopt},
    {"MissOverTheLimitStops", {{500, 100}}, 5, {}, TrackStep::Stop, std::nullopt},
    {"ContinuityStop", {{100, 60}}, 0, {boxAround({200, 60}, 30, 30)}, TrackStep::Stop, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Frames, UpdateTrackResult, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the classic tracker over detection records -------------------------------------------

// The tracker learns the accepted box from the update itself: quiet hooks still give it.
TEST(ClassicTracker, AcceptedPointComesFromTheFramesOwnUpdate)
{
    const std::unique_ptr<BallTracker> tracker = makeClassicTracker(TrackerSettings());
    // The size is given as 120 rows by 600 columns, so the ball around (400, 60) lies inside the
    // picture.
    const cv::Mat frame(120, 600, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat mask(120, 600, CV_8UC1, cv::Scalar::all(0));
    TrackHooks quiet;
    const Contours ball = {boxAround({400, 60}, 30, 30)};
    EXPECT_EQ(tracker->update(FrameDetection{3, frame, mask, mask, mask, ball}, quiet), TrackStep::Continue);
    const std::optional<BallObservation> accepted = tracker->accepted();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->centre, cv::Point(400, 60));
    EXPECT_EQ(accepted->box, cv::Rect(385, 45, 30, 30));
    // The first accepted point belongs to segment 0.
    EXPECT_EQ(accepted->segment, 0);

    const Contours nothing;
    EXPECT_EQ(tracker->update(FrameDetection{4, frame, mask, mask, mask, nothing}, quiet), TrackStep::Continue);
    // `accepted()` speaks for the latest update only, so a frame without a ball must clear the
    // observation of the frame before.
    EXPECT_FALSE(tracker->accepted());
    EXPECT_FALSE(tracker->prediction());
    // The miss leaves the reported track alone, and the index 3 is the frame number given in the
    // detection, not a count that starts at 0.
    EXPECT_EQ(tracker->reportedTrack().trajectory, std::vector<cv::Point>{cv::Point(400, 60)});
    EXPECT_EQ(tracker->reportedTrack().trackFrameIndices, std::vector<int>{3});
}

} // namespace
