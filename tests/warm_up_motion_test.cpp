// The ball on the frames the background model is blind on: where a frame differs from
// its neighbours, found on each of those frames at its own place, not where it was or
// goes; nothing after them.
#include "detect/foreground_extractor.h"
#include "detect/warm_up_motion.h"
#include "eval/track_score.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <set>

using namespace bt;

namespace {

constexpr int kGauss = 9;

// A ball 16 px across crossing a grey wall, 30 px a frame, and a patch that flickers by
// less than the model takes for motion.
cv::Point ballAt(int frame) { return {20 + 30 * frame, 60}; }

cv::Mat frameAt(int frame)
{
    cv::Mat image(120, 320, CV_8UC3, cv::Scalar(120, 120, 120));
    cv::rectangle(image, cv::Rect(250, 10, 40, 30), cv::Scalar::all(120 + (frame % 2 ? 6 : -6)), cv::FILLED);
    cv::circle(image, ballAt(frame), 8, cv::Scalar(30, 90, 230), cv::FILLED);
    return image;
}

cv::Point2f contourCentre(const Contour& contour)
{
    const cv::Moments m = cv::moments(contour);
    return {static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00)};
}

TEST(WarmUpMotion, FindsTheBallOnEachBlindFrameAtItsOwnPlace)
{
    WarmUpMotion warmUp(kGauss);
    std::set<int> judged;
    for (int frame = 0; frame < 10; ++frame) {
        const cv::Mat image = frameAt(frame);
        warmUp.push(frame, image, [&](const FrameDetection& found) {
            EXPECT_LT(found.frameIndex, frame) << "a frame is judged once the frame after it is read";
            EXPECT_TRUE(judged.insert(found.frameIndex).second) << "frame " << found.frameIndex << " twice";
            ASSERT_EQ(found.contours.size(), 1u) << "frame " << found.frameIndex
                                                 << ": the ball alone, not where it was or goes, nor the flicker";
            EXPECT_EQ(found.frame.at<cv::Vec3b>(ballAt(found.frameIndex)), cv::Vec3b(30, 90, 230))
                << "frame " << found.frameIndex << " shows the ball where it is found";
            const cv::Point2f centre = contourCentre(found.contours.front());
            EXPECT_NEAR(centre.x, ballAt(found.frameIndex).x, 1.0) << "frame " << found.frameIndex;
            EXPECT_NEAR(centre.y, ballAt(found.frameIndex).y, 1.0) << "frame " << found.frameIndex;
        });
    }
    EXPECT_EQ(judged, (std::set<int>{0, 1, 2, 3, 4})) << "the frames before the model's first foreground";
}

TEST(WarmUpMotion, TheBackgroundModelIsBlindOnExactlyThoseFrames)
{
    // What the blind frames stand for: the model's first foreground comes on frame 5.
    const TrackerSettings settings;
    ForegroundExtractor model(settings.gauss, settings.thresh);
    for (int frame = 0; frame <= WarmUpMotion::kBlindFrames; ++frame) {
        const cv::Mat image = frameAt(frame);
        const FrameDetection seen = model.extract(frame, image);
        EXPECT_EQ(seen.contours.empty(), frame < WarmUpMotion::kBlindFrames) << "frame " << frame;
    }
}

TEST(WarmUpMotion, FramesOutOfOrderAreNotJudged)
{
    WarmUpMotion warmUp(kGauss);
    int found = 0;
    const auto count = [&found](const FrameDetection&) { ++found; };
    warmUp.push(0, frameAt(0), count);
    warmUp.push(2, frameAt(2), count); // frame 1 was never read
    warmUp.push(3, frameAt(3), count);
    EXPECT_EQ(found, 0);
}

TEST(WarmUpMotion, EachJudgedFrameIsItsOwnFrameBlurred)
{
    // The images of frames let go take later frames: none may show another frame.
    WarmUpMotion warmUp(kGauss);
    int judged = 0;
    for (int frame = 0; frame < 10; ++frame)
        warmUp.push(frame, frameAt(frame), [&](const FrameDetection& found) {
            cv::Mat blurred;
            cv::GaussianBlur(frameAt(found.frameIndex), blurred, cv::Size(kGauss, kGauss), 0.0, 0.0,
                             cv::BORDER_DEFAULT);
            EXPECT_EQ(cv::norm(found.frame, blurred, cv::NORM_INF), 0.0) << "frame " << found.frameIndex;
            ++judged;
        });
    EXPECT_EQ(judged, WarmUpMotion::kBlindFrames);
}

TEST(WarmUpMotion, FollowModeReportsABallThrownOnTheFirstFrames)
{
    // Thrown from the clip's first frame, 60 px a frame and blurred, out of the picture by
    // frame 11: the background model shows it from frame 5 on only, and its look is too
    // fast to follow back from there.
    TempDir dir;
    const std::string clip = dir.file("clip.avi");
    makeClip(clip, {"frames=20", "fps=30", "path=ballistic", "radius=10", "enter=0", "vx=-1800", "blur=1"});
    writeFile(dir.file("tracker config.txt"), "tracking=follow\ntrack file=true\n");
    const ProcessResult run = runTracker(clip, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream track(dir.file("track.csv"));
    std::set<int> frames;
    for (const TrackPoint& point : readTrackPoints(track))
        frames.insert(point.frame);
    for (int frame = 1; frame < WarmUpMotion::kBlindFrames; ++frame)
        EXPECT_EQ(frames.count(frame), 1u) << "frame " << frame;
}

} // namespace
