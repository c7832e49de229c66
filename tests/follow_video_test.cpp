// Follow mode's annotated video, drawn once the whole clip was seen on the frames decoded
// again: every other output and the console as without it, on clips decoded as 4:2:0
// planes and on one the capture back-end reads; one frame per processed frame; and the
// decided path shown where track.csv puts it, in its colours.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>


namespace {

struct VideoCase {
    const char* name;
    const char* clip;                 // file name, its extension choosing the container
    std::vector<std::string> options; // make-sample-clip keys
    const char* settings;             // besides tracking=follow and track file=true
    friend void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kFollow = "tracking=follow\ntrack file=true\n";

// One row of track.csv with the ball on it.
struct TrackRow {
    int frame, x, y, width, height, segment;
};

std::vector<TrackRow> trackRows(const std::string& path, int& rows)
{
    std::istringstream text(readFile(path));
    std::string line;
    std::getline(text, line); // the header
    std::vector<TrackRow> visible;
    rows = 0;
    while (std::getline(text, line)) {
        ++rows;
        TrackRow row{};
        double time = 0.0;
        int shown = 0;
        if (std::sscanf(line.c_str(), "%d,%lf,%d,%d,%d,%d,%d,%d", &row.frame, &time, &shown, &row.x, &row.y, &row.width,
                        &row.height, &row.segment) == 8 &&
            shown == 1)
            visible.push_back(row);
    }
    return visible;
}

// The most a pixel near (x, y) leans to one colour: `channel` over the others (green),
// or red and green both over blue (yellow, channel -1).
int leaningNear(const cv::Mat& image, int x, int y, int channel)
{
    int best = -255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const cv::Point at(std::clamp(x + dx, 0, image.cols - 1), std::clamp(y + dy, 0, image.rows - 1));
            const cv::Vec3b p = image.at<cv::Vec3b>(at);
            const int lean = channel == 1 ? p[1] - std::max(p[0], p[2]) : std::min(p[1], p[2]) - p[0];
            best = std::max(best, lean);
        }
    return best;
}

// Decoded again as the decoder's 4:2:0 planes.
const VideoCase kH264{"H264", "throw.mp4", {"width=320", "height=240", "frames=48", "fps=12", "codec=avc1"}, ""};
// Full-range Motion JPEG: decoded again through the capture back-end, as BGR.
const VideoCase kMotionJpeg{"MotionJpeg", "throw.avi", {"width=320", "height=240", "frames=48", "fps=12", "codec=MJPG"},
                            ""};

std::string caseName(const ::testing::TestParamInfo<VideoCase>& info)
{
    return info.param.name;
}

class FollowVideoOutputs : public ::testing::TestWithParam<VideoCase> {};

TEST_P(FollowVideoOutputs, ChangeNoOtherOutputAndHaveAFramePerProcessedFrame)
{
    const TempDir dir;
    const std::string clip = dir.file(GetParam().clip);
    makeClip(clip, GetParam().options);
    const std::string plainDir = dir.file("plain"), videoDir = dir.file("video");
    for (const std::string& folder : {plainDir, videoDir}) {
        ASSERT_EQ(runProcess({"/bin/mkdir", folder}, dir.path()).exitStatus, 0);
        writeFile(folder + "/tracker config.txt", std::string(kFollow) + GetParam().settings +
                                                      (folder == videoDir ? "annotated video=true\n" : ""));
    }
    const ProcessResult plain = runTracker(clip, plainDir);
    const ProcessResult video = runTracker(clip, videoDir);
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_EQ(video.exitStatus, 0);
    EXPECT_EQ(video.out, plain.out);
    EXPECT_EQ(video.err, plain.err);
    // The settings differ by the key; every file the runs wrote is compared.
    std::vector<std::string> files = listDir(videoDir);
    ASSERT_NE(std::find(files.begin(), files.end(), "ball_track.mp4"), files.end());
    files.erase(std::find(files.begin(), files.end(), "ball_track.mp4"));
    EXPECT_EQ(files, listDir(plainDir));
    files.erase(std::remove(files.begin(), files.end(), "tracker config.txt"), files.end());
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files)
        EXPECT_TRUE(readFile(videoDir + "/" + file) == readFile(plainDir + "/" + file))
            << file << " differs from the run without the video";

    int rows = 0;
    trackRows(videoDir + "/track.csv", rows);
    EXPECT_EQ(static_cast<int>(readFrames(videoDir + "/ball_track.mp4").size()), rows);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, FollowVideoOutputs,
    ::testing::Values(kH264, kMotionJpeg,
                      // The ball at rest among moving leaves, with the motion analysis: with the
                      // frames once given to every output, its measurements changed with the video.
                      VideoCase{"FoliageWithMotion", "foliage.mp4", {"scene=foliage", "codec=avc1"}, "motion=true\n"}),
    caseName);

class FollowVideoDrawing : public ::testing::TestWithParam<VideoCase> {};

TEST_P(FollowVideoDrawing, ShowsTheDecidedPathWhereTheTrackFilePutsIt)
{
    const TempDir dir;
    const std::string clip = dir.file(GetParam().clip);
    makeClip(clip, GetParam().options);
    writeFile(dir.file("tracker config.txt"), std::string(kFollow) + GetParam().settings + "annotated video=true\n");
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    int rows = 0;
    const std::vector<TrackRow> points = trackRows(dir.file("track.csv"), rows);
    ASSERT_GE(points.size(), 10u) << "too short a track to show anything";
    const std::vector<cv::Mat> frames = readFrames(dir.file("ball_track.mp4"));
    ASSERT_EQ(static_cast<int>(frames.size()), rows);

    // On the last frame with a point: a green dot on every point before it, and the
    // frame's own point boxed in yellow.
    const TrackRow& last = points.back();
    const cv::Mat& frame = frames[static_cast<std::size_t>(last.frame)];
    int green = 0;
    for (const TrackRow& point : points)
        green += leaningNear(frame, point.x, point.y, 1) > 60 ? 1 : 0;
    EXPECT_GE(green * 10, static_cast<int>(points.size()) * 9)
        << green << " of " << points.size() << " points green on frame " << last.frame;
    const int top = last.y - last.height / 2;
    EXPECT_GT(leaningNear(frame, last.x, top, -1), 60) << "no yellow box edge above the point of frame " << last.frame;
    // Before the first point, nothing is drawn where the path will be.
    if (points.front().frame > 0) {
        const cv::Mat& before = frames[static_cast<std::size_t>(points.front().frame - 1)];
        const TrackRow& middle = points[points.size() / 2];
        EXPECT_LE(leaningNear(before, middle.x, middle.y, 1), 60) << "the path drawn before the ball came";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FollowVideoDrawing, ::testing::Values(kH264, kMotionJpeg), caseName);

} // namespace
