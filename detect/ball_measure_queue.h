// Balls measured from the picture on a thread of their own: the frame loop hands over
// a copy of the small region each measurement reads and goes on with the next frame,
// and takes the results once the clip has been read. The results are those measureBall()
// gives on the frame itself, whatever the timing.
#pragma once

#include "detect/ball_measure.h"

#include <opencv2/core.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace bt {

// One measurement, labelled with the frame and the place in that frame's list of the
// candidate it was asked for.
struct QueuedMeasurement {
    int frame = 0;
    std::size_t slot = 0;
    BallMeasurement measurement;
};

class BallMeasureQueue {
public:
    // Where the measurements are made: on the queue's own thread, or in add() itself,
    // which is also where they go when no thread can be started.
    enum class Threading { OwnThread, CallingThread };

    // At most `pendingBytes` of regions wait at a time: past it, add() waits for the
    // thread, so memory stays flat however far behind it falls.
    explicit BallMeasureQueue(std::size_t pendingBytes = kPendingBytes, Threading threading = Threading::OwnThread);
    ~BallMeasureQueue();
    BallMeasureQueue(const BallMeasureQueue&) = delete;
    BallMeasureQueue& operator=(const BallMeasureQueue&) = delete;

    // About a thousand regions of a 40 px ball.
    static constexpr std::size_t kPendingBytes = 16u << 20;

    // Asks for the ball near `box` on `frame` (see measureBall()), copying the region it
    // reads; `frame` may change once this returns.
    void add(int frameIndex, std::size_t slot, const cv::Mat& frame, const cv::Rect& box);

    // Waits for every measurement asked for since the last call and hands them over in
    // the order asked. Rethrows what a measurement threw.
    std::vector<QueuedMeasurement> finish();

private:
    struct Job {
        int frame = 0;
        std::size_t slot = 0;
        cv::Rect box;
        cv::Point origin;
        cv::Mat pixels;
    };

    void work();
    // Measures `job`; what it throws goes to `failure`.
    static QueuedMeasurement measure(const Job& job, std::exception_ptr& failure);
    // Adds `result` to the results; the mutex must be held.
    void keep(const QueuedMeasurement& result, const std::exception_ptr& failure);

    std::size_t pendingBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t queuedBytes_ = 0;
    bool busy_ = false;     // the thread is measuring a job taken off the queue
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<QueuedMeasurement> done_;
    std::thread worker_;    // started by the first add()
    bool onThisThread_ = false; // no thread could be started: add() measures
};

} // namespace bt
