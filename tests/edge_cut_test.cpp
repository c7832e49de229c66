// A ball cut by the frame's edge: its point moved out to where the segment's ball lies
// given the far side of what shows, and left out once less than half of it shows.
#include "track/follow/edge_cut.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace bt;

namespace {

const cv::Size kFrame(320, 240);
constexpr float kBall = 40.0f; // the segment's ball

// A segment of four whole 40 px balls in the middle of the frame, then `last`.
BallPath segmentEndingWith(const PathPoint& last)
{
    BallPath path;
    path.frameCount = 10;
    for (int frame = 0; frame < 4; ++frame) {
        PathPoint point;
        point.frame = frame;
        point.x = 100.0f + 10.0f * static_cast<float>(frame);
        point.y = 120.0f;
        point.diameter = kBall;
        path.points.push_back(point);
    }
    PathPoint end = last;
    end.frame = 4;
    path.points.push_back(end);
    return path;
}

PathPoint at(float x, float y, float diameter)
{
    PathPoint point;
    point.x = x;
    point.y = y;
    point.diameter = diameter;
    return point;
}

struct CutCase {
    const char* name;
    PathPoint last;
    std::optional<cv::Point2f> expected; // none: left out
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class CutBalls : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutBalls, PutTheSegmentsBallWhereWhatShowsEnds)
{
    const CutCase& c = GetParam();
    const BallPath placed = withCutBallsPlaced(segmentEndingWith(c.last), kFrame);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(placed.points[static_cast<std::size_t>(i)].x, 100.0f + 10.0f * static_cast<float>(i))
            << "a whole ball inside the frame moved";
    }
    if (!c.expected) {
        EXPECT_EQ(placed.points.size(), 4u) << "a ball less than half in the picture was kept";
        return;
    }
    ASSERT_EQ(placed.points.size(), 5u);
    EXPECT_FLOAT_EQ(placed.points.back().x, c.expected->x);
    EXPECT_FLOAT_EQ(placed.points.back().y, c.expected->y);
}

// Each core touches the edge: what shows of the ball is the core's width, from the core's
// inner side to the edge.
INSTANTIATE_TEST_SUITE_P(
    Edges, CutBalls,
    ::testing::Values(
        // 24 px show at the right edge: the 40 px ball's centre lies 20 px in from their left.
        CutCase{"RightEdgeMovesOut", at(307.0f, 120.0f, 24.0f), cv::Point2f(315.0f, 120.0f)},
        CutCase{"LeftEdgeMovesOut", at(12.0f, 120.0f, 24.0f), cv::Point2f(4.0f, 120.0f)},
        CutCase{"TopEdgeMovesOut", at(150.0f, 10.0f, 20.0f), cv::Point2f(150.0f, 0.0f)},
        CutCase{"BottomEdgeMovesOut", at(150.0f, 229.0f, 20.0f), cv::Point2f(150.0f, 239.0f)},
        // 14 px show: the ball's centre lies beyond the edge, less than half of it shows.
        CutCase{"LessThanHalfShowingLeftOut", at(312.0f, 120.0f, 14.0f), std::nullopt},
        // A ball as large as the segment's, or one smaller away from the edges, is whole.
        CutCase{"WholeBallAtTheEdgeStays", at(299.0f, 120.0f, kBall), cv::Point2f(299.0f, 120.0f)},
        CutCase{"SmallerBallInsideStays", at(200.0f, 120.0f, 24.0f), cv::Point2f(200.0f, 120.0f)}));

TEST(CutBalls, TheSegmentsBallIsTakenFromItsWholeViewsOnly)
{
    // Four whole balls, then the ball leaving on the left at 4 px a frame, less of it
    // showing every frame: had the cut views counted towards the segment's ball, it
    // would be too small and each placed short of where it is.
    BallPath path = segmentEndingWith(at(150.0f, 120.0f, kBall));
    path.points.pop_back();
    const float centres[] = {18.0f, 14.0f, 10.0f, 6.0f, 2.0f};
    for (int k = 0; k < 5; ++k) {
        const float shows = centres[k] + kBall / 2.0f; // from the edge to its right side
        PathPoint point = at(shows / 2.0f, 120.0f, shows);
        point.frame = 4 + k;
        path.points.push_back(point);
    }
    const BallPath placed = withCutBallsPlaced(path, kFrame);
    ASSERT_EQ(placed.points.size(), path.points.size());
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(placed.points[static_cast<std::size_t>(4 + k)].x, centres[k]) << "frame " << 4 + k;
}

TEST(CutBalls, EachSegmentHasItsOwnBall)
{
    // A second segment of a ball 24 px across at the right edge: its own size, not cut.
    BallPath path = segmentEndingWith(at(150.0f, 120.0f, kBall));
    for (int frame = 6; frame < 9; ++frame) {
        PathPoint point = at(307.0f, 60.0f + 5.0f * static_cast<float>(frame), 24.0f);
        point.frame = frame;
        point.segment = 1;
        path.points.push_back(point);
    }
    const BallPath placed = withCutBallsPlaced(path, kFrame);
    ASSERT_EQ(placed.points.size(), path.points.size());
    EXPECT_FLOAT_EQ(placed.points.back().x, 307.0f);
}

} // namespace
