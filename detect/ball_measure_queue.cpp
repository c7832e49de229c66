/*
 * Takes measurements off the caller's hands: add() copies the pixels a ball needs into a job, one
 * worker thread runs the jobs in order, and finish() waits for the queue to drain and returns the
 * results. One mutex guards the queue, its byte count, the flags and the results, and is released
 * while a ball is measured. A single condition variable serves both sides, so each wait rechecks
 * its own condition.
 */
#include "detect/ball_measure_queue.h"

#include <system_error>
#include <utility>

namespace bt {

BallMeasureQueue::BallMeasureQueue(std::size_t pendingBytes, Threading threading)
    : pendingBytes_(pendingBytes), onThisThread_(threading == Threading::CallingThread)
{
}

BallMeasureQueue::~BallMeasureQueue()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Jobs not yet started are dropped; one already being measured runs to its end before the
        // join returns.
        jobs_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void BallMeasureQueue::add(int frameIndex, std::size_t slot, const cv::Mat& frame, const cv::Rect& box)
{
    Job job;
    job.frame = frameIndex;
    job.slot = slot;
    job.box = box;
    const cv::Rect region = frame.empty() ? cv::Rect() : ballMeasureRegion(frame.size(), box);
    // With no region the job still goes through with empty pixels, so the request gets its own
    // not-ok result.
    if (!region.empty()) {
        job.origin = region.tl();
        // A cv::Mat region shares the frame's memory, so only a clone survives the caller reusing
        // the frame.
        job.pixels = frame(region).clone();
    }
    const std::size_t bytes = job.pixels.total() * job.pixels.elemSize();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!worker_.joinable() && !onThisThread_) {
        try {
            worker_ = std::thread(&BallMeasureQueue::work, this);
        } catch (const std::system_error&) {
            // No thread to spare: the measurements are made here, as they are asked for.
            onThisThread_ = true;
        }
    }
    if (onThisThread_) {
        lock.unlock();
        std::exception_ptr failure;
        const QueuedMeasurement result = measure(job, failure);
        lock.lock();
        keep(result, failure);
        return;
    }
    // One job always fits, however large its region.
    changed_.wait(lock, [&] { return jobs_.empty() || queuedBytes_ + bytes <= pendingBytes_; });
    queuedBytes_ += bytes;
    jobs_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
}

std::vector<QueuedMeasurement> BallMeasureQueue::finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: the last job may have been taken off and still be in
    // measurement.
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    if (failure_) {
        const std::exception_ptr failure = failure_;
        // The failure and the results beside it are dropped together, so the next batch starts
        // empty.
        failure_ = nullptr;
        done_.clear();
        std::rethrow_exception(failure);
    }
    return std::exchange(done_, {});
}

void BallMeasureQueue::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        queuedBytes_ -= job.pixels.total() * job.pixels.elemSize();
        // Set under the same lock as the pop, so finish() cannot see an empty queue and an idle
        // worker in between.
        busy_ = true;
        lock.unlock();
        // The job's bytes are already off the count, so an add() waiting for room can go on during
        // the measurement.
        changed_.notify_all();
        std::exception_ptr failure;
        const QueuedMeasurement result = measure(job, failure);
        lock.lock();
        busy_ = false;
        keep(result, failure);
        changed_.notify_all();
    }
}

QueuedMeasurement BallMeasureQueue::measure(const Job& job, std::exception_ptr& failure)
{
    QueuedMeasurement result{job.frame, job.slot, BallMeasurement()};
    try {
        if (!job.pixels.empty())
            result.measurement = measureBallInRegion(job.pixels, job.origin, job.box);
    } catch (...) {
        // An exception leaving the worker's thread function would end the program, so it is
        // carried to finish() instead.
        failure = std::current_exception();
    }
    return result;
}

void BallMeasureQueue::keep(const QueuedMeasurement& result, const std::exception_ptr& failure)
{
    // The first failure is the one kept; later ones are discarded.
    if (failure && !failure_)
        failure_ = failure;
    done_.push_back(result);
}

} // namespace bt
