// Runs cut at bounces on a floor: where the ball, falling, turns to rise within a frame
// between two falls, and nowhere else.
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

class RunsAtBounces : public ::testing::TestWithParam<RunShape> {};

TEST_P(RunsAtBounces, AreCutOnlyBetweenTwoFalls)
{
    const RunShape& shape = GetParam();
    ClipCandidates clip;
    Tracklet run;
    for (int f = 0; f < 30; ++f) {
        BallCandidate c;
        c.x = 100.0f + 3.0f * static_cast<float>(f);
        c.y = shape.y(f);
        c.diameter = 30.0f;
        c.length = 30.0f;
        c.solidity = 0.97f;
        c.motion = 255.0f;
        c.score = 0.95f;
        clip.addFrame({c});
        run.points.push_back(TrackletPoint{f, 0});
        run.centres.push_back(TimedPoint{f, cv::Point2f(c.x, c.y)});
    }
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

} // namespace
