// A fixed ring of reusable slots between one producer thread and one consumer thread:
// the producer fills a free slot in place and hands it over, the consumer works on it
// in place and gives it back, so buffers are reused and at most N wait.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace bt {

template <typename T, std::size_t N>
class BoundedQueue {
public:
    // Producer: a free slot to fill, after waiting while all N are taken; nullptr once
    // closed or cancelled.
    T* beginPush()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || filled_ < N; });
        return closed_ ? nullptr : &slots_[head_];
    }
    // Producer: hands the slot beginPush() returned to the consumer.
    void endPush()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            head_ = (head_ + 1) % N;
            ++filled_;
        }
        changed_.notify_all();
    }
    // Consumer: the oldest slot handed over, after waiting while there is none; nullptr
    // once cancelled, or closed with nothing left.
    T* beginPop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || closed_ || filled_ > 0; });
        return cancelled_ || filled_ == 0 ? nullptr : &slots_[tail_];
    }
    // Consumer: gives the slot beginPop() returned back to be filled again.
    void endPop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tail_ = (tail_ + 1) % N;
            --filled_;
        }
        changed_.notify_all();
    }
    // No more pushes; the consumer still takes what was handed over.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // Both sides stop at once: waits end with nullptr and what is queued is dropped.
    void cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    // Every slot, for releasing their buffers once neither side runs.
    std::array<T, N>& slots() { return slots_; }

private:
    std::array<T, N> slots_{};
    std::size_t head_ = 0;   // next slot the producer fills
    std::size_t tail_ = 0;   // next slot the consumer takes
    std::size_t filled_ = 0; // slots handed over and not yet given back
    bool closed_ = false;
    bool cancelled_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace bt
