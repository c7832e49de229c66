// The tracker given videos it cannot or can barely use: every run must end by itself
// with its outputs or with one error line and a non-zero status, and leave nothing
// half-written in the working folder.
#include "tests/support/bounded_run.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kVideoError = "Error: Could not open or find the video!\n";
const char* const kEmptyReport = "-1\t-1\t0\t0\n";
const std::vector<std::string> kOutputs = {"TrackOutput.txt", "ball_trail.png"};
// Exit status 255 is how the platform shows -1.
constexpr int kStatusMinusOne = 255;

// Each case makes its input under `inputs` and returns the argument to pass.
struct VideoCase {
    const char* name;
    std::string (*prepare)(const std::string& inputs);
    int exitStatus;
    const char* err;                 // the whole of standard error
    std::vector<std::string> files;  // the working folder afterwards
    const char* report = nullptr;    // the exact report, where the input fixes it
};

void PrintTo(const VideoCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string missingFile(const std::string& inputs)
{
    return inputs + "/no such clip.avi";
}

std::string directory(const std::string& inputs)
{
    fs::create_directory(inputs + "/clip.avi");
    return inputs + "/clip.avi";
}

std::string emptyFile(const std::string& inputs)
{
    writeFile(inputs + "/clip.avi", "");
    return inputs + "/clip.avi";
}

std::string randomBytesAsMp4(const std::string& inputs)
{
    writeFile(inputs + "/clip.mp4", randomBytes(64 * 1024, 20240601));
    return inputs + "/clip.mp4";
}

std::string truncatedInItsData(const std::string& inputs)
{
    const std::string whole = inputs + "/whole.avi";
    makeClip(whole, {"width=160", "height=120", "frames=30", "enter=2"});
    const std::string bytes = readFile(whole);
    // Half the file: the header and the first frames stay, the rest of the stream is cut.
    writeFile(inputs + "/clip.avi", bytes.substr(0, bytes.size() / 2));
    return inputs + "/clip.avi";
}

std::string oneFrame(const std::string& inputs)
{
    makeClip(inputs + "/clip.avi", {"width=160", "height=120", "frames=1", "enter=0"});
    return inputs + "/clip.avi";
}

std::string fourFrames(const std::string& inputs)
{
    makeClip(inputs + "/clip.avi", {"width=160", "height=120", "frames=4", "enter=0", "radius=8"});
    return inputs + "/clip.avi";
}

std::string spacesAndNonAscii(const std::string& inputs)
{
    const std::string folder = inputs + "/clips with spaces \xc3\xa4\xc3\xb6\xc3\xbc";
    fs::create_directory(folder);
    const std::string clip = folder + "/ball \xe2\x9a\xbd r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.avi";
    makeClip(clip, {"width=160", "height=120", "frames=20"});
    return clip;
}

std::string tinyFrames(const std::string& inputs)
{
    makeClip(inputs + "/clip.avi", {"width=16", "height=16", "frames=10", "radius=2"});
    return inputs + "/clip.avi";
}

std::string largeFrames(const std::string& inputs)
{
    makeClip(inputs + "/clip.avi", {"width=3840", "height=2160", "frames=3", "enter=0", "radius=40"});
    return inputs + "/clip.avi";
}

// The sample-clip tool's size change: the writer drops the half-size frames, so the
// file holds the frames before the change only.
std::string resizedByTheClipTool(const std::string& inputs)
{
    makeClip(inputs + "/clip.avi", {"width=160", "height=120", "frames=20", "resize_at=10"});
    return inputs + "/clip.avi";
}

const VideoCase kVideoCases[] = {
    {"MissingFile", missingFile, kStatusMinusOne, kVideoError, {}},
    {"Directory", directory, kStatusMinusOne, kVideoError, {}},
    {"EmptyFile", emptyFile, kStatusMinusOne, kVideoError, {}},
    {"RandomBytesNamedMp4", randomBytesAsMp4, kStatusMinusOne, kVideoError, {}},
    {"TruncatedInItsData", truncatedInItsData, 0, "", kOutputs},
    {"OneFrame", oneFrame, 0, "", kOutputs, kEmptyReport},
    {"FourFrames", fourFrames, 0, "", kOutputs},
    {"PathWithSpacesAndNonAscii", spacesAndNonAscii, 0, "", kOutputs},
    {"Tiny16x16Frames", tinyFrames, 0, "", kOutputs},
    {"Large3840x2160Frames", largeFrames, 0, "", kOutputs},
    {"SizeChangeDroppedByTheClipTool", resizedByTheClipTool, 0, "", kOutputs},
};

class HostileVideo : public testing::TestWithParam<VideoCase> {};

TEST_P(HostileVideo, EndsWithItsOutputsOrOneErrorLine)
{
    const VideoCase& c = GetParam();
    TempDir inputs, work;
    const std::string video = c.prepare(inputs.path());
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const BoundedResult result = runTrackerBounded(video, work.path());

    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(listDir(work.path()), c.files);
    if (fileExists(work.file("TrackOutput.txt"))) {
        const std::string report = readFile(work.file("TrackOutput.txt"));
        EXPECT_TRUE(isReportLine(report)) << report;
        if (c.report) {
            EXPECT_EQ(report, c.report);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VideoPath, HostileVideo, testing::ValuesIn(kVideoCases),
                         [](const testing::TestParamInfo<VideoCase>& info) { return info.param.name; });

// A truncated clip still gives a trail picture of the frames before the cut.
TEST(HostileVideoRun, TruncatedClipStillGivesATrailOfTheClipSize)
{
    TempDir inputs, work;
    const std::string video = truncatedInItsData(inputs.path());
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const BoundedResult result = runTrackerBounded(video, work.path());
    expectCleanEnd(result);
    ASSERT_EQ(result.exitStatus, 0);
    const cv::Mat trail = cv::imread(work.file("ball_trail.png"), cv::IMREAD_COLOR);
    EXPECT_EQ(trail.size(), cv::Size(160, 120));
}

// A motion-JPEG stream whose frames shrink to half size part-way. Each frame is a
// complete JPEG, so the stream does hold frames of two sizes.
std::string sizeChangingStream(const std::string& inputs, int changeAt, int frames)
{
    const std::string path = inputs + "/clip.mjpeg";
    std::ofstream stream(path, std::ios::binary);
    for (int i = 0; i < frames; ++i) {
        const cv::Size size = i < changeAt ? cv::Size(160, 120) : cv::Size(80, 60);
        cv::Mat frame(size, CV_8UC3, cv::Scalar(60, 50, 40));
        cv::circle(frame, cv::Point(size.width - 10 - 4 * i, size.height / 2), size.width / 16,
                   cv::Scalar(200, 230, 255), cv::FILLED);
        std::vector<uchar> jpeg;
        cv::imencode(".jpg", frame, jpeg);
        stream.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    return path;
}

// The sizes of the frames as the library's reader delivers them.
std::vector<cv::Size> deliveredSizes(const std::string& video)
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::VideoCapture capture(video, cv::CAP_ANY);
    std::vector<cv::Size> sizes;
    cv::Mat frame;
    while (capture.read(frame) && !frame.empty())
        sizes.push_back(frame.size());
    return sizes;
}

// Every pass works in the first frame's grid. Where the reader scales later frames
// to the first size the run is an ordinary one; where it delivers them as they are,
// the run ends at the first frame of another size with one error line and status 1,
// before any output is written.
TEST(HostileVideoRun, SizeChangePartWayEndsCleanly)
{
    TempDir inputs, work;
    const int changeAt = 10;
    const std::string video = sizeChangingStream(inputs.path(), changeAt, 20);
    const std::vector<cv::Size> sizes = deliveredSizes(video);
    ASSERT_EQ(sizes.size(), 20u) << "the stream should read back whole";

    const BoundedResult result = runTrackerBounded(video, work.path());

    expectCleanEnd(result);
    EXPECT_EQ(result.out, "");
    if (sizes[changeAt] == sizes[0]) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(listDir(work.path()), kOutputs);
    } else {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "Error: frame 10 is 80x60, the first was 160x120\n");
        EXPECT_EQ(listDir(work.path()), std::vector<std::string>());
    }
}

} // namespace
