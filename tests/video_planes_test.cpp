// Frames handed to the video as 4:2:0 planes: every format of the fallback chain and
// both of x264's rate controls keep every frame in order at its level and colour; planes
// of another size are refused; the encoder at its own pace keeps them all in order.
#include "io/video_encoder.h"
#include "io/video_file_writer.h"

#include "tests/support/in_temp_dir.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace bt;

namespace {

const cv::Size kSize(64, 48);

// Frame `index` as BGR: its grey level counts it, and a blue patch tells the chroma
// planes' order (U before V) and place.
cv::Mat countedFrame(int index)
{
    cv::Mat frame(kSize, CV_8UC3, cv::Scalar::all(10 + (index * 7) % 200));
    frame(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar(220, 40, 40));
    return frame;
}

cv::Mat asI420(const cv::Mat& bgr)
{
    cv::Mat planes;
    cv::cvtColor(bgr, planes, cv::COLOR_BGR2YUV_I420);
    return planes;
}

// Reads `path` back, checking each frame against countedFrame; returns the frames read.
int readBack(const std::string& path)
{
    cv::VideoCapture video(path);
    EXPECT_TRUE(video.isOpened());
    cv::Mat frame;
    int read = 0;
    while (video.read(frame)) {
        EXPECT_EQ(frame.size(), kSize);
        const cv::Mat expected = countedFrame(read);
        const cv::Rect grey(32, 16, 24, 24), blue(2, 2, 12, 12);
        EXPECT_NEAR(cv::mean(frame(grey))[0], cv::mean(expected(grey))[0], 6.0) << "frame " << read;
        const cv::Scalar patch = cv::mean(frame(blue));
        EXPECT_GT(patch[0], patch[2] + 100) << "frame " << read << ": the blue patch is not blue";
        ++read;
    }
    return read;
}

struct PlanesCase {
    const char* name;
    VideoFormat format;
    RateControl rateControl;
    friend void PrintTo(const PlanesCase& c, std::ostream* os) { *os << c.name; }
};

class VideoFilePlanes : public ::testing::TestWithParam<PlanesCase> {};

TEST_P(VideoFilePlanes, KeepEveryFrameInOrderAtItsLevelAndColour)
{
    const TempDir dir;
    const std::string path = dir.file(std::string("clip") + extensionOf(GetParam().format));
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const int frames = 20;
    {
        VideoFileWriter writer;
        ASSERT_TRUE(writer.open(GetParam().format, fd, 10.0, kSize, 2, GetParam().rateControl));
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(writer.write(asI420(countedFrame(i)))) << "frame " << i;
        ASSERT_TRUE(writer.finish());
    }
    close(fd);
    EXPECT_EQ(readBack(path), frames);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VideoFilePlanes,
    ::testing::Values(PlanesCase{"H264RateControlled", VideoFormat::H264Mp4, RateControl::Adaptive},
                      PlanesCase{"H264ConstantQuantiser", VideoFormat::H264Mp4, RateControl::Constant},
                      PlanesCase{"Mpeg4InMp4", VideoFormat::Mpeg4Mp4, RateControl::Constant},
                      PlanesCase{"MjpegInAvi", VideoFormat::MjpegAvi, RateControl::Constant}),
    [](const ::testing::TestParamInfo<PlanesCase>& info) { return std::string(info.param.name); });

TEST(VideoFilePlanes, OfAnotherSizeAreRefused)
{
    const TempDir dir;
    const std::string path = dir.file("clip.mp4");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    VideoFileWriter writer;
    ASSERT_TRUE(writer.open(VideoFormat::H264Mp4, fd, 10.0, kSize, 2, RateControl::Constant));
    const cv::Mat wider(kSize.height * 3 / 2, kSize.width + 2, CV_8UC1, cv::Scalar(128));
    EXPECT_FALSE(writer.write(wider));
    // A failed frame ends the file: none reads as complete.
    EXPECT_FALSE(writer.write(asI420(countedFrame(0))));
    EXPECT_FALSE(writer.finish());
    close(fd);
}

class EncoderAtItsOwnPace : public InTempDir {};

TEST_F(EncoderAtItsOwnPace, KeepsEveryFrameInOrder)
{
    const int frames = 40; // many times the queue, so the caller has to wait
    VideoEncoder encoder;
    // An odd size: the planes come at the even size the encoder names.
    ASSERT_TRUE(encoder.open("clip", 10.0, cv::Size(kSize.width + 1, kSize.height + 1), FramePace::Encoder));
    ASSERT_EQ(encoder.frameSize(), kSize);
    for (int i = 0; i < frames; ++i) {
        asI420(countedFrame(i)).copyTo(encoder.nextBuffer());
        encoder.submit();
    }
    const std::string name = encoder.finish();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(readBack(dir_.file(name)), frames);
}

} // namespace
