// The scorer of a track file against labels: the hit radius, false positives on
// invisible or unlabelled frames, misses, and the input errors.
#include "tests/support/test_support.h"
#include "eval/track_score.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace bt;

namespace {

// Frames 1 and 3 carry a large ball and frame 2 a small one, so both branches of the hit radius
// can be reached. Frames 0 and 4 are labelled as invisible, and a frame such as 9 has no label.
const char* const kLabels =
    "frame,visible,x,y,r\n"
    "0,0,,,\n"
    "1,1,100,100,20\n"
    "2,1,110,100,4\n"
    "3,1,120,100,20\n"
    "4,0,,,\n";

const char* const kTrackHeader = "frame,time,visible,x,y,width,height\n";

// The header is added here, so cases give data rows only; an empty string is a valid track without
// points.
TrackScore scoreText(const std::string& trackRows, const std::string& labels = kLabels)
{
    std::istringstream track(kTrackHeader + trackRows);
    std::istringstream labelText(labels);
    return scoreTrack(readTrackPoints(track), readLabels(labelText));
}

struct ScoreCase {
    const char* name;
    const char* trackRows;
    // `points` counts the rows that carry a point, hit or not; `hits` counts the labelled frames
    // that were found.
    int points, hits;
};

class ScoreCases : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreCases, CountsPointsAndHits)
{
    const ScoreCase& c = GetParam();
    const TrackScore score = scoreText(c.trackRows);
    EXPECT_EQ(score.points, c.points);
    EXPECT_EQ(score.hits, c.hits);
    // The visible count comes from the labels alone, so it stays 3 whatever the track holds.
    EXPECT_EQ(score.visibleFrames, 3);
}

// The reach is the larger of r / 2 and 5 px, and the limit itself counts. On frame 1 the offset
// (8, 6) is exactly 10 px and hits, while 11 px misses. On frame 2, r / 2 is only 2, so 5 px
// applies: (4, 3) hits and 6 px misses. A second point on a frame adds to `points` but not to
// `hits`.
INSTANTIATE_TEST_SUITE_P(
    Track, ScoreCases,
    ::testing::Values(
        ScoreCase{"AllOnTheLabels", "1,0.1,1,100,100,9,9\n2,0.2,1,110,100,9,9\n3,0.3,1,120,100,9,9\n", 3, 3},
        // r / 2 = 10 reaches further than 5 px on a large ball...
        ScoreCase{"WithinHalfTheRadius", "1,0.1,1,108,106,9,9\n", 1, 1},
        ScoreCase{"BeyondHalfTheRadius", "1,0.1,1,111,100,9,9\n", 1, 0},
        // ...and 5 px holds for a small one.
        ScoreCase{"WithinFivePixelsOfASmallBall", "2,0.2,1,114,103,9,9\n", 1, 1},
        ScoreCase{"BeyondFivePixelsOfASmallBall", "2,0.2,1,116,100,9,9\n", 1, 0},
        ScoreCase{"PointOnAnInvisibleFrame", "0,0,1,100,100,9,9\n4,0.4,1,120,100,9,9\n", 2, 0},
        ScoreCase{"PointOnAnUnlabelledFrame", "9,0.9,1,120,100,9,9\n", 1, 0},
        ScoreCase{"RowsWithoutAPointAreNotPoints", "0,0,0,,,,\n1,0.1,0,,,,\n3,0.3,1,120,100,9,9\n", 1, 1},
        ScoreCase{"SegmentColumnIsIgnored", "1,0.1,1,100,100,9,9,0\n3,0.3,1,120,100,9,9,1\n", 2, 2},
        ScoreCase{"SecondPointOnOneFrameIsNoSecondHit", "1,0.1,1,100,100,9,9\n1,0.1,1,101,100,9,9\n", 2, 1}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TEST(TrackScoreRatios, FollowFromTheCounts)
{
    // Two hits of four points, two of three visible frames.
    const TrackScore score = scoreText("0,0,1,1,1,9,9\n1,0.1,1,100,100,9,9\n2,0.2,1,110,100,9,9\n4,0.4,1,1,1,9,9\n");
    // Frames 0 and 4 are invisible, so their points are false positives and lower the precision
    // only. The unfound ball on frame 3 lowers the recall. Together they give an f1 of 4 / 7,
    // about 0.571.
    EXPECT_DOUBLE_EQ(score.precision(), 0.5);
    EXPECT_DOUBLE_EQ(score.recall(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(score.f1(), 2.0 * 0.5 * (2.0 / 3.0) / (0.5 + 2.0 / 3.0));
}

TEST(TrackScoreRatios, EmptyTrackScoresZeroWithoutDividingByZero)
{
    // With no points, precision would be 0 / 0, and so would f1 with both ratios at 0. Equality
    // with 0.0 also rejects NaN.
    const TrackScore score = scoreText("");
    EXPECT_EQ(score.precision(), 0.0);
    EXPECT_EQ(score.recall(), 0.0);
    EXPECT_EQ(score.f1(), 0.0);
}

// Both members are whole file texts, because the header may be the very thing that is wrong.
struct BadInputCase {
    const char* name;
    const char* track;
    const char* labels;
};

class BadInputs : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputs, AreRefused)
{
    std::istringstream track(GetParam().track);
    std::istringstream labels(GetParam().labels);
    // Reading and scoring share one statement, so the error may come from any of the three calls;
    // the test does not tell which.
    EXPECT_THROW(scoreTrack(readTrackPoints(track), readLabels(labels)), ScoreInputError);
}

// Each case spoils one input and keeps the other well formed. An empty x is an error only on a
// visible row, since rows with visible 0 may leave it out. A short label row is refused even for
// an invisible frame, which must still be written with its commas, as in "0,0,,,".
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(BadInputCase{"TrackWithoutHeader", "1,0.1,1,100,100,9,9\n", kLabels},
                      BadInputCase{"LabelsWithoutHeader", kTrackHeader, "1,1,100,100,20\n"},
                      BadInputCase{"TrackPointWithoutX", "frame,time,visible,x,y,width,height\n1,0,1,,100,9,9\n",
                                   kLabels},
                      BadInputCase{"VisibleNotZeroOrOne", "frame,time,visible,x,y,width,height\n1,0,2,1,1,9,9\n",
                                   kLabels},
                      BadInputCase{"VisibleLabelWithoutRadius", kTrackHeader, "frame,visible,x,y,r\n1,1,100,100,\n"},
                      BadInputCase{"ShortLabelRow", kTrackHeader, "frame,visible,x,y,r\n1,0\n"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST(ScoreTrackProgram, PrintsTheScoresOrOneErrorLine)
{
    TempDir dir;
    writeFile(dir.file("track.csv"), std::string(kTrackHeader) + "1,0.1,1,100,100,9,9\n4,0.4,1,1,1,9,9\n");
    writeFile(dir.file("labels.csv"), kLabels);
    // The file names are relative, so they resolve in the directory passed as the working
    // directory.
    const ProcessResult good = runProcess({kScoreTrackBin, "track.csv", "labels.csv"}, dir.path());
    EXPECT_EQ(good.exitStatus, 0) << good.err;
    // One hit of two points gives 0.5, one of three visible frames 0.3333, and f1 is 2 * 0.5 *
    // 0.3333 / 0.8333 = 0.4.
    EXPECT_EQ(good.out, "points 2\nhits 1\nvisible 3\nprecision 0.5000\nrecall 0.3333\nf1 0.4000\n");

    const ProcessResult missing = runProcess({kScoreTrackBin, "absent.csv", "labels.csv"}, dir.path());
    EXPECT_EQ(missing.exitStatus, 2);
    // On an input error nothing goes to standard output, so a caller cannot take a partial result
    // for scores.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "score-track: cannot read 'absent.csv'\n");
}

} // namespace
