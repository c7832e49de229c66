#include "io/frame_queue.h"

#include <utility>

namespace bt {

FrameQueue::FrameQueue(Producer produce)
    : FrameQueue(TimedProducer([produce = std::move(produce)](cv::Mat& image, double&) { return produce(image); }))
{
}

FrameQueue::FrameQueue(TimedProducer produce)
    : produce_(std::move(produce)), thread_(&FrameQueue::produceFrames, this)
{
}

FrameQueue::~FrameQueue()
{
    stop();
}

void FrameQueue::produceFrames()
{
    // A slot from beginPush() is the producer's alone until endPush(), so the frame is
    // decoded into it without holding the queue's lock.
    while (Slot* slot = queue_.beginPush()) {
        try {
            slot->last = !produce_(slot->image, slot->timeMs) || slot->image.empty();
        } catch (...) {
            slot->error = std::current_exception();
        }
        const bool over = slot->last || slot->error;
        if (!over)
            ++produced_;
        queue_.endPush();
        if (over)
            return;
    }
}

void FrameQueue::read(cv::Mat& frame)
{
    double timeMs = 0.0;
    read(frame, timeMs);
}

void FrameQueue::read(cv::Mat& frame, double& timeMs)
{
    Slot* slot = finished_ ? nullptr : queue_.beginPop();
    if (!slot || slot->error || slot->last) {
        // The producer has returned after this slot; nothing follows it.
        finished_ = true;
        frame.release();
        if (slot && slot->error)
            std::rethrow_exception(std::exchange(slot->error, nullptr));
        return;
    }
    // The image `frame` held goes back as the buffer the producer fills next.
    std::swap(frame, slot->image);
    timeMs = slot->timeMs;
    queue_.endPop();
}

void FrameQueue::stop()
{
    queue_.cancel();
    if (thread_.joinable())
        thread_.join();
    finished_ = true;
    for (Slot& slot : queue_.slots())
        slot.image.release();
}

std::size_t FrameQueue::framesProduced() const
{
    return produced_;
}

} // namespace bt
