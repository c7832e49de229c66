// Frames read again by index give the very frames a plain read gives, whatever the order
// (the next one, a jump ahead decoded through or sought, a jump back) and whatever the
// encoding: B-frames, full chroma, Motion JPEG, a picture to be turned on display; and a
// region read alone is that region of the frame.
#include "tests/support/test_support.h"
#include "io/frame_range_reader.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

constexpr int kFrames = 120;

// Every frame differs: the ball moves and the noise changes.
std::string makeSource(const TempDir& dir)
{
    const std::string source = dir.file("source.avi");
    makeClip(source, {"width=96", "height=64", "radius=6", "noise=20", "frames=" + std::to_string(kFrames)});
    return source;
}

struct EncodingCase {
    const char* name;
    const char* file;                 // empty: the sample-clip tool's own clip
    std::vector<std::string> options; // ffmpeg's, between input and output
    friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

// The clip of `c`, made from the tool's clip with ffmpeg.
std::string encode(const TempDir& dir, const EncodingCase& c)
{
    const std::string source = makeSource(dir);
    if (std::string(c.file).empty())
        return source;
    reencode(source, c.options, dir.file(c.file), dir.path());
    return dir.file(c.file);
}

class FrameRangeReads : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FrameRangeReads, GiveThePlainReadsFramesInAnyOrder)
{
    const TempDir dir;
    const std::string clip = encode(dir, GetParam());
    const std::vector<cv::Mat> plain = readFrames(clip);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kFrames));

    // Opened alone, and with the stream's index read beforehand (where it has one).
    const std::optional<StreamIndex> streamIndex = indexStream(clip);
    for (const StreamIndex* given : {static_cast<const StreamIndex*>(nullptr), streamIndex ? &*streamIndex : nullptr}) {
        FrameRangeReader reader;
        ASSERT_TRUE(reader.open(clip, given));
        EXPECT_EQ(reader.frameSize(), plain[0].size());
        // On, a short jump, a long one, back, the last frame, the first, the same one twice.
        for (const int index : {0, 1, 2, 12, 13, 70, 71, 30, kFrames - 1, 0, 55, 55, 56}) {
            cv::Mat frame;
            reader.read(index, frame);
            ASSERT_FALSE(frame.empty()) << "frame " << index << (given ? ", index given" : "");
            EXPECT_EQ(cv::norm(frame, plain[static_cast<std::size_t>(index)], cv::NORM_INF), 0.0)
                << "frame " << index << (given ? ", index given" : "");
        }
    }
}

TEST_P(FrameRangeReads, GiveARegionAsThePlainFrameShowsIt)
{
    const TempDir dir;
    const std::string clip = encode(dir, GetParam());
    const std::vector<cv::Mat> plain = readFrames(clip);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kFrames));

    FrameRangeReader reader;
    ASSERT_TRUE(reader.open(clip));
    // An odd corner, and a region reaching past the frame's edge.
    const cv::Rect frameRect(cv::Point(), plain[0].size());
    for (const cv::Rect& region : {cv::Rect(31, 17, 25, 21), cv::Rect(80, 50, 40, 40)}) {
        for (const int index : {3, 90}) {
            cv::Mat crop;
            const cv::Rect got = reader.read(index, region, crop);
            ASSERT_EQ(got, region & frameRect);
            ASSERT_EQ(crop.size(), got.size());
            // Converted alone, the chroma at a region's edge may be interpolated from
            // fewer neighbours: a few grey levels there, none inside.
            const cv::Mat& whole = plain[static_cast<std::size_t>(index)];
            EXPECT_LE(cv::norm(crop, whole(got), cv::NORM_INF), 4.0) << "frame " << index;
            const cv::Rect inner(2, 2, got.width - 4, got.height - 4);
            EXPECT_LE(cv::norm(crop(inner), whole(got)(inner), cv::NORM_INF), 3.0) << "frame " << index;
            // A filter over the region sees the region alone, not memory beside it.
            cv::Mat blurred;
            cv::Mat alone;
            cv::GaussianBlur(crop, blurred, cv::Size(5, 5), 0);
            cv::GaussianBlur(crop.clone(), alone, cv::Size(5, 5), 0);
            EXPECT_EQ(cv::norm(blurred, alone, cv::NORM_INF), 0.0) << "frame " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FrameRangeReads,
    ::testing::Values(EncodingCase{"TheToolsOwn", "", {}},
                      // Keyframes 40 frames apart, B-frames held back by the decoder.
                      EncodingCase{"H264WithBFrames", "h264.mp4",
                                   {"-c:v", "libx264", "-bf", "3", "-g", "40", "-pix_fmt", "yuv420p"}},
                      EncodingCase{"H264FullChroma", "h264-444.mkv",
                                   {"-c:v", "libx264", "-g", "40", "-pix_fmt", "yuv444p"}},
                      EncodingCase{"MotionJpeg", "mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "3"}},
                      // To be shown upside down: the plain read turns it, and so must this.
                      EncodingCase{"TurnedOnDisplay", "turned.mp4",
                                   {"-c:v", "libx264", "-g", "40", "-pix_fmt", "yuv420p", "-metadata:s:v:0",
                                    "rotate=180"}}));

TEST(FrameRangeReader, DecodesThroughAShortJumpAndSeeksOverALongOne)
{
    const TempDir dir;
    const std::string clip = encode(
        dir, EncodingCase{"", "h264.mp4", {"-c:v", "libx264", "-bf", "3", "-g", "40", "-pix_fmt", "yuv420p"}});
    const std::optional<StreamIndex> index = indexStream(clip);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->times.size(), static_cast<std::size_t>(kFrames));
    // The encoder starts a group at least every 40 frames, and at a sudden change.
    ASSERT_FALSE(index->keyframes.empty());
    EXPECT_EQ(index->keyframes.front(), 0);
    for (std::size_t k = 1; k < index->keyframes.size(); ++k)
        EXPECT_TRUE(index->keyframes[k] > index->keyframes[k - 1] && index->keyframes[k] - index->keyframes[k - 1] <= 40)
            << "keyframe " << index->keyframes[k] << " after " << index->keyframes[k - 1];
    EXPECT_GE(kFrames - index->keyframes.back(), 1);
    EXPECT_LE(kFrames - index->keyframes.back(), 40);
    FrameRangeReader reader;
    ASSERT_TRUE(reader.open(clip));
    cv::Mat frame;
    reader.read(1, frame);
    const std::size_t atOne = reader.framesDecoded();
    // Frame 20 lies 19 frames on, in the group of pictures that starts at frame 0.
    reader.read(20, frame);
    EXPECT_EQ(reader.framesDecoded() - atOne, 19u);
    // Frame 100 lies 80 frames on, at most 40 after a keyframe: sought, not decoded through.
    const std::size_t atTwenty = reader.framesDecoded();
    reader.read(100, frame);
    EXPECT_LE(reader.framesDecoded() - atTwenty, 45u);
}

TEST(FrameRangeReader, GivesNothingPastTheEndOrBeforeTheStart)
{
    const TempDir dir;
    const std::string clip = makeSource(dir);
    FrameRangeReader reader;
    ASSERT_TRUE(reader.open(clip));
    cv::Mat frame(4, 4, CV_8UC3);
    reader.read(-1, frame);
    EXPECT_TRUE(frame.empty());
    reader.read(kFrames, frame);
    EXPECT_TRUE(frame.empty());
    reader.read(5, frame);
    EXPECT_FALSE(frame.empty()) << "a read past the end spoils the next";
    cv::Mat crop;
    EXPECT_TRUE(reader.read(5, cv::Rect(-50, -50, 20, 20), crop).empty()) << "a region outside the frame";
    EXPECT_TRUE(crop.empty());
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
