// Runs cut at bounces on a floor: where the ball, falling, turns to rise within a frame
// between two falls, and nowhere else; and flights believed across a bounce.
#include "track/follow/bounces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

using namespace bt;

namespace {

// A 30 px ball going right at 3 px a frame; y(frame) gives its height, the floor at 400.
struct RunShape {
    const char* name;
    float (*y)(int);
    std::vector<int> cutAfter; // the frames the run's pieces end on, but the last
    friend void PrintTo(const RunShape& c, std::ostream* os) { *os << c.name; }
};

// Rising from the floor at frame `bounce` at 12 px a frame, under 1.5 px a frame squared:
// back on the floor 16 frames later, 48 px high between.
float flightFrom(int bounce, int f)
{
    const float t = static_cast<float>(f - bounce);
    return 400.0f - 12.0f * t + 0.75f * t * t;
}

// Off the floor every 16 frames, 48 px high.
float bouncesTwice(int f)
{
    return f <= 16 ? flightFrom(0, f) : flightFrom(16, f);
}

// Bounces once into a hop of 10 px and four frames, then rolls on the floor: what follows
// the bounce is no fall.
float bouncesThenRolls(int f)
{
    if (f <= 16)
        return flightFrom(0, f);
    const float s = static_cast<float>(std::min(f - 16, 4));
    return 400.0f - 10.0f * s + 2.5f * s * s;
}

// A swing's bottom, as fast into it and out of it as the bounces: the height rounds off
// through 400 as a parabola does, no V.
float swingsThroughTheBottom(int f)
{
    const float t = static_cast<float>(f - 12);
    return 400.0f - 3.0f * t * t;
}

// Down and up again at a pixel a frame: slower than the centre's noise.
float dipsSlowly(int f)
{
    return 400.0f - std::abs(static_cast<float>(f - 12));
}

// A solid 30 px ball's blob at (`x`, `y`) on frame `f`, added to `clip` and `run`.
void addBall(ClipCandidates& clip, Tracklet& run, int f, float x, float y)
{
    BallCandidate c;
    c.x = x;
    c.y = y;
    c.diameter = 30.0f;
    c.length = 30.0f;
    c.solidity = 0.97f;
    c.motion = 255.0f;
    c.score = 0.95f;
    clip.addFrame({c});
    run.points.push_back(TrackletPoint{f, 0});
    run.centres.push_back(TimedPoint{f, cv::Point2f(c.x, c.y)});
}

class RunsAtBounces : public ::testing::TestWithParam<RunShape> {};

TEST_P(RunsAtBounces, AreCutOnlyBetweenTwoFalls)
{
    const RunShape& shape = GetParam();
    ClipCandidates clip;
    Tracklet run;
    for (int f = 0; f < 30; ++f)
        addBall(clip, run, f, 100.0f + 3.0f * static_cast<float>(f), shape.y(f));
    std::vector<int> ends;
    const std::vector<Tracklet> pieces = flightsOf(run, clip, FollowOptions());
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        ends.push_back(pieces[i].lastFrame());
    EXPECT_EQ(ends, shape.cutAfter);
    int points = 0;
    for (const Tracklet& piece : pieces)
        points += static_cast<int>(piece.points.size());
    EXPECT_TRUE(pieces.empty() || points == 30) << points << " points in the pieces";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RunsAtBounces,
    ::testing::Values(RunShape{"TwoFlightsAreCutAtTheFloor", bouncesTwice, {16}},
                      RunShape{"ARollAfterTheLastBounceStaysWithItsFlight", bouncesThenRolls, {}},
                      RunShape{"ASwingsRoundedBottomIsNoBounce", swingsThroughTheBottom, {}},
                      RunShape{"ASlowDipIsNoBounce", dipsSlowly, {}}),
    [](const ::testing::TestParamInfo<RunShape>& info) { return std::string(info.param.name); });

// A 30 px ball's hop of eleven frames under 3 px a frame squared, landing on the floor at
// y = 400 on frame 11, and what rises from there: frames 12 on, `y(s)` frames after the
// bounce, each point 3.5 px off it, up and down in turn.
struct AfterTheBounce {
    const char* name;
    float (*y)(float);
    int last;
    bool believed;
    friend void PrintTo(const AfterTheBounce& c, std::ostream* os) { *os << c.name; }
};

// The next hop, at six tenths of the speed: four frames too few and too rough to show
// its own gravity.
float nextHop(float s)
{
    return 400.0f - 9.9f * s + 1.5f * s * s;
}

// Lifted from the floor at the same speed, but steadily, as a hand picks a ball up.
float lifted(float s)
{
    return 400.0f - 9.9f * s;
}

class BounceBelief : public ::testing::TestWithParam<AfterTheBounce> {};

TEST_P(BounceBelief, ARoughFlightIsBelievedOnlyOnTheGravityOfTheFallBeforeIt)
{
    const AfterTheBounce& c = GetParam();
    ClipCandidates clip;
    std::vector<Tracklet> tracklets(2);
    for (int f = 0; f <= c.last; ++f) {
        const float t = static_cast<float>(f);
        const float y = f <= 11 ? 400.0f - 16.5f * t + 1.5f * t * t : c.y(t - 11.0f) + (f % 2 == 0 ? 3.5f : -3.5f);
        addBall(clip, tracklets[f <= 11 ? 0 : 1], f, 100.0f + 4.0f * t, y);
    }
    const FollowOptions options;
    for (Tracklet& run : tracklets)
        judgeTracklet(run, clip, options);
    ASSERT_LT(tracklets[1].plausibility, tracklets[1].lookPlausibility) << "its motion alone proves it already";
    believeBounces(tracklets, clip, options);
    EXPECT_EQ(tracklets[1].plausibility == tracklets[1].lookPlausibility, c.believed)
        << tracklets[1].plausibility << " against its look's " << tracklets[1].lookPlausibility;
}

INSTANTIATE_TEST_SUITE_P(Rises, BounceBelief,
                         ::testing::Values(AfterTheBounce{"TheNextHop", nextHop, 16, true},
                                           AfterTheBounce{"ALiftByHand", lifted, 19, false}),
                         [](const ::testing::TestParamInfo<AfterTheBounce>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
