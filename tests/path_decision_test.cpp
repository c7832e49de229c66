// The whole-clip path decision replayed from candidate lists, with no video: a gap, a
// bounce, a distractor beside the path, a ball at rest, two balls; the user's hints; the
// candidate file it is recorded in; and a run's own recorded candidates giving its path.
#include "detect/candidate_file.h"
#include "eval/track_score.h"
#include "settings/feature_settings.h"
#include "tests/support/test_support.h"
#include "track/follow/follow_tracker.h"
#include "track/follow/path_decision.h"
#include "track/follow/swing_check.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// Something the candidate lists show: where it is on each frame it shows on.
struct Mover {
    std::function<cv::Point2f(int)> at;
    int first = 0;
    int last = 0;
    float diameter = 30.0f;
    std::vector<int> hidden = {};                         // frames it does not show on
    CandidateSource source = CandidateSource::Foreground;
    float jitter = 0.5f;                                  // px of noise on its centre
    std::uint8_t colour[3] = {40, 120, 220};
    bool sizeWobbles = false; // its size swings to half again and back every six frames
    std::uint32_t ringSectors = 0;  // what moves in the ring around it, as candidates keep it
    std::uint32_t outerSectors = 0; // and in the outer ring
    int hidesOver = 0; // over its last frames it goes behind something on its right, a share at a time
    float motion = 255.0f; // how much of its inside the background model sees change
    // From this frame on it comes out from behind something on its left, showing 40% of
    // itself, then 55%, 70%, ... until whole; -1 for never.
    int comesOutAt = -1;
    float grid = 0.0f; // its centres rounded to this step, px, as a scaled-down view finds them; 0: not
};

// The share of `mover` that shows on `frame`: 1, then falling by 0.15 a frame over its
// last `hidesOver` frames; rising by 0.15 a frame from 0.4 where it comes out.
float shownShare(const Mover& mover, int frame)
{
    if (mover.comesOutAt >= 0 && frame >= mover.comesOutAt)
        return std::min(1.0f, 0.4f + 0.15f * static_cast<float>(frame - mover.comesOutAt));
    const int intoHiding = frame - (mover.last - mover.hidesOver);
    return intoHiding > 0 ? 1.0f - 0.15f * static_cast<float>(intoHiding) : 1.0f;
}

// Both ends count, so a mover from 0 to 49 covers 50 frames. The tests ask this same function
// where the ball may be reported, which keeps the lists and the checks in step.
bool shows(const Mover& mover, int frame)
{
    if (frame < mover.first || frame > mover.last)
        return false;
    for (int hidden : mover.hidden)
        if (hidden == frame)
            return false;
    return true;
}

// The candidate lists of `frames` frames showing `movers`, with seeded noise.
ClipCandidates candidateLists(int frames, const std::vector<Mover>& movers, unsigned seed = 7)
{
    std::mt19937 random(seed);
    ClipCandidates clip;
    for (int frame = 0; frame < frames; ++frame) {
        FrameCandidates candidates;
        for (const Mover& mover : movers) {
            if (!shows(mover, frame))
                continue;
            std::normal_distribution<float> noise(0.0f, mover.jitter);
            const cv::Point2f at = mover.at(frame);
            const float shown = shownShare(mover, frame);
            BallCandidate c;
            // What shows of a ball going behind something lies behind its centre; of one
            // coming out, ahead of it.
            const bool comingOut = mover.comesOutAt >= 0 && frame >= mover.comesOutAt;
            c.x = at.x + noise(random) + (comingOut ? 1.0f : -1.0f) * (1.0f - shown) * mover.diameter / 2.0f;
            c.y = at.y + noise(random);
            if (mover.grid > 0.0f) {
                c.x = mover.grid * std::round(c.x / mover.grid);
                c.y = mover.grid * std::round(c.y / mover.grid);
            }
            const float wobble[6] = {0.7f, 0.9f, 1.15f, 1.45f, 1.15f, 0.9f};
            c.diameter = mover.diameter * shown * (mover.sizeWobbles ? wobble[frame % 6] : 1.0f);
            c.length = c.diameter;
            c.extent = c.diameter;
            c.solidity = 0.97f;
            c.motion = mover.motion;
            c.score = 0.95f;
            c.source = mover.source;
            c.ringSectors = mover.ringSectors;
            for (int k = 0; k < kRingSectors; ++k)
                c.surround += ringShare(c, k) / kRingSectors;
            c.outerSectors = mover.outerSectors;
            std::copy(std::begin(mover.colour), std::end(mover.colour), std::begin(c.colour));
            candidates.push_back(c);
        }
        clip.addFrame(candidates);
    }
    return clip;
}

// A throw from the left under gravity, px and frames.
cv::Point2f thrown(int frame)
{
    // The ball moves 9 px right per frame and peaks near frame 23 (14 / 0.6) at about y = 137.
    // Frame 0 is (40, 300) and frame 49 is about (481, 334).
    const float t = static_cast<float>(frame);
    return {40.0f + 9.0f * t, 300.0f - 14.0f * t + 0.5f * 0.6f * t * t};
}

// Falls from the top left and bounces on the floor at y = 400 once, at frame 30.
cv::Point2f bouncing(int frame)
{
    // At 0.8 px per frame squared the drop over 30 frames is 0.5 * 0.8 * 900 = 360 px, so the ball
    // starts at y = 40. Image y grows downwards, so falling adds to it.
    const float g = 0.8f;
    const float fall = 400.0f - 0.5f * g * 30.0f * 30.0f; // the height that lands at frame 30
    if (frame <= 30)
        return {50.0f + 8.0f * frame, fall + 0.5f * g * frame * frame};
    const float t = static_cast<float>(frame - 30);
    // The ball lands at 24 px per frame and leaves at 0.7 of that, 16.8 upwards. It would land
    // again 42 frames later, at frame 72, so a clip of 60 frames holds one bounce.
    const float up = 0.7f * g * 30.0f;
    return {50.0f + 8.0f * frame, 400.0f - up * t + 0.5f * g * t * t};
}

// Bounces every four frames on the floor at y = 400, two fifths of its size high (a
// table-tennis ball at 30 fps), while it goes right: each flight is four points long.
cv::Point2f dribbled(int frame)
{
    const float g = 12.0f;
    const float t = static_cast<float>(frame % 4);
    const float up = 0.5f * g * 4.0f;
    return {60.0f + 3.0f * frame, 400.0f - up * t + 0.5f * g * t * t};
}

// A hand lowering something slowly and lifting it again, a pixel a frame, seen as two
// runs that meet at the bottom: each curves downward, as a fall does, but nothing that
// slow hits the floor.
std::vector<Mover> slowDipAndLift(int first)
{
    Mover down{[first](int f) {
                   const float t = static_cast<float>(f - first);
                   return cv::Point2f(300.0f + 0.5f * t, 300.0f + 0.5f * t + 0.05f * t * t);
               },
               first, first + 9, 30.0f};
    Mover up{[first](int f) {
                 const float t = static_cast<float>(f - first - 10);
                 return cv::Point2f(305.0f + 0.5f * t, 310.0f - 1.0f * t + 0.05f * t * t);
             },
             first + 10, first + 19, 30.0f};
    down.jitter = 0.2f;
    up.jitter = 0.2f;
    return {down, up};
}

// Both ends are included: range(22, 28) gives seven frames. A first above last gives an empty
// list.
std::vector<int> range(int first, int last)
{
    std::vector<int> frames;
    for (int f = first; f <= last; ++f)
        frames.push_back(f);
    return frames;
}

struct PathCase {
    const char* name;
    int frames;
    std::vector<Mover> movers; // the first one is the ball
    double minRecall;          // share of the ball's frames the path reports
    int segments;              // unbroken runs expected
    int contactNear;           // a contact within two frames of this one; -1 for none expected
    // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
    // parameter is shown as the raw bytes of the struct.
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class PathReplay : public ::testing::TestWithParam<PathCase> {};

// The ball's own function is the truth each point is held against. The 3 px limit is six standard
// deviations of the default 0.5 px noise on either axis. Bridging a gap may join two stretches
// into one run, but a point on a hidden frame fails the test.
TEST_P(PathReplay, ReportsOnlyTheBallAndKeepsItsRunsWhole)
{
    const PathCase& c = GetParam();
    const Mover& ball = c.movers.front();
    const BallPath path = decidePath(candidateLists(c.frames, c.movers), FollowOptions());
    int onBall = 0;
    for (const PathPoint& point : path.points) {
        ASSERT_TRUE(shows(ball, point.frame)) << "a point on frame " << point.frame << " where the ball is not";
        const cv::Point2f at = ball.at(point.frame);
        EXPECT_LT(std::hypot(point.x - at.x, point.y - at.y), 3.0) << "frame " << point.frame;
        EXPECT_GE(point.confidence, 0.0f);
        EXPECT_LE(point.confidence, 1.0f);
        ++onBall;
    }
    int ballFrames = 0;
    for (int f = 0; f < c.frames; ++f)
        ballFrames += shows(ball, f) ? 1 : 0;
    // The base is the frames the ball shows on, not the clip's length: the gap case shows it on 43
    // of 50, so a share of 0.95 asks for at least 41 points.
    EXPECT_GE(onBall, c.minRecall * ballFrames) << onBall << " of " << ballFrames;
    ASSERT_FALSE(path.points.empty());
    // The last point's run number plus one serves as the number of runs, which relies on runs
    // being numbered from 0 in the order of the points.
    EXPECT_EQ(path.points.back().segment + 1, c.segments);
    if (c.contactNear >= 0) {
        // Two frames of slack either way: for the bounce at frame 30 a contact on 28 to 32 counts.
        bool found = false;
        for (const PathContact& contact : path.contacts)
            found = found || std::abs(contact.frame - c.contactNear) <= 2;
        EXPECT_TRUE(found) << path.contacts.size() << " contacts, none near frame " << c.contactNear;
    }
}

// A distractor that stays where it is while its inside keeps changing: leaves, a net.
Mover shimmer(cv::Point2f where, int first, int last)
{
    // The position is captured by value because the returned Mover outlives this function's
    // argument.
    Mover m{[where](int) { return where; }, first, last, 28.0f};
    m.jitter = 1.5f;
    m.colour[0] = 60;
    m.colour[1] = 140;
    m.colour[2] = 60;
    return m;
}

// A part of a hand or an arm, moving smoothly like a ball from frame `first` on, with the
// rest of the arm moving in the outer ring all around it (a fifth of each eighth).
Mover partOfAnArm(int first, int last)
{
    Mover m{[first](int f) { return cv::Point2f(100.0f + 5.0f * (f - first), 420.0f - 2.0f * (f - first)); }, first,
            last, 24.0f};
    m.outerSectors = 0x33333333u;
    m.colour[2] = 180;
    return m;
}

// Something small drifting half a pixel a frame while its mask jitters by a pixel: glasses
// on a shirt, a badge on a sleeve. Step by step it seems to move; over a few frames it
// does not.
Mover jitteringDrift(int first, int last)
{
    Mover m{[first](int f) { return cv::Point2f(500.0f + 0.5f * (f - first), 420.0f); }, first, last, 14.0f};
    m.jitter = 1.0f;
    return m;
}

// The same drift seen by a learned detector: its centres do not jitter with a mask, so
// its steps are its own (a ball held in a hand, moving about).
Mover learnedDrift(int first, int last)
{
    Mover m = jitteringDrift(first, last);
    m.source = CandidateSource::Learned;
    return m;
}

// After the ball has left: three runs of changing size (no ball's) near one spot, each a
// little darker than the one before, then a shoe stepping across, dark and steady. Each
// looks like the one before it; none but the first like the ball.
std::vector<Mover> steppingStonesToAShoe()
{
    std::vector<Mover> movers;
    const std::uint8_t reds[3] = {170, 120, 70};
    for (int k = 0; k < 3; ++k) {
        const int first = 44 + 11 * k;
        Mover stone{[k](int f) { return cv::Point2f(400.0f + 10.0f * k + 0.5f * f, 300.0f); }, first, first + 8};
        stone.sizeWobbles = true;
        stone.colour[1] = static_cast<std::uint8_t>(100 - 20 * k);
        stone.colour[2] = reds[k];
        movers.push_back(stone);
    }
    Mover shoe{[](int f) { return cv::Point2f(420.0f + 6.0f * (f - 77), 330.0f); }, 77, 99};
    shoe.colour[0] = 40;
    shoe.colour[1] = 40;
    shoe.colour[2] = 30;
    movers.push_back(shoe);
    return movers;
}

// After the ball has left: a walker's feet, seen in four steps of eight frames with three
// between them unseen, each step smooth and ball-sized. Each step looks like the one
// before, and together they show more frames than the ball's own flight of 25 did.
std::vector<Mover> footsteps()
{
    std::vector<Mover> steps;
    for (int k = 0; k < 4; ++k) {
        const int first = 30 + 11 * k;
        // Each step starts behind where the last one ended: the other foot.
        Mover step{[k, first](int f) { return cv::Point2f(600.0f - 20.0f * k - 8.0f * (f - first), 330.0f); }, first,
                   first + 7};
        step.colour[0] = 60;
        step.colour[1] = 60;
        step.colour[2] = 60;
        steps.push_back(step);
    }
    return steps;
}

std::vector<Mover> withBall(Mover ball, std::vector<Mover> others)
{
    others.insert(others.begin(), ball);
    return others;
}

// A large ball near the camera hopping along a table in hops of three frames, a seventh
// of its size high, while it goes left slower than a tenth of its size a frame: over a
// few frames it seems to go nowhere, and its height strays far from a smooth path.
cv::Point2f hopping(int frame)
{
    const float g = 8.0f * 14.0f / 9.0f; // a hop of three frames, 14 px high
    const float t = static_cast<float>(frame % 3);
    return {500.0f - 4.0f * frame, 400.0f - 1.5f * g * t + 0.5f * g * t * t};
}

// A hand as large, going left after the ball has left, straying from a smooth path up
// and down three times as far as sideways, where a hopping ball strays up and down only.
Mover wobblingHand(int first, int last)
{
    Mover m{[first](int f) {
                const float t = static_cast<float>(f - first);
                return cv::Point2f(500.0f - 7.0f * t + 2.0f * std::sin(2.1f * t), 380.0f + 6.0f * std::sin(1.7f * t));
            },
            first, last, 100.0f};
    m.colour[2] = 180;
    return m;
}

// Something of the ball's size and colour after the ball has left, swaying 80 px either
// way every 40 frames and jerking up and down by 5 px from frame to frame: smooth
// sideways and straying upright only, as a hopping ball does, but coming back.
Mover swaying(int first, int last)
{
    return Mover{[first](int f) {
                     const float t = static_cast<float>(f - first);
                     return cv::Point2f(300.0f + 80.0f * std::sin(0.157f * t), 300.0f + (f % 2 == 0 ? 5.0f : -5.0f));
                 },
                 first, last, 60.0f};
}

// A run on the ball's line, frames `first` to `last`, whose size swings beyond a ball's.
Mover doubtfulLead(int first, int last)
{
    Mover m{thrown, first, last, 30.0f};
    m.sizeWobbles = true;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathReplay,
    ::testing::Values(
        PathCase{"GapBridgedInOneRun", 50, {Mover{thrown, 0, 49, 30.0f, range(22, 28)}}, 0.95, 1, -1},
        PathCase{"BounceIsAContactInOneRun", 60, {Mover{bouncing, 0, 59}}, 0.95, 1, 30},
        PathCase{"DistractorBesideThePathIsLeftOut",
                 50,
                 {Mover{thrown, 0, 49}, shimmer(cv::Point2f(250.0f, 260.0f), 0, 49)},
                 0.95, 1, -1},
        // A second ball of its own look crossing the first: the path keeps to the one seen longer.
        PathCase{"TwoBallsThePathDoesNotSwitch",
                 60,
                 {Mover{thrown, 0, 59},
                  Mover{[](int f) { return cv::Point2f(560.0f - 8.0f * f, 120.0f + 2.0f * f); }, 10, 50, 30.0f}},
                 0.9, 1, -1},
        // Something of changing size on the ball's own line before it shows: joining it
        // would bring a bonus, but it is no ball, so it stays off the path.
        PathCase{"DoubtfulRunIsNotJoinedForItsBonus",
                 60,
                 {Mover{thrown, 16, 59}, doubtfulLead(0, 12)},
                 0.95, 1, -1},
        // Both after the ball has left: neither moves like a ball on its own.
        PathCase{"PartOfAnArmIsLeftOut", 90, {Mover{thrown, 0, 39}, partOfAnArm(45, 89)}, 0.95, 1, -1},
        PathCase{"JitteringDriftIsLeftOut", 90, {Mover{thrown, 0, 39, 14.0f}, jitteringDrift(45, 89)}, 0.95, 1, -1},
        // Rolling slower than the model is thought to keep up with, 1.5 px a frame, but
        // smoothly and across five diameters: a ball crossing a table, not a shimmer.
        PathCase{"SlowRollAcrossIsKept",
                 100,
                 {Mover{[](int f) { return cv::Point2f(100.0f + 1.5f * f, 350.0f); }, 0, 99}},
                 0.95, 1, -1},
        // The path is one ball's: runs that show none do not carry it to something else.
        PathCase{"RunsShowingNoBallDoNotLeadThePathToSomethingElse", 100,
                 withBall(Mover{thrown, 0, 39}, steppingStonesToAShoe()), 0.95, 1, -1},
        // Flights too short for the motion checks one at a time, each proven by the
        // next: the same gravity on both sides of a bounce.
        PathCase{"FastBouncesAreOneBallsFlights", 60, {Mover{dribbled, 0, 59, 60.0f}},
                 0.8, 1, 20},
        PathCase{"ASlowDipIsNoBounce", 80, withBall(Mover{thrown, 0, 39}, slowDipAndLift(50)), 0.95, 1, -1},
        // Its sideways motion stays smooth through every hop: a ball on a floor, not a hand.
        PathCase{"SmallHopsAlongATableAreKept", 40, {Mover{hopping, 0, 39, 100.0f}}, 0.9, 1, -1},
        PathCase{"AHandStrayingBothWaysIsLeftOut", 90, {Mover{thrown, 0, 39}, wobblingHand(45, 89)}, 0.95, 1, -1},
        PathCase{"SwayingToAndFroIsNoHop", 90, {Mover{thrown, 0, 39, 60.0f}, swaying(50, 79)}, 0.95, 1, -1},
        // Losing the ball and finding it again costs: runs of something else that keep
        // being lost do not add up to more than the ball seen throughout.
        PathCase{"StepsOfSomethingElseDoNotOutweighTheBall", 100, withBall(Mover{thrown, 0, 24}, footsteps()),
                 0.95, 1, -1},
        // Left and back: the ball left the picture for longer than a join bridges.
        PathCase{"LongAbsenceStartsANewRun", 80, {Mover{thrown, 0, 79, 30.0f, range(25, 50)}}, 0.9, 2, -1}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ---- the ball at rest --------------------------------------------------------------------

struct RestCase {
    const char* name;
    CandidateSource stillSource; // who saw the ball once it lay still
    bool reported;               // whether its still frames are on the path
};

class BallAtRest : public ::testing::TestWithParam<RestCase> {};

// Rolls in and stops at frame 30: still for thirty frames.
cv::Point2f rollsToRest(int frame)
{
    // The speed, 12 - 0.4t, reaches zero just at frame 30, where x is 240. Without the cap the
    // formula would roll the ball back to the left.
    const float t = static_cast<float>(std::min(frame, 30));
    return {60.0f + 12.0f * t - 0.2f * t * t, 350.0f};
}

TEST_P(BallAtRest, LiesStillWhereItsLookIsSeenButNotWhereTheBackgroundModelSeesSomething)
{
    // Two movers stand for one ball: they share a position function and their frames meet without
    // overlap, so just the source and the noise change when it stops.
    Mover rolling{rollsToRest, 0, 30};
    Mover still{rollsToRest, 31, 60};
    still.source = GetParam().stillSource;
    still.jitter = 0.3f;
    const BallPath path = decidePath(candidateLists(61, {rolling, still}), FollowOptions());
    int stillPoints = 0;
    for (const PathPoint& point : path.points) {
        const cv::Point2f at = rollsToRest(point.frame);
        EXPECT_LT(std::hypot(point.x - at.x, point.y - at.y), 3.0) << "frame " << point.frame;
        stillPoints += point.frame > 30 ? 1 : 0;
    }
    // The ball lies still on frames 31 to 60, thirty in all, so 27 points are nine tenths of them.
    // In the other case a single still point is a failure.
    if (GetParam().reported)
        EXPECT_GE(stillPoints, 27);
    else
        EXPECT_EQ(stillPoints, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, BallAtRest,
                         ::testing::Values(RestCase{"FollowedByItsLook", CandidateSource::Appearance, true},
                                           RestCase{"HoveringInTheMask", CandidateSource::Foreground, false}),
                         [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

TEST(BallAtRest, ASwingDyingOutIsBelievedOnTheGridItsLookIsFoundOn)
{
    // A 60 px bob swung in, then swaying 6 px either way every 0.8 s at 30 fps, found by
    // its look on a view scaled down by two: its centres step by 2 px at a time, as much
    // as a swing that slow moves in a frame or two.
    const auto sways = [](int f) {
        const float t = static_cast<float>(std::max(0, f - 20));
        return f <= 20 ? cv::Point2f(60.0f + 12.0f * static_cast<float>(f), 350.0f)
                       : cv::Point2f(300.0f + 6.0f * std::sin(0.26f * t), 350.0f + 0.5f * std::sin(0.314f * t));
    };
    Mover swung{sways, 0, 20, 60.0f};
    Mover swaying{sways, 21, 80, 60.0f};
    swaying.source = CandidateSource::Appearance;
    swaying.jitter = 0.0f;
    swaying.grid = 2.0f;
    const BallPath path = reportedPath(decidePath(candidateLists(81, {swung, swaying}), FollowOptions()),
                                       static_cast<float>(kDefaultMinConfidence), cv::Size(640, 480));
    int swayPoints = 0;
    for (const PathPoint& point : path.points)
        swayPoints += point.frame > 20 ? 1 : 0;
    EXPECT_GE(swayPoints, 57) << "of the 60 frames it sways on";
}

// Lies still at (300, 350) up to frame 30, then is thrown up and to the right.
cv::Point2f thrownFromRest(int frame)
{
    if (frame <= 30)
        return {300.0f, 350.0f};
    const float t = static_cast<float>(frame - 30);
    return {300.0f + 8.0f * t, 350.0f - 16.0f * t + 0.4f * t * t};
}

TEST(BallAtRest, TheBackgroundItUncoversAsItLeavesIsNotTheBall)
{
    // Found by its look while still; once thrown, the model sees the still place it
    // uncovered (the background it had absorbed the ball into) for ten frames, where the
    // per-frame stage stays, and the ball in flight from its third frame on.
    Mover still{thrownFromRest, 0, 30};
    still.source = CandidateSource::Appearance;
    still.jitter = 0.2f;
    Mover flight{thrownFromRest, 33, 60};
    Mover uncovered{[](int) { return cv::Point2f(300.0f, 350.0f); }, 31, 40};
    uncovered.source = CandidateSource::Followed;
    uncovered.jitter = 0.2f;
    const BallPath path = decidePath(candidateLists(61, {still, flight, uncovered}), FollowOptions());
    int flightPoints = 0;
    for (const PathPoint& point : path.points) {
        const cv::Point2f at = thrownFromRest(point.frame);
        EXPECT_LT(std::hypot(point.x - at.x, point.y - at.y), 3.0) << "frame " << point.frame;
        flightPoints += point.frame > 30 ? 1 : 0;
    }
    EXPECT_GE(flightPoints, 25);
}

// ---- hints --------------------------------------------------------------------------------

// Two balls alike seen over the same frames: left alone the path takes one of them.
std::vector<Mover> twins()
{
    // Both balls have the same height on a given frame, so x alone tells them apart: 40 + 9f
    // against 500 - 9f. They cross between frames 25 and 26, where they are 10 and 8 px apart,
    // still more than the 3 px the checks allow.
    return {Mover{thrown, 0, 49},
            Mover{[](int f) { return cv::Point2f(500.0f - 9.0f * f, 300.0f - 14.0f * f + 0.3f * f * f); }, 0, 49}};
}

TEST(PathWander, AMasksJitterIsNoTravelButALearnedRunsStepsAreItsOwn)
{
    // The same slow drift with the same scatter: from the mask it goes nowhere over three
    // frames and is left out; from a learned detector (a ball held in a hand) it is kept.
    EXPECT_TRUE(decidePath(candidateLists(40, {jitteringDrift(0, 39)}), FollowOptions()).points.empty());
    EXPECT_GE(decidePath(candidateLists(40, {learnedDrift(0, 39)}), FollowOptions()).points.size(), 36u);
}

// A 30 px ball the background model barely sees (a tenth of its inside changes: its
// edges), moving smoothly at most two thirds of a pixel a frame: slower than the model
// sees a ball in flight, so only its smoothness speaks for it.
Mover barelySeen(std::function<cv::Point2f(int)> at, int last)
{
    Mover m{std::move(at), 0, last, 30.0f};
    m.jitter = 0.2f;
    m.motion = 25.0f;
    return m;
}

// The bob of a swing 20 px either way every four seconds at 30 fps.
cv::Point2f swinging(int frame)
{
    return cv::Point2f(300.0f + 20.0f * std::sin(2.0f * 3.14159265f * static_cast<float>(frame) / 120.0f), 300.0f);
}

TEST(PathSwing, ASlowSmoothBallIsBelievedWhereItSwingsBackNotWhereItDrifts)
{
    // Near its turns the bob is too slow for the mask; the appearance pass finds it there.
    Mover seen = barelySeen(swinging, 119);
    seen.hidden = range(23, 39);
    const std::vector<int> secondTurn = range(81, 97);
    seen.hidden.insert(seen.hidden.end(), secondTurn.begin(), secondTurn.end());
    Mover firstTurn = barelySeen(swinging, 39);
    firstTurn.first = 23;
    firstTurn.source = CandidateSource::Appearance;
    Mover lastTurn = barelySeen(swinging, 97);
    lastTurn.first = 81;
    lastTurn.source = CandidateSource::Appearance;
    const BallPath swung =
        withoutDrift(decidePath(candidateLists(120, {seen, firstTurn, lastTurn}), FollowOptions()));
    EXPECT_GE(swung.points.size(), 108u);
    for (const PathPoint& point : swung.points)
        EXPECT_LT(std::abs(point.x - swinging(point.frame).x), 2.0f) << "frame " << point.frame;

    // The same speed one way only: a face or an arm drifting, as far as motion tells.
    const Mover drift = barelySeen([](int f) { return cv::Point2f(300.0f - 0.6f * f, 300.0f); }, 59);
    const BallPath drifting = decidePath(candidateLists(60, {drift}), FollowOptions());
    EXPECT_FALSE(drifting.points.empty()) << "the decision itself keeps it, for the appearance pass to follow";
    EXPECT_TRUE(withoutDrift(drifting).points.empty());
}

TEST(PathEnds, APartlyHiddenBallAtARunsEndIsLeftOut)
{
    // Going behind something over its last six frames, the ball shows 85% of itself,
    // then 70%, 55%, ...: the blob of what shows keeps linking (its size changes by less
    // than a ball's may from one frame to the next), but its centre falls behind the ball's.
    Mover ball{thrown, 0, 39, 30.0f};
    ball.hidesOver = 6;
    const BallPath path = decidePath(candidateLists(40, {ball}), FollowOptions());
    ASSERT_FALSE(path.points.empty());
    for (const PathPoint& point : path.points)
        EXPECT_GE(shownShare(ball, point.frame), 0.65f) << "frame " << point.frame << " shows too little of the ball";
    EXPECT_EQ(path.points.back().frame, 35) << "the last frame showing most of the ball is left out";
}

TEST(PathEnds, APartlyHiddenBallWhereItComesOutFromBehindSomethingIsLeftOut)
{
    // Hidden for six frames in mid-flight, the ball comes out showing 40% of itself, then
    // 55%, 70%, ...: the path bridges the gap as one segment, and what showed of the ball
    // first is not where it was.
    Mover ball{thrown, 0, 39, 30.0f};
    ball.hidden = range(18, 23);
    ball.comesOutAt = 24;
    const BallPath path = decidePath(candidateLists(40, {ball}), FollowOptions());
    ASSERT_FALSE(path.points.empty());
    bool after = false;
    for (const PathPoint& point : path.points) {
        after = after || point.frame >= 24;
        EXPECT_GE(shownShare(ball, point.frame), 0.65f) << "frame " << point.frame << " shows too little of the ball";
    }
    EXPECT_TRUE(after) << "the ball once out is reported";
}

TEST(PathEnds, AStreakCutShortBesideAGapIsLeftOut)
{
    // A small ball 10 px across flying 30 px a frame, blurred into a streak 40 px long,
    // hidden on frames 18 to 20 behind something it then comes out from: on frame 21
    // only the streak's front `shown` px show, centred ahead of the ball by what is
    // hidden. Half a streak is no ball's whole view; a whole one is reported.
    struct Case {
        const char* what;
        float shown;
        bool reported;
    };
    for (const Case& c : {Case{"half the streak", 20.0f, false}, Case{"the whole streak", 40.0f, true}}) {
        Mover ball{[](int f) { return cv::Point2f(40.0f + 30.0f * f, 200.0f); }, 0, 39, 10.0f};
        ball.hidden = range(18, 20);
        ClipCandidates clip = candidateLists(40, {ball});
        for (int frame = 0; frame < clip.frameCount(); ++frame)
            if (BallCandidate* streak = clip.candidate(frame, 0)) {
                streak->length = frame == 21 ? c.shown : 40.0f;
                streak->x += frame == 21 ? (40.0f - c.shown) / 2.0f : 0.0f;
            }
        const BallPath path = decidePath(clip, FollowOptions());
        ASSERT_GE(path.points.size(), 30u) << c.what;
        const bool on21 = std::any_of(path.points.begin(), path.points.end(),
                                      [](const PathPoint& point) { return point.frame == 21; });
        EXPECT_EQ(on21, c.reported) << c.what;
        EXPECT_EQ(path.points.back().frame, 39) << c.what;
    }
}

TEST(PathJoins, TheBallFoundTwiceOverManyFramesIsOnePath)
{
    // The background model's blobs of a slow ball from frame 0 to 25, and the appearance
    // pass's points on it from 15 to 39, 6 px apart where both are (a blob merged with
    // the ball's shadow): eleven frames of overlap, more than two runs of two things may
    // share.
    Mover blobs{[](int f) { return cv::Point2f(100.0f + 3.0f * static_cast<float>(f), 206.0f); }, 0, 25, 30.0f};
    Mover looks{[](int f) { return cv::Point2f(100.0f + 3.0f * static_cast<float>(f), 200.0f); }, 15, 39, 30.0f};
    looks.source = CandidateSource::Appearance;
    blobs.jitter = 0.2f;
    looks.jitter = 0.2f;
    const BallPath path = decidePath(candidateLists(40, {blobs, looks}), FollowOptions());
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.front().frame, 0);
    EXPECT_EQ(path.points.back().frame, 39);
    EXPECT_EQ(path.points.size(), 40u) << "every frame of the ball";

    // A learned detector's run is not taken for the ball found twice: it finds the ball's
    // look-alikes too.
    blobs.source = CandidateSource::Learned;
    const BallPath learned = decidePath(candidateLists(40, {blobs, looks}), FollowOptions());
    ASSERT_FALSE(learned.points.empty());
    EXPECT_LT(learned.points.size(), 40u);
}

TEST(PathJoins, ASlowBallsCrescentsDoNotCrowdOutItsWholeLook)
{
    // A ball 60 px across rolls 5 px a frame. The background model shows only the crescent
    // it uncovers from frame 5 to 11 (0.8 of a radius ahead of its centre, 27 px across),
    // then more of it until its whole blob from frame 14 on; the blobs link into one run.
    // The appearance pass holds its whole look from frame 0 to 20, trailing the centre by
    // 0.3 of a radius. The crescents are not reported, so the run they start must not buy
    // those frames from the look that has the ball there.
    const auto rolling = [](float ahead) {
        return [ahead](int f) { return cv::Point2f(200.0f + 5.0f * static_cast<float>(f) + ahead, 300.0f); };
    };
    std::vector<Mover> movers{{rolling(24.0f), 5, 11, 27.0f},
                              {rolling(15.0f), 12, 12, 36.0f},
                              {rolling(6.0f), 13, 13, 48.0f},
                              {rolling(0.0f), 14, 40, 60.0f},
                              {rolling(-9.0f), 0, 20, 60.0f}};
    movers.back().source = CandidateSource::Appearance;
    for (Mover& mover : movers)
        mover.jitter = 0.3f;
    const BallPath path = decidePath(candidateLists(41, movers), FollowOptions());
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.front().frame, 0) << "the ball's look before its blobs are whole";
    EXPECT_EQ(path.points.back().frame, 40);
    for (const PathPoint& point : path.points)
        EXPECT_LE(std::abs(point.x - rolling(0.0f)(point.frame).x), 15.0f) << "frame " << point.frame << " is a crescent";
}

// A run's first step is linked before its speed is known, to the nearest candidate: a
// blob flickering beside the ball where a throw begins (the hand letting go) takes the
// ball's first frame, and the ball's run starts a frame late. Once its motion is known,
// the run is led back to the frame before it, where that motion puts the ball within a
// ball's jitter, and not to a blob farther off it.
struct StartCase {
    const char* name;
    cv::Point2f offFrameZero; // the frame-0 candidate's offset from where the ball is, px
    int firstFrame;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class RunStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(RunStarts, TheBallsFirstFrameGoesToItsOwnRun)
{
    const StartCase& c = GetParam();
    Mover first{[&c](int) { return thrown(0) + c.offFrameZero; }, 0, 0, 30.0f};
    Mover ball{thrown, 1, 30, 30.0f};
    Mover flicker{[](int) { return thrown(0) + cv::Point2f(3.0f, 4.0f); }, 1, 1, 30.0f};
    const BallPath path = decidePath(candidateLists(31, {first, ball, flicker}), FollowOptions());
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.front().frame, c.firstFrame);
    EXPECT_EQ(path.points.back().frame, 30);
    for (const PathPoint& point : path.points)
        EXPECT_LE(cv::norm(cv::Point2f(point.x, point.y) - thrown(point.frame)), 3.0f) << "frame " << point.frame;
}

INSTANTIATE_TEST_SUITE_P(
    Throws, RunStarts,
    ::testing::Values(StartCase{"WhereItsMotionPutsIt", cv::Point2f(0.0f, 0.0f), 0},
                      StartCase{"NotBeyondABallsJitterOffIt", cv::Point2f(0.0f, 12.0f), 1}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

struct FallCase {
    const char* name;
    float gravity;         // px a frame squared, on a ball 30 px across
    double frameRate;      // of the clip, 0 for unknown
    std::uint32_t outer;   // what moves in the outer ring
    bool reported;
};

class FreeFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(FreeFall, AFallAtABallsGravityIsNoPartOfWhatMovesRightAroundIt)
{
    // Fifteen frames of a flight, a fifth of the ring around the ball moving on every
    // frame: lines drawn on the picture that move with it, or a hand around it.
    const FallCase& c = GetParam();
    Mover ball{[&c](int f) {
                   const float t = static_cast<float>(f);
                   return cv::Point2f(100.0f + 8.0f * t, 300.0f - 7.5f * c.gravity * t + 0.5f * c.gravity * t * t);
               },
               0, 14, 30.0f};
    ball.ringSectors = 0x33333333u;
    ball.outerSectors = c.outer;
    ClipCandidates clip = candidateLists(15, {ball});
    clip.setFrameRate(c.frameRate);
    const BallPath path = decidePath(clip, FollowOptions());
    if (!c.reported) {
        EXPECT_TRUE(path.points.empty()) << path.points.size() << " points";
        return;
    }
    EXPECT_GE(path.points.size(), 12u);
    for (const PathPoint& point : path.points)
        EXPECT_LT(std::hypot(point.x - ball.at(point.frame).x, point.y - ball.at(point.frame).y), 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, FreeFall,
    ::testing::Values(
        // 4 px a frame squared at 30 fps: 120 diameters a second squared, a tennis ball's fall.
        FallCase{"ATennisBallsFall", 4.0f, 30.0, 0u, true},
        // The same pixels a frame at 8 fps: 8.5 diameters a second squared, slower than any ball.
        FallCase{"TheSameStepsAtEightFramesASecond", 4.0f, 8.0, 0u, false},
        // A walker's head bobbing, 21 diameters a second squared (a generated walker's: 22).
        FallCase{"AWalkersBob", 0.7f, 30.0, 0u, false},
        FallCase{"FrameRateUnknown", 4.0f, 0.0, 0u, false},
        // Farther out a body falls with it in a jump.
        FallCase{"ABodyAroundIt", 4.0f, 30.0, 0xAAAAAAAAu, false}),
    [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

TEST(PathHints, BallAtPutsThePathOnTheBallItNames)
{
    const std::vector<Mover> movers = twins();
    // Naming the twins in turn makes the hint decide: a path that ignored it would be the same in
    // both passes and fail one of them.
    for (const Mover& named : movers) {
        PathHints hints;
        const cv::Point2f at = named.at(20);
        // The hint is set about 4 px off the centre, as a user's click would be. At frame 20 the
        // twins are 100 px apart, so it is clear which one is meant.
        hints.ballAt = PathHints::BallAt{20, at.x + 3.0f, at.y - 3.0f};
        const BallPath path = decidePath(candidateLists(50, movers), FollowOptions(), hints);
        ASSERT_GE(path.points.size(), 40u);
        for (const PathPoint& point : path.points) {
            const cv::Point2f expected = named.at(point.frame);
            EXPECT_LT(std::hypot(point.x - expected.x, point.y - expected.y), 3.0) << "frame " << point.frame;
        }
    }
}

TEST(PathHints, BallAtNamesTheBallNotALargerMoverAroundIt)
{
    // A larger mover (an arm, a body) sweeps over the ball on the named frame, so that the
    // named point lies within both; it shows for longer, so left to its worth the path
    // would take it. The user points at the ball's centre: the path follows the ball.
    const Mover ball{thrown, 10, 35, 30.0f};
    const Mover arm{[](int f) { return cv::Point2f(30.0f + 10.0f * f, 150.0f); }, 0, 49, 90.0f};
    PathHints hints;
    hints.ballAt = PathHints::BallAt{20, thrown(20).x, thrown(20).y};
    ASSERT_LT(std::hypot(arm.at(20).x - thrown(20).x, arm.at(20).y - thrown(20).y), arm.diameter / 2.0f);
    const BallPath path = decidePath(candidateLists(50, {ball, arm}), FollowOptions(), hints);
    bool onBall = false;
    for (const PathPoint& point : path.points)
        if (point.frame == 20)
            onBall = std::hypot(point.x - thrown(20).x, point.y - thrown(20).y) < 3.0;
    EXPECT_TRUE(onBall);
}

TEST(PathHints, SearchAreaLeavesOutWhatLiesOutside)
{
    const std::vector<Mover> movers = twins();
    PathHints hints;
    hints.area = PathHints::Area{300.0f, 0.0f, 340.0f, 480.0f}; // the right half: only the second
    const BallPath path = decidePath(candidateLists(50, movers), FollowOptions(), hints);
    // Without this an empty path would pass the loop below without checking anything.
    ASSERT_FALSE(path.points.empty());
    for (const PathPoint& point : path.points)
        EXPECT_GE(point.x, 300.0f) << "frame " << point.frame;
}

TEST(PathHints, BallAtWhereNoCandidateIsAddsThePoint)
{
    // Frame 20 is hidden, so its list is empty and the point expected at (220, 140) has to come
    // from the hint.
    Mover ball{thrown, 0, 49, 30.0f, {20}};
    PathHints hints;
    hints.ballAt = PathHints::BallAt{20, thrown(20).x, thrown(20).y};
    const BallPath path = decidePath(candidateLists(50, {ball}), FollowOptions(), hints);
    bool onHint = false;
    for (const PathPoint& point : path.points)
        onHint = onHint || (point.frame == 20 && std::hypot(point.x - thrown(20).x, point.y - thrown(20).y) < 1.0);
    EXPECT_TRUE(onHint);
}

TEST(PathHints, BallAtVouchesForABallTheRulesDoubt)
{
    // A thrown ball with something moving all round it in the outer ring, as a line
    // drawn over the picture or a hand near it leaves there: left alone the path leaves
    // it out. Named by the user, it is reported with the confidence of a ball, and the
    // named point for certain, so that the default least confidence keeps them.
    Mover ball{thrown, 0, 39};
    ball.outerSectors = 0xAAAAAAAAu;
    const ClipCandidates clip = candidateLists(40, {ball});
    ASSERT_TRUE(decidePath(clip, FollowOptions()).points.empty());
    PathHints hints;
    hints.ballAt = PathHints::BallAt{20, thrown(20).x, thrown(20).y};
    const BallPath path = decidePath(clip, FollowOptions(), hints);
    ASSERT_GE(path.points.size(), 36u);
    for (const PathPoint& point : path.points) {
        EXPECT_GE(point.confidence, 0.5f) << "frame " << point.frame;
        if (point.frame == 20) {
            EXPECT_FLOAT_EQ(point.confidence, 1.0f);
        }
    }
}

// ---- confidence ---------------------------------------------------------------------------

TEST(PathConfidence, DroppingDoubtfulPointsNumbersTheRunsLeftFromZero)
{
    BallPath path;
    path.frameCount = 10;
    // With a limit of 0.5 the points on frames 2, 3 and 5 stay. Runs 0 and 2 lose all their
    // points, so old runs 1 and 3 must become 0 and 1, with no number left unused.
    const float confidences[] = {0.2f, 0.3f, 0.9f, 0.8f, 0.1f, 0.95f};
    const int segments[] = {0, 0, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        PathPoint p;
        p.frame = i;
        p.confidence = confidences[i];
        p.segment = segments[i];
        path.points.push_back(p);
    }
    const BallPath kept = withoutDoubtfulPoints(path, 0.5f);
    ASSERT_EQ(kept.points.size(), 3u);
    EXPECT_EQ(kept.points[0].frame, 2);
    EXPECT_EQ(kept.points[0].segment, 0);
    EXPECT_EQ(kept.points[1].segment, 0);
    EXPECT_EQ(kept.points[2].frame, 5);
    EXPECT_EQ(kept.points[2].segment, 1);
}

// A path that is nowhere as sure as a few frames of a ball shows none: a glimpse of
// something that moved like a ball for a moment is the best of a clip's clutter.
TEST(PathConfidence, APathNowhereSureIsNotReported)
{
    struct Case {
        const char* what;
        int last; // the ball shows from frame 10 to this one
        bool reported;
    };
    const std::vector<Case> cases = {{"a glimpse of five frames", 14, false}, {"a flight of fifteen", 24, true}};
    for (const Case& c : cases) {
        const BallPath decided = decidePath(candidateLists(40, {Mover{thrown, 10, c.last}}), FollowOptions());
        ASSERT_FALSE(decided.points.empty()) << c.what << ": decided";
        float surest = 0.0f;
        for (const PathPoint& point : decided.points)
            surest = std::max(surest, point.confidence);
        const BallPath reported =
            reportedPath(decided, 0.0f, cv::Size(), static_cast<float>(FollowOptions().leastSurePoint));
        EXPECT_EQ(reported.points.size(), c.reported ? decided.points.size() : 0u)
            << c.what << ", surest point " << surest;
        EXPECT_EQ(reported.frameCount, decided.frameCount) << c.what;
    }
}

// A run of one point has proven no motion at all, even where runs that short may take part.
TEST(PathConfidence, ALonePointProvesNoMotionWhereRunsOfOneAreAllowed)
{
    Mover speck{[](int) { return cv::Point2f(200.0f, 200.0f); }, 10, 10, 20.0f};
    speck.source = CandidateSource::Appearance;
    FollowOptions options;
    options.minTrackletPoints = 1;
    const BallPath path = decidePath(candidateLists(30, {speck}), options);
    EXPECT_TRUE(path.points.empty()) << path.points.size() << " points, confidence "
                                     << (path.points.empty() ? 0.0f : path.points.front().confidence);
}

// ---- the candidate file -------------------------------------------------------------------

TEST(CandidateFile, WritesAndReadsBackEveryMeasure)
{
    ClipCandidates clip = candidateLists(5, {Mover{thrown, 1, 3}});
    BallCandidate odd;
    odd.x = 12.25f;
    odd.y = 7.5f;
    odd.diameter = 21.0f;
    odd.length = 40.5f;
    odd.angle = 1.25f;
    odd.extent = 19.0f;
    odd.solidity = 0.5f;
    odd.motion = 127.0f;
    odd.surround = 0.25f;
    odd.ringSectors = 0xF00F1234u;
    odd.outerSectors = 0x0123ABCDu;
    odd.score = 0.75f;
    odd.colour[0] = 1;
    odd.colour[1] = 2;
    odd.colour[2] = 255;
    odd.source = CandidateSource::Appearance;
    clip.addToFrame(4, odd);
    clip.setFrameRate(29.97);
    std::stringstream file;
    writeCandidateFile(file, clip);
    const ClipCandidates back = readCandidateFile(file);
    ASSERT_EQ(back.frameCount(), 5);
    EXPECT_DOUBLE_EQ(back.frameRate(), 29.97);
    EXPECT_TRUE(back.frame(0).empty());
    ASSERT_EQ(back.frame(4).size(), 1u);
    const BallCandidate& read = back.frame(4)[0];
    EXPECT_FLOAT_EQ(read.x, 12.25f);
    EXPECT_FLOAT_EQ(read.length, 40.5f);
    EXPECT_FLOAT_EQ(read.surround, 0.25f);
    EXPECT_EQ(read.ringSectors, 0xF00F1234u);
    EXPECT_EQ(read.outerSectors, 0x0123ABCDu);
    EXPECT_EQ(read.colour[2], 255);
    EXPECT_EQ(read.source, CandidateSource::Appearance);
    EXPECT_NEAR(back.frame(2)[0].x, clip.frame(2)[0].x, 1e-3);
}

struct BadFile {
    const char* name;
    const char* text;
    const char* message; // what the error says, in part
};

class CandidateFileErrors : public ::testing::TestWithParam<BadFile> {};

// The catch takes just the reader's own error type, so another exception fails the case. The text
// is matched in part, which leaves the wording around it free to change.
TEST_P(CandidateFileErrors, NameTheLineAndWhatIsWrong)
{
    std::istringstream in(GetParam().text);
    try {
        readCandidateFile(in);
        FAIL() << "read without an error";
    } catch (const CandidateFileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

const char* const kHeaderLine =
    "frame,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,red,source,outer\n";

INSTANTIATE_TEST_SUITE_P(
    Files, CandidateFileErrors,
    ::testing::Values(
        BadFile{"Empty", "", "line 1: empty file"},
        BadFile{"NoFrameCount", "frame,x\n", "line 1: expected \"frames,N\""},
        BadFile{"WrongHeader", "frames,3\nframe,x,y\n", "line 2: expected the header"},
        BadFile{"NoFrameRate", "frames,3,0\n", "line 1: the frame rate must be a positive number"},
        BadFile{"FieldAfterTheFrameRate", "frames,3,30,1\n", "line 1: expected \"frames,N\""},
        BadFile{"FrameOutsideTheClip",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n3,1,1,10,10,0,9,1,255,0,0,1,0,0,0,foreground\n",
                "line 3: frame 3 is outside"},
        BadFile{"TooFewFields",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n1,1,1\n",
                "line 3: expected 16 fields"},
        BadFile{"NotANumber",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n1,1,x,10,10,0,9,1,255,0,0,1,0,0,0,foreground\n",
                "\"x\" is not a number"},
        BadFile{"UnknownSource",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n1,1,1,10,10,0,9,1,255,0,0,1,0,0,0,radar\n",
                "unknown source \"radar\""},
        BadFile{"ColourAboveAByte",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n1,1,1,10,10,0,9,1,255,0,0,1,0,256,0,foreground\n",
                "colour \"256\""},
        BadFile{"NoDiameter",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source\n1,1,1,0,10,0,9,1,255,0,0,1,0,0,0,foreground\n",
                "the diameter must be positive"},
        BadFile{"OuterRingNotAWholeNumber",
                "frames,3\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,"
                "red,source,outer\n1,1,1,10,10,0,9,1,255,0,0,1,0,0,0,foreground,-1\n",
                "outer \"-1\" is not a whole number"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(CandidateFile, AFileFromBeforeTheOuterRingReadsWithItUnknown)
{
    std::stringstream file("frames,2\nframe,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,"
                           "blue,green,red,source\n1,5,6,10,10,0,9,1,255,0.5,4660,1,0,0,0,foreground\n");
    const ClipCandidates clip = readCandidateFile(file);
    ASSERT_EQ(clip.frame(1).size(), 1u);
    EXPECT_EQ(clip.frame(1)[0].ringSectors, 4660u);
    EXPECT_EQ(clip.frame(1)[0].outerSectors, 0u);
    EXPECT_EQ(clip.frameRate(), 0.0) << "a file without the clip's frame rate leaves it unknown";
}

// A clip without frames is written as its count and header alone, which ties the constant above to
// what the writer puts out.
TEST(CandidateFile, HeaderConstantMatchesTheWriter)
{
    std::stringstream file;
    writeCandidateFile(file, ClipCandidates());
    EXPECT_EQ(file.str(), std::string("frames,0\n") + kHeaderLine);
}

// ---- a run's own record -------------------------------------------------------------------

TEST(RecordedCandidates, ReplayGivesTheRunsOwnPath)
{
    // Debug mode records what pass one saw; deciding the path from that file alone gives
    // the points the run reported.
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"frames=60", "fps=30", "path=bounce", "launch_x=40", "launch_y=60", "vx=180", "vy=0",
                    "gravity=900"});
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ntrack file=true\ndebug=true\n");
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream recorded(dir.file("candidates.csv"));
    ASSERT_TRUE(recorded.good());
    const ClipCandidates candidates = readCandidateFile(recorded);
    EXPECT_EQ(candidates.frameCount(), 60);
    EXPECT_DOUBLE_EQ(candidates.frameRate(), 30.0) << "the clip's own rate, which the ball's gravity is told by";
    const BallPath path =
        reportedPath(decidePath(candidates, FollowOptions()), static_cast<float>(kDefaultMinConfidence), cv::Size());
    std::ifstream track(dir.file("track.csv"));
    const std::vector<TrackPoint> points = readTrackPoints(track);
    ASSERT_EQ(points.size(), path.points.size());
    ASSERT_GE(points.size(), 40u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].frame, path.points[i].frame);
        EXPECT_EQ(points[i].x, cvRound(path.points[i].x));
        EXPECT_EQ(points[i].y, cvRound(path.points[i].y));
    }
}

} // namespace
