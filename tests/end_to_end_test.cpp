// The real tracker on generated clips: the fit against the clip's true path, the red
// line, the trail, the debug snapshots, and the outputs with debug on and off.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- reading what a run leaves behind ------------------------------------------------------

struct Report {
    double slope, intercept, rSquared, trackSpeed;
};

Report parseReport(const std::string& text)
{
    std::vector<double> values;
    std::istringstream fields(text.substr(0, text.find('\n')));
    std::string field;
    while (std::getline(fields, field, '\t'))
        values.push_back(std::strtod(field.c_str(), nullptr));
    EXPECT_EQ(values.size(), 4u) << text;
    values.resize(4, 0.0);
    return {values[0], values[1], values[2], values[3]};
}

std::vector<cv::Point> parsePoints(const std::string& text)
{
    std::vector<cv::Point> points;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        cv::Point p;
        char comma = 0;
        std::istringstream(line) >> p.x >> comma >> p.y;
        points.push_back(p);
    }
    return points;
}

// The clip's true centres by frame, from "OUT.csv" ("frame,x,y" with a header line).
std::map<int, cv::Point2d> parseTruth(const std::string& text)
{
    std::map<int, cv::Point2d> truth;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        int frame = 0;
        cv::Point2d centre;
        char comma = 0;
        std::istringstream(line) >> frame >> comma >> centre.x >> comma >> centre.y;
        truth[frame] = centre;
    }
    return truth;
}

// Frame indices of the files named prefix + N + ".png" in `dir`.
std::set<int> snapshotIndices(const std::string& dir, const std::string& prefix)
{
    std::set<int> indices;
    for (const std::string& name : listDir(dir))
        if (name.compare(0, prefix.size(), prefix) == 0)
            indices.insert(std::atoi(name.c_str() + prefix.size()));
    return indices;
}

std::set<int> range(int first, int last)
{
    std::set<int> indices;
    for (int i = first; i <= last; ++i)
        indices.insert(i);
    return indices;
}

cv::Mat pureRed(const cv::Mat& image)
{
    cv::Mat mask;
    cv::inRange(image, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), mask);
    return mask;
}

// Frames whose track snapshot shows an accepted (red) box. The clip's ball and scene
// always carry some blue, so pure red comes from the overlay alone.
std::vector<int> acceptedFrames(const std::string& dir)
{
    std::vector<int> frames;
    for (int index : snapshotIndices(dir, "debug_track_"))
        if (cv::countNonZero(pureRed(cv::imread(dir + "/debug_track_" + std::to_string(index) + ".png"))) > 0)
            frames.push_back(index);
    return frames;
}

double distanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b)
{
    const cv::Point2d ab = b - a;
    const double length2 = ab.dot(ab);
    const double t = length2 > 0 ? std::max(0.0, std::min(1.0, (p - a).dot(ab) / length2)) : 0.0;
    const cv::Point2d nearest = a + t * ab;
    return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// End point of the red line: y from the report's line, truncated toward zero.
cv::Point lineEnd(int x, const Report& report)
{
    return {x, static_cast<int>(static_cast<double>(x) * report.slope + report.intercept)};
}

// The first `count` frames of `clip` with their cleaned masks, made by the foreground
// extraction calls themselves with the default settings (blur 9, threshold 230).
struct DirectFrames {
    std::vector<cv::Mat> frames, masks;
};

DirectFrames directFrames(const std::string& clip, int count)
{
    cv::VideoCapture video(clip);
    const cv::Ptr<cv::BackgroundSubtractorMOG2> model = cv::createBackgroundSubtractorMOG2(0, 50.0, true);
    DirectFrames direct;
    cv::Mat frame, blurred, foreground, thresholded;
    while (static_cast<int>(direct.frames.size()) < count && video.read(frame) && !frame.empty()) {
        cv::Mat cleaned;
        cv::GaussianBlur(frame, blurred, cv::Size(9, 9), 0.0, 0.0, cv::BORDER_DEFAULT);
        model->apply(blurred, foreground, -1.0);
        cv::threshold(foreground, thresholded, 230.0, 255.0, cv::THRESH_BINARY);
        cv::GaussianBlur(thresholded, cleaned, cv::Size(9, 9), 0.0, 0.0, cv::BORDER_DEFAULT);
        direct.frames.push_back(frame.clone());
        direct.masks.push_back(cleaned);
    }
    return direct;
}

// The trail by its definition, keeping every frame: frame 0, plus the masked frame 5i of
// every whole group of five.
cv::Mat keepEverythingTrail(const DirectFrames& direct)
{
    cv::Mat trail = direct.frames[0].clone();
    for (std::size_t i = 0; i < direct.frames.size() / 5; ++i) {
        const std::size_t k = 5 * i;
        const std::vector<cv::Mat> threeMasks = {direct.masks[k], direct.masks[k], direct.masks[k]};
        cv::Mat mask3, product, masked;
        cv::merge(threeMasks, mask3);
        cv::multiply(mask3, direct.frames[k], product, 1.0, -1);
        cv::bitwise_and(direct.frames[k], product, masked, cv::noArray());
        cv::add(trail, masked, trail, cv::noArray(), -1);
    }
    return trail;
}

// A run of the tracker on `clip` in a fresh folder, with debug mode on or off.
struct TrackerRun {
    explicit TrackerRun(const std::string& clip, bool debug, const std::string& settings = "")
    {
        writeFile(dir.file("tracker config.txt"), (debug ? "debug=true\n" : "debug=false\n") + settings);
        result = runTracker(clip, dir.path());
    }
    std::string read(const std::string& name) const { return readFile(dir.file(name)); }
    TempDir dir;
    ProcessResult result;
};

const std::string kSmall[] = {"width=320", "height=240", "frames=50"};

std::vector<std::string> clipOptions(std::vector<std::string> extra)
{
    std::vector<std::string> options(std::begin(kSmall), std::end(kSmall));
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

// ---- the fit and the red line against the clip's construction ------------------------------

struct PathCase {
    const char* name;
    double slope, intercept;
};

// Test listings show the case name.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class GroundTruth : public ::testing::TestWithParam<PathCase> {};

TEST_P(GroundTruth, FitFollowsTheTruePathAndTheLineLiesOnTheTrail)
{
    const PathCase& c = GetParam();
    TempDir clips;
    const std::string clip = clips.file("path.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(
        clip, clipOptions({"slope=" + std::to_string(c.slope), "intercept=" + std::to_string(c.intercept)})));
    const std::map<int, cv::Point2d> truth = parseTruth(readFile(clip + ".csv"));
    ASSERT_FALSE(truth.empty());

    const TrackerRun run(clip, true);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    const Report report = parseReport(run.read("TrackOutput.txt"));
    const std::vector<cv::Point> points = parsePoints(run.read("points.csv"));
    const std::vector<int> accepted = acceptedFrames(run.dir.path());
    ASSERT_GE(points.size(), 20u);

    // Every accepted centre is the true centre of its frame, to within rounding.
    ASSERT_EQ(points.size(), accepted.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(truth.count(accepted[i]), 1u) << "frame " << accepted[i] << " has no ball";
        const cv::Point2d centre = truth.at(accepted[i]);
        EXPECT_NEAR(points[i].x, centre.x, 1.5) << "point " << i;
        EXPECT_NEAR(points[i].y, centre.y, 1.5) << "point " << i;
    }

    // The fitted line stays within a pixel of the true one over the track.
    EXPECT_NEAR(report.slope, c.slope, 0.01);
    for (const cv::Point& end : {points.front(), points.back()}) {
        const double fitted = end.x * report.slope + report.intercept;
        EXPECT_NEAR(fitted, end.x * c.slope + c.intercept, 1.0) << "at x " << end.x;
    }
    EXPECT_GT(report.rSquared, 0.98);
    const cv::Point2d first = truth.at(accepted.front()), last = truth.at(accepted.back());
    const double trueSpeed = std::hypot(last.x - first.x, last.y - first.y) / (accepted.back() - accepted.front());
    EXPECT_NEAR(report.trackSpeed, trueSpeed, 0.1);

    // The red line runs between the truncated end points and nowhere else.
    const cv::Mat trail = cv::imread(run.dir.file("ball_trail.png"));
    ASSERT_FALSE(trail.empty());
    const cv::Point from = lineEnd(points.front().x, report), to = lineEnd(points.back().x, report);
    const cv::Mat red = pureRed(trail);
    EXPECT_NE(red.at<uchar>(from), 0) << "start " << from;
    EXPECT_NE(red.at<uchar>(to), 0) << "end " << to;
    for (double t : {0.25, 0.5, 0.75}) {
        const cv::Point mid(cvRound(from.x + t * (to.x - from.x)), cvRound(from.y + t * (to.y - from.y)));
        EXPECT_NE(red.at<uchar>(mid), 0) << "along the line at " << mid;
    }
    EXPECT_EQ(red.at<uchar>(from + cv::Point(4, 0)), 0) << "beyond the start";
    EXPECT_EQ(red.at<uchar>(to - cv::Point(4, 0)), 0) << "beyond the end";
    std::vector<cv::Point> redPixels;
    cv::findNonZero(red, redPixels);
    for (const cv::Point& p : redPixels)
        ASSERT_LE(distanceToSegment(p, from, to), 2.5) << "red pixel off the line at " << p;
}

const PathCase kPathCases[] = {
    {"PositiveSlope", 0.1, 104.0},
    {"NegativeSlope", -0.2, 170.0},
};

INSTANTIATE_TEST_SUITE_P(Clips, GroundTruth, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- how a run ends: snapshots, trail and debug on/off --------------------------------------

enum class Ending { EndOfVideo, Continuity, MissedFrames };

struct EndingCase {
    const char* name;
    std::vector<std::string> clip;
    std::string settings;
    Ending ending;
    int missedFrames;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunEnding, SnapshotsTrailAndOutputsFollowTheStoppingFrame)
{
    const EndingCase& c = GetParam();
    TempDir clips;
    const std::string clip = clips.file("run.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, clipOptions(c.clip)));
    const std::map<int, cv::Point2d> truth = parseTruth(readFile(clip + ".csv"));
    const int frames = 50;

    const TrackerRun debug(clip, true, c.settings);
    const TrackerRun quiet(clip, false, c.settings);
    ASSERT_EQ(debug.result.exitStatus, 0) << debug.result.err;
    ASSERT_EQ(quiet.result.exitStatus, 0) << quiet.result.err;

    // Snapshots: a mask for every frame processed, a track snapshot for every frame
    // that went on, nothing after the stopping frame.
    const std::set<int> masks = snapshotIndices(debug.dir.path(), "debug_mask_");
    const std::set<int> tracks = snapshotIndices(debug.dir.path(), "debug_track_");
    ASSERT_FALSE(masks.empty());
    const int lastFrame = *masks.rbegin();
    EXPECT_EQ(masks, range(0, lastFrame));
    const std::vector<int> accepted = acceptedFrames(debug.dir.path());
    const std::vector<cv::Point> points = parsePoints(debug.read("points.csv"));
    EXPECT_EQ(points.size(), accepted.size());
    switch (c.ending) {
    case Ending::EndOfVideo:
        EXPECT_EQ(lastFrame, frames - 1);
        EXPECT_EQ(tracks, range(0, lastFrame));
        break;
    case Ending::Continuity:
        EXPECT_LT(lastFrame, frames - 1);
        EXPECT_EQ(tracks, range(0, lastFrame - 1));
        ASSERT_FALSE(accepted.empty());
        // The ball is on every frame and moves right by more than 5 px a frame.
        EXPECT_EQ(lastFrame, accepted.back() + 1);
        ASSERT_EQ(truth.count(lastFrame), 1u);
        EXPECT_GT(truth.at(lastFrame).x, points.back().x + 5.5);
        // So only one point was ever accepted: a perfect fit and a speed of 0 / 0.
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(parseReport(debug.read("TrackOutput.txt")).rSquared, 1.0);
        EXPECT_TRUE(std::isnan(parseReport(debug.read("TrackOutput.txt")).trackSpeed));
        break;
    case Ending::MissedFrames:
        EXPECT_LT(lastFrame, frames - 1);
        EXPECT_EQ(tracks, range(0, lastFrame - 1));
        ASSERT_FALSE(accepted.empty());
        EXPECT_EQ(lastFrame, accepted.back() + c.missedFrames + 1);
        break;
    }

    // Debug mode changes no result, and without it nothing of debug mode is written.
    EXPECT_EQ(debug.read("TrackOutput.txt"), quiet.read("TrackOutput.txt"));
    EXPECT_EQ(debug.read("ball_trail.png"), quiet.read("ball_trail.png"));
    EXPECT_EQ(listDir(quiet.dir.path()),
              (std::vector<std::string>{"TrackOutput.txt", "ball_trail.png", "tracker config.txt"}));

    // Each mask snapshot is the frame's cleaned mask, and the trail is the composite of
    // the frames read, whatever frame ended the run.
    const DirectFrames direct = directFrames(clip, lastFrame + 1);
    ASSERT_EQ(static_cast<int>(direct.frames.size()), lastFrame + 1);
    for (int index : masks) {
        const cv::Mat snapshot =
            cv::imread(debug.dir.file("debug_mask_" + std::to_string(index) + ".png"), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(snapshot.type(), CV_8UC1) << "frame " << index;
        ASSERT_EQ(cv::norm(snapshot, direct.masks[index], cv::NORM_INF), 0.0) << "mask of frame " << index;
    }
    const cv::Mat trail = cv::imread(quiet.dir.file("ball_trail.png"));
    const cv::Mat expected = keepEverythingTrail(direct);
    ASSERT_EQ(trail.size(), expected.size());
    cv::Mat lineArea = cv::Mat::zeros(trail.size(), CV_8UC1);
    if (!points.empty()) {
        const Report report = parseReport(quiet.read("TrackOutput.txt"));
        const cv::Point from = lineEnd(points.front().x, report), to = lineEnd(points.back().x, report);
        EXPECT_NE(pureRed(trail).at<uchar>(from), 0) << "line start " << from;
        EXPECT_NE(pureRed(trail).at<uchar>(to), 0) << "line end " << to;
        cv::line(lineArea, from, to, cv::Scalar(255), 7, cv::LINE_8, 0);
    }
    cv::Mat difference;
    cv::absdiff(trail, expected, difference);
    std::vector<cv::Mat> channels;
    cv::split(difference, channels);
    cv::Mat differsAnywhere = channels[0] | channels[1] | channels[2];
    differsAnywhere.setTo(0, lineArea);
    EXPECT_EQ(cv::countNonZero(differsAnywhere), 0) << "trail pixels off the line differ from the composite";
}

const EndingCase kEndingCases[] = {
    {"ReadsToTheEnd", {}, "", Ending::EndOfVideo, 5},
    {"NoBallReadsToTheEnd", {"ball=0"}, "", Ending::EndOfVideo, 5},
    {"BallMovingRightStopsOnContinuity", {"x0=20", "x1=300"}, "", Ending::Continuity, 5},
    {"BallLeavingEarlyStopsOnMissedFrames", {"exit=25"}, "", Ending::MissedFrames, 5},
    {"TwoMissedFramesAllowed", {"exit=25"}, "missed frames=2\n", Ending::MissedFrames, 2},
};

INSTANTIATE_TEST_SUITE_P(Clips, RunEnding, ::testing::ValuesIn(kEndingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DebugSnapshots, ASnapshotThatCannotBeWrittenChangesNothing)
{
    TempDir clips;
    const std::string clip = clips.file("ball.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, clipOptions({})));
    TempDir blocked;
    writeFile(blocked.file("tracker config.txt"), "debug=true\n");
    // Directories in the way of two snapshots, one of each kind, while the ball is tracked.
    ASSERT_TRUE(std::filesystem::create_directory(blocked.file("debug_mask_12.png")));
    ASSERT_TRUE(std::filesystem::create_directory(blocked.file("debug_track_20.png")));
    const ProcessResult run = runTracker(clip, blocked.path());
    const TrackerRun quiet(clip, false);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(blocked.file("TrackOutput.txt")), quiet.read("TrackOutput.txt"));
    EXPECT_EQ(readFile(blocked.file("ball_trail.png")), quiet.read("ball_trail.png"));
    EXPECT_TRUE(fileExists(blocked.file("debug_track_49.png")));
}

// ---- the empty cases ------------------------------------------------------------------------

TEST(EmptyTrack, NoBallGivesTheEmptyReportAndATrailWithoutALine)
{
    TempDir clips;
    const std::string clip = clips.file("empty.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, clipOptions({"ball=0"})));
    const TrackerRun run(clip, true);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    EXPECT_EQ(run.read("TrackOutput.txt"), "-1\t-1\t0\t0\n");
    EXPECT_TRUE(fileExists(run.dir.file("points.csv")));
    EXPECT_EQ(run.read("points.csv"), "");
    const cv::Mat trail = cv::imread(run.dir.file("ball_trail.png"));
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.size(), cv::Size(320, 240));
    EXPECT_EQ(cv::countNonZero(pureRed(trail)), 0);
}

TEST(EmptyTrack, AVideoWithoutFramesWritesTheReportOnly)
{
    TempDir clips;
    const std::string clip = clips.file("none.avi");
    ASSERT_NO_FATAL_FAILURE(makeClip(clip, clipOptions({"frames=0"})));
    const TrackerRun run(clip, true);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err; // the video opened
    EXPECT_EQ(run.read("TrackOutput.txt"), "-1\t-1\t0\t0\n");
    EXPECT_EQ(run.read("points.csv"), "");
    EXPECT_EQ(listDir(run.dir.path()),
              (std::vector<std::string>{"TrackOutput.txt", "points.csv", "tracker config.txt"}));
}

} // namespace
