// Follow mode end to end on generated hard cases, scored against the clips' labels;
// the segments of a ball that is lost and found again; classic mode unchanged when
// it is named.
#include "tests/support/test_support.h"
#include "eval/track_score.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace bt;

namespace {

// The closing newline matters: the segments test appends a further key straight after this text.
const char* const kFollowSettings = "tracking=follow\ntrack file=true\n";

struct HardCase {
    const char* name;
    std::vector<std::string> clip; // make-sample-clip keys besides truth=labels
    // Lowest f1 that still passes; a score equal to it is accepted.
    double minF1;
    friend void PrintTo(const HardCase& c, std::ostream* os) { *os << c.name; }
};

// Pairs the run's track.csv with the labels written beside the clip, whose name is the clip's full
// name plus ".csv" (clip.avi gives clip.avi.csv). Call it only after the tracker has finished, as
// it reads the file the run leaves behind.
TrackScore scoreRun(const TempDir& dir, const std::string& clip)
{
    std::ifstream track(dir.file("track.csv"));
    std::ifstream labels(clip + ".csv");
    return scoreTrack(readTrackPoints(track), readLabels(labels));
}

class HardCases : public ::testing::TestWithParam<HardCase> {};

TEST_P(HardCases, FollowModeFindsTheBallOnNearlyEveryFrame)
{
    // Clip, labels, configuration and results share one temporary directory per case, so no case
    // can see another's track.csv.
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    // Copied because the parameter is const and one more key has to be added.
    std::vector<std::string> options = GetParam().clip;
    // Added here for every case, so that the table below lists only what makes each clip hard.
    options.push_back("truth=labels");
    makeClip(clip, options);
    writeFile(dir.file("tracker config.txt"), kFollowSettings);
    const ProcessResult run = runTracker(clip, dir.path());
    // Stops here on a failed run, so that the tracker's own error text is shown and not a
    // meaningless score.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const TrackScore score = scoreRun(dir, clip);
    EXPECT_GE(score.f1(), GetParam().minF1)
        << score.hits << " hits of " << score.points << " points, " << score.visibleFrames << " visible frames";
}

// Eighty frames, so that the frames a first lock needs weigh as they do on real clips.
INSTANTIATE_TEST_SUITE_P(
    Clips, HardCases,
    ::testing::Values(
        HardCase{"LeftToRight", {"frames=80", "path=straight", "x0=40", "x1=600", "y0=200", "y1=160"}, 0.95},
        HardCase{"Upward", {"frames=80", "path=straight", "x0=300", "x1=340", "y0=330", "y1=30"}, 0.95},
        HardCase{"DownwardDiagonal", {"frames=80", "path=straight", "x0=100", "y0=30", "x1=540", "y1=330"}, 0.95},
        HardCase{"ArcRightward", {"frames=80", "path=ballistic", "launch_x=34", "vx=450"}, 0.95},
        HardCase{"Bounces", {"frames=90", "exit=85", "path=bounce", "launch_x=40", "launch_y=60", "vx=180", "vy=0",
                             "gravity=900"}, 0.95},
        HardCase{"PendulumSwings", {"frames=150", "exit=149", "path=pendulum"}, 0.95},
        HardCase{"MotionBlurredStreak", {"frames=50", "exit=44", "path=straight", "x0=610", "x1=30",
                                         "y0=150", "y1=210", "blur=8"}, 0.95},
        HardCase{"SecondBallCrossing", {"frames=80", "path=straight", "x0=40", "x1=600", "y0=170", "y1=170",
                                        "distractor=ball", "d_x0=600", "d_x1=40", "d_y0=200", "d_y1=200"}, 0.95},
        HardCase{"SlabPassingOver", {"frames=80", "path=straight", "x0=600", "x1=40", "y0=170", "y1=170",
                                     "distractor=slab", "d_size=30", "d_x0=200", "d_x1=420", "d_y0=330",
                                     "d_y1=20"}, 0.95},
        HardCase{"Occluder", {"frames=80", "path=straight", "x0=600", "x1=40", "y0=180", "y1=180", "occ_x=290",
                              "occ_y=140", "occ_w=40", "occ_h=80"}, 0.95},
        HardCase{"Flicker", {"frames=80", "path=ballistic", "flicker=0.08"}, 0.95},
        HardCase{"SensorNoise", {"frames=80", "path=ballistic", "noise=25"}, 0.95}),
    [](const ::testing::TestParamInfo<HardCase>& info) { return std::string(info.param.name); });

// ---- the scenes that once misled follow mode -----------------------------------------------

struct FailureScene {
    const char* name;
    std::vector<std::string> clip; // make-sample-clip keys; the scene's own truth is the label
    // Lower than minPrecision in each scene below: the ball may be missed on some frames, but
    // hardly any reported point may lie off it.
    double minF1;
    double minPrecision;
    friend void PrintTo(const FailureScene& c, std::ostream* os) { *os << c.name; }
};

class FailureScenes : public ::testing::TestWithParam<FailureScene> {};

// What is reported is the ball: wrong points count against precision, and there must be
// almost none.
TEST_P(FailureScenes, FollowModeReportsTheBallAndLittleElse)
{
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    // The options go in unchanged, without the truth key that the hard cases add, since a scene
    // brings its own labels.
    makeClip(clip, GetParam().clip);
    writeFile(dir.file("tracker config.txt"), kFollowSettings);
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const TrackScore score = scoreRun(dir, clip);
    // Built once because both expectations print it; neither stops the test, so a bad run shows
    // both figures.
    const std::string counts = std::to_string(score.hits) + " hits of " + std::to_string(score.points) +
                               " points, " + std::to_string(score.visibleFrames) + " visible frames";
    EXPECT_GE(score.precision(), GetParam().minPrecision) << counts;
    EXPECT_GE(score.f1(), GetParam().minF1) << counts;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FailureScenes,
    ::testing::Values(
        // A person walks through after the ball has left.
        FailureScene{"WalkerAfterTheBallLeft", {"scene=walker"}, 0.95, 0.98},
        // The same under a camera's noise: the figure's feet show as round blobs of
        // their own, which the path must not reach through runs showing no ball.
        FailureScene{"WalkerUnderSensorNoise", {"scene=walker", "noise=6"}, 0.95, 0.98},
        // The ball lies still on a plain floor, then is thrown: where it lay, the model sees
        // the floor it uncovered.
        FailureScene{"ThrownFromRestOnAPlainFloor", {"scene=foliage", "background=plain"}, 0.95, 0.98},
        // The same among leaves moving in the wind, under motion blur: on its first frame of
        // flight the ball is a streak, not the ball that lay there.
        FailureScene{"ThrownFromRestUnderMotionBlur", {"scene=foliage", "blur=4"}, 0.95, 0.98},
        // A shot off the rim, the net swinging under it once the ball has gone.
        FailureScene{"RimThenSwingingNet", {"scene=rim"}, 0.95, 0.98},
        // Two balls of one size and colour crossing.
        FailureScene{"TwoBallsCrossing", {"scene=crossing"}, 0.95, 0.98},
        // Pendulums the background model barely sees: a bob of 30 px swinging 30 px
        // either way and slowing, and one of 36 px swinging 56 px on a plain wall.
        FailureScene{"SlowSwingFromTheStart",
                     {"scene=pendulum", "frames=180", "amplitude=8", "damping=0.1", "radius=15", "noise=3",
                      "shading=lit"},
                     0.95, 0.98},
        FailureScene{"SwingOfTwoDiameters",
                     {"scene=pendulum", "frames=180", "amplitude=15", "damping=0.2", "period=1.5", "radius=18",
                      "noise=3", "background=plain"},
                     0.95, 0.98}),
    [](const ::testing::TestParamInfo<FailureScene>& info) { return std::string(info.param.name); });

// ---- segments -------------------------------------------------------------------------------

struct TrackRow {
    // On a row without the ball x and y are set to 0, which is also a valid position, so check
    // this flag before using them.
    bool visible;
    int x, y;
    // Segment and confidence stay text, so that an empty field can be told from the number 0.
    std::string segment;
    std::string confidence;
};

// Turns the text of track.csv into one entry per line after the header. An empty text fails the
// header check and gives no rows.
std::vector<TrackRow> readTrackRows(const std::string& text)
{
    std::vector<TrackRow> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    // The field numbers used below (2, 3, 4, 7 and 8) rest on this column order; a new or moved
    // column must be matched there.
    EXPECT_EQ(line, "frame,time,visible,x,y,width,height,segment,confidence,cx,cy,diameter");
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(field);
        // Splitting with getline yields no field after a final comma, and a short line yields
        // fewer still. Padding with empty strings makes indexes up to 8 valid; the three columns
        // after confidence are cut off.
        fields.resize(9);
        // Decided before x and y are converted, because std::stoi throws on the empty fields of a
        // row without the ball.
        const bool visible = fields[2] == "1";
        rows.push_back(
            {visible, visible ? std::stoi(fields[3]) : 0, visible ? std::stoi(fields[4]) : 0, fields[7], fields[8]});
    }
    return rows;
}

TEST(FollowSegments, ALongHiddenBallStartsANewSegmentAndTheLongestIsReported)
{
    // The occluder hides the ball for far longer than the missed frames allowed; the
    // ball is longer in view after it than before.
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    // The ball covers 110 px before the occluder (x 40 to 150) and 330 px after it (270 to 600),
    // so at an even speed the second segment gets about three times the points. The occluder spans
    // y 120 to 240, well above and below the ball's path at 180.
    makeClip(clip, {"frames=90", "path=straight", "x0=40", "x1=600", "y0=180", "y1=180", "occ_x=150", "occ_y=120",
                    "occ_w=120", "occ_h=120"});
    writeFile(dir.file("tracker config.txt"), std::string(kFollowSettings) + "debug=true\n");
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<TrackRow> rows = readTrackRows(readFile(dir.file("track.csv")));
    // Frames without the ball have a row too, so the count is that of the clip's frames.
    ASSERT_EQ(rows.size(), 90u);
    std::map<std::string, std::vector<cv::Point>> segments;
    std::string previous;
    for (const TrackRow& row : rows) {
        // Segment and confidence must be filled on exactly the rows that show the ball.
        EXPECT_EQ(row.visible, !row.segment.empty());
        EXPECT_EQ(row.visible, !row.confidence.empty());
        if (!row.visible)
            continue;
        EXPECT_GE(std::stod(row.confidence), 0.0);
        EXPECT_LE(std::stod(row.confidence), 1.0);
        // Numbers count up from 0 and never return to an earlier one.
        EXPECT_TRUE(previous.empty() || std::stoi(row.segment) >= std::stoi(previous));
        previous = row.segment;
        segments[row.segment].push_back(cv::Point(row.x, row.y));
    }
    // Together these two checks prove that the keys are exactly "0" and "1". They must come before
    // the lookups below, since operator[] on a missing key would insert an empty segment.
    ASSERT_EQ(segments.size(), 2u);
    ASSERT_EQ(segments.count("0") + segments.count("1"), 2u);
    // Strictly longer, so that the reported segment is not settled by a tie.
    EXPECT_GT(segments["1"].size(), segments["0"].size());

    // points.csv holds the longest segment's points, in order.
    std::ostringstream expected;
    // The comparison is of whole texts, so a header, a missing last newline or a point from
    // segment 0 would fail it.
    for (const cv::Point& p : segments["1"])
        expected << p.x << "," << p.y << "\n";
    EXPECT_EQ(readFile(dir.file("points.csv")), expected.str());
}

// ---- classic mode named ---------------------------------------------------------------------

TEST(ClassicNamed, WritesExactlyWhatARunWithoutTheKeyWrites)
{
    // Each run gets its own directory, as both write files of the same names. The clip exists once
    // and both runs are given the same path.
    TempDir plain;
    TempDir named;
    const std::string clip = plain.file("clip.avi");
    makeClip(clip, {"frames=40"});
    writeFile(plain.file("tracker config.txt"), "debug=true\n");
    writeFile(named.file("tracker config.txt"), "debug=true\ntracking=classic\n");
    const ProcessResult plainRun = runTracker(clip, plain.path());
    const ProcessResult namedRun = runTracker(clip, named.path());
    // The runs are compared with each other, not with fixed values; the file count further down
    // ensures that there were results to compare.
    EXPECT_EQ(namedRun.exitStatus, plainRun.exitStatus);
    EXPECT_EQ(namedRun.out, plainRun.out);
    EXPECT_EQ(namedRun.err, plainRun.err);

    std::vector<std::string> plainFiles = listDir(plain.path());
    std::vector<std::string> namedFiles = listDir(named.path());
    // The clip and its labels lie only in the first directory and would make the lists differ.
    plainFiles.erase(std::remove(plainFiles.begin(), plainFiles.end(), "clip.avi"), plainFiles.end());
    plainFiles.erase(std::remove(plainFiles.begin(), plainFiles.end(), "clip.avi.csv"), plainFiles.end());
    ASSERT_EQ(namedFiles, plainFiles);
    // The configuration file is counted too, so more than four means at least four written by the
    // run.
    EXPECT_GT(namedFiles.size(), 4u); // report, trail, points and snapshots
    for (const std::string& name : namedFiles) {
        // The two configurations differ on purpose, by the tracking key.
        if (name == "tracker config.txt")
            continue;
        EXPECT_EQ(readFile(named.file(name)), readFile(plain.file(name))) << name;
    }
}

} // namespace
