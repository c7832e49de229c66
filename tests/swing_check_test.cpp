// A path's slow smooth segments believed where they swing back: segments of points from
// slow smooth tracklets, drifting or swinging, among segments seen flying.
#include "track/follow/swing_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace bt;

namespace {

// One segment of 20 points of a 30 px ball, x(frame) from `x`, the first `swingOnly` of
// them from slow smooth tracklets, the `appearance` after them followed by their looks.
struct SegmentShape {
    float (*x)(int);
    int swingOnly;
    int appearance;
};

float driftsLeft(int f)
{
    return 300.0f - 1.0f * static_cast<float>(f);
}
float outAndBack(int f)
{
    return 300.0f - 2.0f * static_cast<float>(f < 10 ? f : 20 - f);
}
// Out by 28 px, back by 10, a third of the ball: the centre's jitter could do as much.
float backByAThird(int f)
{
    return f <= 14 ? 300.0f - 2.0f * static_cast<float>(f) : 272.0f + 2.0f * static_cast<float>(f - 14);
}

BallPath pathOf(const std::vector<SegmentShape>& segments)
{
    BallPath path;
    int frame = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        for (int i = 0; i < 20; ++i, ++frame) {
            PathPoint point;
            point.frame = frame;
            point.x = segments[s].x(i);
            point.y = 200.0f;
            point.diameter = 30.0f;
            point.segment = static_cast<int>(s);
            point.swingOnly = i < segments[s].swingOnly;
            if (i >= segments[s].swingOnly && i < segments[s].swingOnly + segments[s].appearance)
                point.source = CandidateSource::Appearance;
            path.points.push_back(point);
        }
        path.contacts.push_back(PathContact{frame - 10, 0.0f, 0.0f});
        frame += 5;
    }
    path.frameCount = frame;
    return path;
}

struct DriftCase {
    const char* name;
    SegmentShape segment;
    bool kept;
    friend void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }
};

class SlowSegments : public ::testing::TestWithParam<DriftCase> {};

TEST_P(SlowSegments, AreKeptOnlyWhereTheySwingBack)
{
    // Between two segments seen flying (no slow tracklet's points), which stay as they are.
    const DriftCase& c = GetParam();
    const BallPath path = pathOf({{driftsLeft, 0, 0}, c.segment, {driftsLeft, 0, 0}});
    const BallPath kept = withoutDrift(path);
    ASSERT_EQ(kept.points.size(), c.kept ? 60u : 40u);
    EXPECT_EQ(kept.points.front().frame, 0);
    EXPECT_EQ(kept.points.back().frame, path.points.back().frame);
    EXPECT_EQ(kept.points.back().segment, c.kept ? 2 : 1) << "the segments left are numbered again";
    EXPECT_EQ(kept.contacts.size(), c.kept ? 3u : 2u) << "a dropped segment's contact was kept";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SlowSegments,
    ::testing::Values(DriftCase{"SlowDriftOneWayIsDropped", {driftsLeft, 20, 0}, false},
                      DriftCase{"SlowSwingOutAndBackIsKept", {outAndBack, 20, 0}, true},
                      DriftCase{"BackByLessThanHalfABallIsADrift", {backByAThird, 20, 0}, false},
                      DriftCase{"MostlySeenFlyingIsKept", {driftsLeft, 9, 0}, true},
                      // The looks followed count for neither: of the eight points the first
                      // pass saw, six are a slow drift's.
                      DriftCase{"AppearancePointsDoNotOutvoteTheDrift", {driftsLeft, 6, 12}, false}),
    [](const ::testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

} // namespace
