// Frames decoded again for drawing are the first pass's frames, one for one and in order,
// whatever the encoding: the decoder's own 4:2:0 planes where the stream has them
// (B-frames held back by the decoder, an odd size), BGR through the capture back-end
// where it has not (full chroma, full range).
#include "io/frame_redecoder.h"
#include "io/stream_decoder.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ostream>
#include <string>
#include <vector>

using namespace bt;

namespace {

constexpr int kFrames = 60;

struct RedecodeCase {
    const char* name;
    const char* file;                 // made from the tool's clip with ffmpeg
    std::vector<std::string> options; // ffmpeg's, between input and output
    bool planar;                      // read as the decoder's planes
    friend void PrintTo(const RedecodeCase& c, std::ostream* os) { *os << c.name; }
};

// The tool's clip re-encoded as `c` says.
std::string encode(const TempDir& dir, const RedecodeCase& c)
{
    const std::string source = dir.file("source.avi");
    makeClip(source, {"width=96", "height=64", "radius=6", "noise=20", "frames=" + std::to_string(kFrames)});
    reencode(source, c.options, dir.file(c.file), dir.path());
    return dir.file(c.file);
}

// A frame read again, as BGR: planes converted as the video's encoder takes them back.
cv::Mat asBgr(const RedecodedFrame& frame)
{
    if (!frame.planar())
        return frame.bgr.clone();
    const cv::Size size = frame.size();
    cv::Mat i420(size.height * 3 / 2, size.width, CV_8UC1);
    frame.y.copyTo(i420.rowRange(0, size.height));
    // The chroma planes lie one after the other, each a quarter of the luma's samples.
    cv::Mat chroma = i420.rowRange(size.height, i420.rows);
    frame.u.clone().reshape(1, size.height / 4).copyTo(chroma.rowRange(0, size.height / 4));
    frame.v.clone().reshape(1, size.height / 4).copyTo(chroma.rowRange(size.height / 4, size.height / 2));
    cv::Mat bgr;
    cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
    return bgr;
}

class FramesRedecoded : public ::testing::TestWithParam<RedecodeCase> {};

TEST_P(FramesRedecoded, AreThePlainReadsFramesOneForOne)
{
    const TempDir dir;
    const std::string clip = encode(dir, GetParam());
    const std::vector<cv::Mat> plain = readFrames(clip);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kFrames));

    FrameRedecoder reader(false);
    ASSERT_TRUE(reader.open(clip));
    RedecodedFrame frame;
    for (int index = 0; index < kFrames; ++index) {
        ASSERT_TRUE(reader.read(frame)) << "frame " << index;
        EXPECT_EQ(frame.planar(), GetParam().planar) << "frame " << index;
        const cv::Mat bgr = asBgr(frame);
        ASSERT_EQ(bgr.size(), plain[0].size());
        // Chroma upsampled another way than the capture back-end's: a few levels on
        // average; another frame of the noisy clip would be tens of levels off.
        const double meanDifference = cv::norm(bgr, plain[static_cast<std::size_t>(index)], cv::NORM_L1) /
                                      static_cast<double>(bgr.total() * 3);
        EXPECT_LT(meanDifference, 3.0) << "frame " << index;
    }
    EXPECT_FALSE(reader.read(frame)) << "a frame past the last";
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FramesRedecoded,
    ::testing::Values(RedecodeCase{"H264WithBFrames", "h264.mp4",
                                   {"-c:v", "libx264", "-bf", "3", "-g", "20", "-pix_fmt", "yuv420p"}, true},
                      RedecodeCase{"H264FullChroma", "h264-444.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv444p"},
                                   false},
                      // Full range flagged in the stream: its planes are not the video's levels.
                      RedecodeCase{"H264FullRange", "h264-full.mp4",
                                   {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-color_range", "pc"}, false},
                      RedecodeCase{"MotionJpegFullRange", "mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "3"}, false}),
    [](const ::testing::TestParamInfo<RedecodeCase>& info) { return std::string(info.param.name); });

TEST(FramesRedecoded, OfAnOddSizeLeaveOutTheLastColumnAndRow)
{
    const TempDir dir;
    // Lossless, where H.264 takes even sizes only.
    const std::string clip =
        encode(dir, RedecodeCase{"", "odd.mkv", {"-vf", "scale=97:65", "-c:v", "ffv1", "-pix_fmt", "yuv420p"}, true});
    const std::vector<cv::Mat> plain = readFrames(clip);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain[0].size(), cv::Size(97, 65));
    FrameRedecoder reader(false);
    ASSERT_TRUE(reader.open(clip));
    RedecodedFrame frame;
    ASSERT_TRUE(reader.read(frame));
    ASSERT_TRUE(frame.planar());
    EXPECT_EQ(frame.size(), cv::Size(96, 64));
    EXPECT_EQ(frame.u.size(), cv::Size(48, 32));
    const cv::Mat bgr = asBgr(frame);
    const cv::Mat even = plain[0](cv::Rect(0, 0, 96, 64));
    EXPECT_LT(cv::norm(bgr, even, cv::NORM_L1) / static_cast<double>(bgr.total() * 3), 3.0);
}

TEST(FramesRedecoded, NotAtAllFromAMissingFile)
{
    const TempDir dir;
    FrameRedecoder reader(false);
    EXPECT_FALSE(reader.open(dir.file("missing.mp4")));
    RedecodedFrame frame;
    EXPECT_FALSE(reader.read(frame));
}

TEST(StreamDecoder, GivesPlanesOnlyWhereTheStreamHasThem)
{
    const TempDir dir;
    const std::string planar =
        encode(dir, RedecodeCase{"", "h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true});
    const std::string full =
        encode(dir, RedecodeCase{"", "h264-444.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv444p"}, false});
    cv::Mat y, u, v, crop;
    StreamDecoder fourTwoZero;
    ASSERT_TRUE(fourTwoZero.open(planar, 2));
    EXPECT_TRUE(fourTwoZero.readPlanes(5, y, u, v));
    EXPECT_EQ(y.size(), cv::Size(96, 64));
    EXPECT_FALSE(fourTwoZero.readPlanes(kFrames, y, u, v)) << "a frame past the last";
    StreamDecoder fullChroma;
    ASSERT_TRUE(fullChroma.open(full, 2));
    EXPECT_FALSE(fullChroma.readPlanes(5, y, u, v)) << "4:4:4 handed on as 4:2:0";
    // The frame is decoded all the same, for a region read as BGR.
    EXPECT_TRUE(fullChroma.read(5, cv::Rect(0, 0, 16, 16), crop));
}

} // namespace
