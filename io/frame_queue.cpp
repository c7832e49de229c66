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
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || filled_ < kCapacity; });
            if (stopping_)
                return;
            index = head_;
        }
        // The slot at head_ is outside the filled range, so the consumer does not touch
        // it while the frame is decoded into it without the lock.
        Slot& slot = slots_[index];
        try {
            slot.last = !produce_(slot.image, slot.timeMs) || slot.image.empty();
        } catch (...) {
            slot.error = std::current_exception();
        }
        const bool over = slot.last || slot.error;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!over)
                ++produced_;
            head_ = (head_ + 1) % kCapacity;
            ++filled_;
        }
        changed_.notify_all();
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
    if (finished_) {
        frame.release();
        return;
    }
    std::size_t index = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return filled_ > 0; });
        index = tail_;
    }
    Slot& slot = slots_[index];
    if (slot.error || slot.last) {
        // The producer has returned after this slot; nothing follows it.
        finished_ = true;
        frame.release();
        if (slot.error)
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        return;
    }
    // A filled slot is the consumer's until it is given back below.
    std::swap(frame, slot.image);
    timeMs = slot.timeMs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tail_ = (tail_ + 1) % kCapacity;
        --filled_;
    }
    changed_.notify_all();
}

void FrameQueue::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    finished_ = true;
    for (Slot& slot : slots_)
        slot.image.release();
}

std::size_t FrameQueue::framesProduced() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return produced_;
}

} // namespace bt
