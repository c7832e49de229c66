// Runs a frame producer on a thread of its own, a few frames ahead of the consumer.
#pragma once

#include <opencv2/core.hpp>

#include "io/bounded_queue.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace bt {

class FrameQueue {
public:
    // Fills its argument with the next frame; false or an empty image ends the stream.
    using Producer = std::function<bool(cv::Mat&)>;
    // The same, also giving the frame's time in milliseconds.
    using TimedProducer = std::function<bool(cv::Mat&, double&)>;

    // Frames the producer may hold ready beyond the one the consumer works on.
    static constexpr std::size_t kCapacity = 2;

    // Starts the producer thread at once.
    explicit FrameQueue(Producer produce);
    explicit FrameQueue(TimedProducer produce);
    // Stops and joins the producer thread.
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Hands over the next frame in production order by swapping it into `frame`; the
    // image `frame` held goes back to the producer as a buffer to fill. Leaves `frame`
    // empty at the end of the stream and on every read after it. An exception thrown
    // by the producer is rethrown here, at the read where its frame would have come.
    void read(cv::Mat& frame);
    // The same, also handing over the time the producer gave the frame.
    void read(cv::Mat& frame, double& timeMs);

    // Lets the producer finish the frame it is on, discards what is queued and joins
    // the thread; reads afterwards yield empty frames. Safe to call more than once.
    void stop();

    // Number of frames the producer has filled so far, handed over or not.
    std::size_t framesProduced() const;

private:
    struct Slot {
        cv::Mat image;
        double timeMs = 0.0;
        bool last = false;        // end of the stream: no image
        std::exception_ptr error; // what the producer threw instead of this frame
    };

    void produceFrames();

    TimedProducer produce_;
    BoundedQueue<Slot, kCapacity> queue_;
    std::atomic<std::size_t> produced_{0};
    bool finished_ = false; // consumer side: the stream has ended or failed
    std::thread thread_;
};

} // namespace bt
