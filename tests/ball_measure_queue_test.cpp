// Balls measured beside the frame loop give what measuring on the frame gives, in the
// order asked, whatever becomes of the frame afterwards and however full the queue is.
#include "detect/ball_measure_queue.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <utility>
#include <vector>

using namespace bt;

namespace {

// Balls shaded from dark to light, on a textured background; the last one partly off
// the frame's right edge.
cv::Mat sceneWithBalls(std::vector<cv::Rect>& boxes)
{
    cv::Mat scene(240, 320, CV_8UC3, cv::Scalar(70, 60, 45));
    cv::RNG random(5);
    for (int i = 0; i < 30; ++i)
        cv::rectangle(scene, cv::Rect(random.uniform(0, 300), random.uniform(0, 220), random.uniform(5, 60),
                                      random.uniform(5, 60)),
                      cv::Scalar(random.uniform(40, 110), random.uniform(30, 100), random.uniform(15, 70)), cv::FILLED);
    const std::vector<cv::Point> centres{{40, 50}, {130, 60}, {220, 150}, {90, 180}, {312, 100}};
    const std::vector<int> radii{9, 14, 20, 6, 15};
    for (std::size_t i = 0; i < centres.size(); ++i) {
        for (int r = radii[i]; r > 0; --r) {
            const double light = 1.0 - 0.6 * r / radii[i];
            cv::circle(scene, centres[i] - cv::Point(r / 4, r / 4) + cv::Point(radii[i] / 4, radii[i] / 4), r,
                       cv::Scalar(40 * light, 120 * light, 240 * light), cv::FILLED, cv::LINE_AA);
        }
        const int loose = 2 * radii[i] + 6;
        boxes.emplace_back(centres[i].x - loose / 2, centres[i].y - loose / 2, loose, loose);
    }
    return scene;
}

void expectSame(const BallMeasurement& expected, const BallMeasurement& got)
{
    EXPECT_EQ(expected.ok, got.ok);
    EXPECT_EQ(expected.centre, got.centre);
    EXPECT_EQ(expected.diameter, got.diameter);
}

TEST(BallMeasureQueue, GivesWhatTheFrameGivesInTheOrderAskedEvenWhenItWaitsAndTheFrameChanges)
{
    std::vector<cv::Rect> boxes;
    const cv::Mat scene = sceneWithBalls(boxes);
    std::vector<BallMeasurement> expected;
    for (const cv::Rect& box : boxes)
        expected.push_back(measureBall(scene, box));
    ASSERT_TRUE(expected[1].ok) << "the scene must hold a ball the measurement trusts";

    // One byte of room: every add() waits for the one before it. And measured in add()
    // itself, as where no thread can be started.
    const std::vector<std::pair<std::size_t, BallMeasureQueue::Threading>> ways{
        {1, BallMeasureQueue::Threading::OwnThread},
        {BallMeasureQueue::kPendingBytes, BallMeasureQueue::Threading::OwnThread},
        {BallMeasureQueue::kPendingBytes, BallMeasureQueue::Threading::CallingThread}};
    for (const auto& [room, threading] : ways) {
        BallMeasureQueue queue(room, threading);
        cv::Mat frame;
        for (int index = 0; index < 3; ++index)
            for (std::size_t slot = 0; slot < boxes.size(); ++slot) {
                scene.copyTo(frame);
                queue.add(index, slot, frame, boxes[slot]);
                frame.setTo(cv::Scalar::all(0));
            }
        queue.add(3, 0, cv::Mat(), boxes[0]);
        const std::vector<QueuedMeasurement> results = queue.finish();
        ASSERT_EQ(results.size(), 3 * boxes.size() + 1)
            << "room " << room << (threading == BallMeasureQueue::Threading::CallingThread ? ", in add()" : "");
        for (std::size_t k = 0; k + 1 < results.size(); ++k) {
            EXPECT_EQ(results[k].frame, static_cast<int>(k / boxes.size()));
            EXPECT_EQ(results[k].slot, k % boxes.size());
            expectSame(expected[k % boxes.size()], results[k].measurement);
        }
        EXPECT_FALSE(results.back().measurement.ok) << "an empty frame has no ball";
        EXPECT_TRUE(queue.finish().empty()) << "results are handed over once";
    }
}

TEST(BallMeasureQueue, IsLeftWithWorkWaitingWithoutHanging)
{
    std::vector<cv::Rect> boxes;
    const cv::Mat scene = sceneWithBalls(boxes);
    BallMeasureQueue queue;
    for (int index = 0; index < 200; ++index)
        queue.add(index, 0, scene, boxes[2]);
}

} // namespace
