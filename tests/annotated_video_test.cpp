// The annotated video's drawing and its encoder: what is drawn where, the file's
// name and life cycle, and that the queue keeps every frame in order.
#include "outputs/annotated_video.h"
#include "io/video_encoder.h"
#include "io/video_file_writer.h"

#include "tests/support/in_temp_dir.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace bt;

namespace {

const cv::Vec3b kBlack(0, 0, 0);

// The box is 11 pixels a side so that the centre sits exactly in its middle: for (100, 60) it
// covers x from 95 to 105 and y from 55 to 65.
BallObservation pointAt(int x, int y, int segment)
{
    return BallObservation{cv::Point(x, y), cv::Rect(x - 5, y - 5, 11, 11), segment};
}

bool isBlack(const cv::Mat& image, int x, int y)
{
    // Mat::at takes the row first, hence y before x.
    return image.at<cv::Vec3b>(y, x) == kBlack;
}

// The greenest of the pixels in a 3x3 neighbourhood: anti-aliased lines spread a little.
int greenNear(const cv::Mat& image, int x, int y)
{
    // Starting from 0 means that black, grey or white surroundings score 0 and never a negative
    // number. The point must lie at least one pixel inside the image, since the loops read its
    // neighbours without a bounds check.
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const cv::Vec3b pixel = image.at<cv::Vec3b>(y + dy, x + dx);
            // Green counts only by its lead over the stronger of the other two channels: (0, 200,
            // 50) scores 150, while white scores 0. The subtraction is done in int, so it can go
            // below zero without wrapping.
            best = std::max(best, pixel[1] - std::max(pixel[0], pixel[2]));
        }
    return best;
}

TEST(TrackOverlay, JoinsTheCentresOfOneSegmentAndNotAcrossSegments)
{
    cv::Mat frame(120, 200, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat mask(120, 200, CV_8UC1, cv::Scalar(0));
    const std::vector<BallObservation> points = {pointAt(20, 30, 0), pointAt(80, 30, 0), pointAt(120, 90, 1),
                                            pointAt(180, 90, 1)};
    // Copying a Mat shares its pixels, so the overlay gets a clone. The record still refers to the
    // pixels of `frame`, which lets the last check below notice any drawing on the source.
    cv::Mat image = frame.clone();
    const FrameRecord record{3, 0.1, frame, mask, mask, std::nullopt, std::nullopt};
    drawTrackOverlay(image, points, record);

    // The probes sit halfway along each segment's line: x = (20 + 80) / 2 = 50 at y = 30, and x =
    // (120 + 180) / 2 = 150 at y = 90.
    EXPECT_GT(greenNear(image, 50, 30), 100) << "no line between two centres of segment 0";
    EXPECT_GT(greenNear(image, 150, 90), 100) << "no line between two centres of segment 1";
    // Midway between the last centre of segment 0 and the first of segment 1.
    EXPECT_TRUE(isBlack(image, 100, 60)) << "a line joins two segments";
    EXPECT_TRUE(isBlack(image, 20, 80)) << "drawing far from the track";
    EXPECT_TRUE(isBlack(frame, 50, 30)) << "the frame as read was drawn on";
}

TEST(TrackOverlay, BoxesOnlyTheFramesOwnPointAndShowsThePrediction)
{
    cv::Mat frame(120, 200, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat mask(120, 200, CV_8UC1, cv::Scalar(0));
    const std::vector<BallObservation> points = {pointAt(40, 60, 0), pointAt(100, 60, 0)};

    cv::Mat withoutPoint = frame.clone();
    drawTrackOverlay(withoutPoint, points, FrameRecord{5, 0.2, frame, mask, mask, std::nullopt, std::nullopt});
    // The box's top-left corner of the last point: x - 5, y - 5.
    EXPECT_TRUE(isBlack(withoutPoint, 95, 55)) << "a box on a frame where no point joined";

    cv::Mat withPoint = frame.clone();
    drawTrackOverlay(withPoint, points, FrameRecord{5, 0.2, frame, mask, mask, points.back(), std::nullopt});
    // The line joining the two centres runs along y = 60, five pixels below this corner, so colour
    // here comes from the box and not from the track.
    EXPECT_FALSE(isBlack(withPoint, 95, 55)) << "no box around the frame's point";

    cv::Mat predicted = frame.clone();
    drawTrackOverlay(predicted, points,
                     FrameRecord{5, 0.2, frame, mask, mask, std::nullopt, BallPrediction{cv::Point2f(150, 30), 20}});
    EXPECT_FALSE(isBlack(predicted, 150, 30)) << "no mark at the predicted centre";
    // The gate has centre (150, 30) and radius 20, so its rightmost point is (170, 30).
    EXPECT_FALSE(isBlack(predicted, 170, 30)) << "no gate circle at the gate radius";
    // This pixel is 10 right of and 10 below the centre, about 14.1 pixels away: inside the circle
    // of radius 20 but clear of both its rim and its middle.
    EXPECT_TRUE(isBlack(predicted, 160, 40)) << "the gate is filled or misplaced";
}

// Frames whose grey level counts them, so reading back tells order and count.
cv::Mat countedFrame(int index, const cv::Size& size)
{
    // Levels run from 10 to 249: frame 0 is 10, frame 1 is 17, frame 34 is 248 and frame 35 wraps
    // round to 15. Neighbouring frames differ by at least 7, more than the tolerance of 6 used
    // when reading back, so a swapped or dropped frame shows despite lossy compression. The
    // readers repeat this formula, so change them together.
    return cv::Mat(size, CV_8UC3, cv::Scalar::all(10 + (index * 7) % 240));
}

// Runs in a fresh working folder, where the encoder writes.
class VideoEncoderFile : public InTempDir {};

TEST_F(VideoEncoderFile, WritesEveryFrameInOrderUnderTheFinalNameOnly)
{
    const cv::Size size(64, 48);
    const int frames = 40; // many times the queue, so the caller has to wait
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.open("clip", 10.0, size));
    for (int i = 0; i < frames; ++i) {
        // Each frame is filled into the encoder's buffer first and then handed over by submit().
        countedFrame(i, size).copyTo(encoder.nextBuffer());
        encoder.submit();
    }
    const std::string name = encoder.finish();
    ASSERT_FALSE(name.empty());
    // The container depends on which codec the encoder ended up with on this machine, so the
    // expected extension is taken from codec() and not fixed.
    EXPECT_EQ(name, encoder.codec() == "MJPG" ? "clip.avi" : "clip.mp4");
    EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{name}) << "a temporary file was left";

    cv::VideoCapture video(dir_.file(name));
    ASSERT_TRUE(video.isOpened());
    cv::Mat frame;
    int read = 0;
    while (video.read(frame)) {
        ASSERT_EQ(frame.size(), size);
        // The frames are grey, so the mean of the first channel stands for all three.
        const double level = cv::mean(frame)[0];
        EXPECT_NEAR(level, 10 + (read * 7) % 240, 6.0) << "frame " << read << " out of order or lost";
        ++read;
    }
    // The loop ends quietly at the first failed read, so only this count reveals frames missing
    // from the end.
    EXPECT_EQ(read, frames);
}

struct FormatCase {
    const char* name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in
    // place of its raw bytes.
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
    VideoFormat format;
    const char* codec; // as ffprobe and OpenCV name it
};

class VideoFileFormats : public testing::TestWithParam<FormatCase> {};

// Each format of the fallback chain, not only the first that opens: every frame in
// order, at its grey level, in the even part of an odd size.
TEST_P(VideoFileFormats, KeepEveryFrameInOrderAtItsLevel)
{
    TempDir dir;
    const std::string path = dir.file(std::string("clip") + extensionOf(GetParam().format));
    // The test opens the descriptor itself and closes it below. O_EXCL makes the open fail if the
    // file already exists, so the video read back can only be the one written here.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const cv::Size odd(65, 49);
    const int frames = 20;
    {
        // The inner scope destroys the writer before close(fd), so its destructor still runs with
        // the descriptor open.
        VideoFileWriter writer;
        ASSERT_TRUE(writer.open(GetParam().format, fd, 10.0, odd, 2));
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(writer.write(countedFrame(i, odd)));
        ASSERT_TRUE(writer.finish());
    }
    close(fd);
    cv::VideoCapture video(path);
    ASSERT_TRUE(video.isOpened());
    const int fourcc = static_cast<int>(video.get(cv::CAP_PROP_FOURCC));
    // A fourcc packs its four characters with the first in the lowest byte, so shifts of 0, 8, 16
    // and 24 bits spell the name in reading order.
    EXPECT_EQ(std::string({static_cast<char>(fourcc & 0xff), static_cast<char>((fourcc >> 8) & 0xff),
                           static_cast<char>((fourcc >> 16) & 0xff), static_cast<char>((fourcc >> 24) & 0xff)}),
              GetParam().codec);
    cv::Mat frame;
    int read = 0;
    while (video.read(frame)) {
        // The 65x49 input loses one column and one row to become 64x48.
        ASSERT_EQ(frame.size(), cv::Size(64, 48));
        EXPECT_NEAR(cv::mean(frame)[0], 10 + (read * 7) % 240, 6.0) << "frame " << read;
        ++read;
    }
    EXPECT_EQ(read, frames);
}

// The lambda makes each case's name the suffix of its test, so names may hold only letters, digits
// and underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(FallbackChain, VideoFileFormats,
                         testing::Values(FormatCase{"H264InMp4", VideoFormat::H264Mp4, "avc1"},
                                         FormatCase{"Mpeg4InMp4", VideoFormat::Mpeg4Mp4, "mp4v"},
                                         FormatCase{"MjpegInAvi", VideoFormat::MjpegAvi, "MJPG"}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(VideoEncoderFile, LeavesNoFileWhenNotFinished)
{
    {
        VideoEncoder encoder;
        ASSERT_TRUE(encoder.open("clip", 10.0, cv::Size(64, 48)));
        countedFrame(0, cv::Size(64, 48)).copyTo(encoder.nextBuffer());
        // The scope ends here without finish(), so the encoder is destroyed with a frame already
        // submitted.
        encoder.submit();
    }
    EXPECT_TRUE(listDir(dir_.path()).empty()) << "an abandoned video left a file";
}

TEST_F(VideoEncoderFile, FinishWithoutOpenNamesNoFile)
{
    VideoEncoder encoder;
    EXPECT_EQ(encoder.finish(), "");
    EXPECT_TRUE(listDir(dir_.path()).empty());
}

} // namespace
