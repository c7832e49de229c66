// Balls measured from the picture on a thread of their own: the frame loop hands over
// a copy of the small region each measurement reads and goes on with the next frame,
// and takes the results once the clip has been read. The results are those measureBall()
// gives on the frame itself, whatever the timing.
#pragma once

#include "detect/ball_measure.h"
#include "io/bounded_queue.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <exception>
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
    // which is also where they go when no thread can be started, and once finish() has
    // ended the thread.
    enum class Threading { OwnThread, CallingThread };

    explicit BallMeasureQueue(Threading threading = Threading::OwnThread);
    ~BallMeasureQueue();
    BallMeasureQueue(const BallMeasureQueue&) = delete;
    BallMeasureQueue& operator=(const BallMeasureQueue&) = delete;

    // Requests waiting for the thread at most: past them, add() waits, so memory stays
    // flat however far behind it falls. Each keeps its region's buffer for the next;
    // a frame has at most a dozen candidates.
    static constexpr std::size_t kCapacity = 64;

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
        cv::Mat pixels; // empty where measureBall() reads nothing
    };

    void work();
    // Measures `job` and keeps the result; what it throws is kept for finish().
    void measure(const Job& job);

    BoundedQueue<Job, kCapacity> jobs_;
    bool onThisThread_;
    std::thread worker_; // started by the first add()
    // Written by whichever side measures; read by finish() once the thread has ended.
    std::exception_ptr failure_;
    std::vector<QueuedMeasurement> done_;
};

} // namespace bt
