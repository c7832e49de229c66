#include "detect/ball_measure_queue.h"

#include <system_error>
#include <utility>

namespace bt {

BallMeasureQueue::BallMeasureQueue(Threading threading) : onThisThread_(threading == Threading::CallingThread) {}

BallMeasureQueue::~BallMeasureQueue()
{
    jobs_.cancel();
    if (worker_.joinable())
        worker_.join();
}

void BallMeasureQueue::add(int frameIndex, std::size_t slot, const cv::Mat& frame, const cv::Rect& box)
{
    if (!worker_.joinable() && !onThisThread_) {
        try {
            worker_ = std::thread(&BallMeasureQueue::work, this);
        } catch (const std::system_error&) {
            // No thread to spare: the measurements are made here, as they are asked for.
            onThisThread_ = true;
        }
    }
    Job here;
    Job* job = onThisThread_ ? &here : jobs_.beginPush();
    job->frame = frameIndex;
    job->slot = slot;
    job->box = box;
    const cv::Rect region = frame.empty() ? cv::Rect() : ballMeasureRegion(frame.size(), box);
    if (region.empty()) {
        job->pixels.release();
    } else {
        job->origin = region.tl();
        frame(region).copyTo(job->pixels);
    }
    if (onThisThread_)
        measure(here);
    else
        jobs_.endPush();
}

std::vector<QueuedMeasurement> BallMeasureQueue::finish()
{
    if (worker_.joinable()) {
        jobs_.close();
        worker_.join();
        onThisThread_ = true;
    }
    if (failure_) {
        const std::exception_ptr failure = std::exchange(failure_, nullptr);
        done_.clear();
        std::rethrow_exception(failure);
    }
    return std::exchange(done_, {});
}

void BallMeasureQueue::work()
{
    while (Job* job = jobs_.beginPop()) {
        measure(*job);
        jobs_.endPop();
    }
}

void BallMeasureQueue::measure(const Job& job)
{
    QueuedMeasurement result{job.frame, job.slot, BallMeasurement()};
    try {
        if (!job.pixels.empty())
            result.measurement = measureBallInRegion(job.pixels, job.origin, job.box);
    } catch (...) {
        if (!failure_)
            failure_ = std::current_exception();
    }
    done_.push_back(result);
}

} // namespace bt
