// Frames read again by index give the very frames a plain read gives, whatever the order:
// the next one, a short jump ahead decoded through, a long jump or a jump back sought.
#include "tests/support/test_support.h"
#include "io/frame_range_reader.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

constexpr int kFrames = 300;

// A clip whose every frame differs, in an inter-frame codec where the writer has one
// (keyframes 250 frames apart), as cameras write; else in the tool's default.
std::string makeNoisyClip(const TempDir& dir)
{
    const std::vector<std::string> keys = {"width=96", "height=64", "radius=6", "noise=20",
                                           "frames=" + std::to_string(kFrames)};
    std::vector<std::string> argv = {kSampleClipBin, dir.file("clip.mp4"), "codec=avc1"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    if (runProcess(argv, dir.path()).exitStatus == 0)
        return dir.file("clip.mp4");
    makeClip(dir.file("clip.avi"), keys);
    return dir.file("clip.avi");
}

std::vector<cv::Mat> readAll(const std::string& path)
{
    cv::VideoCapture video(path);
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    while (video.read(frame))
        frames.push_back(frame.clone());
    return frames;
}

struct ReadCase {
    const char* name;
    std::vector<int> indices; // read in this order
    int decoded;              // frames decoded in all, -1 when a seek makes it the back-end's
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class FrameRangeReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FrameRangeReads, GiveThePlainReadsFrames)
{
    const ReadCase& c = GetParam();
    const TempDir dir;
    const std::string clip = makeNoisyClip(dir);
    const std::vector<cv::Mat> plain = readAll(clip);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kFrames));

    FrameRangeReader reader;
    ASSERT_TRUE(reader.open(clip));
    cv::Mat frame;
    for (const int index : c.indices) {
        reader.read(index, frame);
        ASSERT_FALSE(frame.empty()) << "frame " << index;
        EXPECT_EQ(cv::norm(frame, plain[static_cast<std::size_t>(index)], cv::NORM_INF), 0.0) << "frame " << index;
    }
    if (c.decoded >= 0) {
        EXPECT_EQ(reader.framesDecoded(), static_cast<std::size_t>(c.decoded));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FrameRangeReads,
    ::testing::Values(ReadCase{"OneAfterAnother", {0, 1, 2, 3}, 4},
                      ReadCase{"AJumpAheadDecodedThrough", {0, 1, 40, 41}, 42},
                      ReadCase{"ALongJumpAhead", {0, 290, 291}, -1},
                      ReadCase{"BackAndForth", {120, 121, 30, 31, 200, 10}, -1},
                      ReadCase{"TheLastFrame", {kFrames - 1}, -1}));

TEST(FrameRangeReader, GivesNothingPastTheEndOrBeforeTheStart)
{
    const TempDir dir;
    const std::string clip = makeNoisyClip(dir);
    FrameRangeReader reader;
    ASSERT_TRUE(reader.open(clip));
    cv::Mat frame(4, 4, CV_8UC3);
    reader.read(-1, frame);
    EXPECT_TRUE(frame.empty());
    reader.read(kFrames, frame);
    EXPECT_TRUE(frame.empty());
    reader.read(5, frame);
    EXPECT_FALSE(frame.empty()) << "a read past the end spoils the next";
}

TEST(FrameRangeReader, RefusesAMissingFile)
{
    const TempDir dir;
    FrameRangeReader reader;
    EXPECT_FALSE(reader.open(dir.file("missing.mp4")));
    cv::Mat frame(4, 4, CV_8UC3);
    reader.read(0, frame);
    EXPECT_TRUE(frame.empty());
}

} // namespace
