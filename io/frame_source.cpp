#include "io/frame_source.h"

#include "io/container_times.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bt {

FrameSource::FrameSource(bool readerThread) : readerThread_(readerThread)
{
}

FrameSource::~FrameSource()
{
    release();
}

namespace {

// What the container says, kept only when it is a usable number.
double usableProperty(const cv::VideoCapture& video, int property)
{
    const double value = video.get(property);
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

} // namespace

bool FrameSource::open(const std::string& videoPath)
{
    if (!video_.open(videoPath, cv::CAP_ANY))
        return false;
    path_ = videoPath;
    // Read once here: later the reader thread may be using the video.
    nominalFrameRate_ = usableProperty(video_, cv::CAP_PROP_FPS);
    frameCount_ = static_cast<long>(std::min(usableProperty(video_, cv::CAP_PROP_FRAME_COUNT), 1e15));
    return true;
}

void FrameSource::read(cv::Mat& frame)
{
    double timeMs = 0.0;
    read(frame, timeMs);
}

void FrameSource::read(cv::Mat& frame, double& timeMs)
{
    if (!readerThread_) {
        // Only the emptiness of the frame tells whether a frame came.
        if (!video_.read(frame))
            frame.release();
        else if (!frame.empty()) {
            ++framesDecoded_;
            timeMs = timeOfFrameRead();
        }
        return;
    }
    if (!queue_ && video_.isOpened())
        queue_.emplace([this](cv::Mat& image, double& imageTimeMs) {
            const bool read = video_.read(image);
            if (read && !image.empty())
                imageTimeMs = timeOfFrameRead();
            return read;
        });
    if (queue_)
        queue_->read(frame, timeMs);
    else
        frame.release();
}

double FrameSource::timeOfFrameRead()
{
    const double reported = video_.get(cv::CAP_PROP_POS_MSEC);
    if (++framesTimed_ == 1 || reported != 0.0) {
        lastTimeMs_ = reported;
        return reported;
    }
    if (!heldTimesRead_) {
        heldTimesMs_ = containerTimesAfter(path_, lastTimeMs_);
        heldTimesRead_ = true;
    }
    while (nextHeldTime_ < heldTimesMs_.size() && heldTimesMs_[nextHeldTime_] <= lastTimeMs_)
        ++nextHeldTime_;
    if (nextHeldTime_ == heldTimesMs_.size())
        return std::numeric_limits<double>::quiet_NaN();
    lastTimeMs_ = heldTimesMs_[nextHeldTime_++];
    return lastTimeMs_;
}

void FrameSource::release()
{
    // The reader thread must be gone before the video it reads from.
    if (queue_)
        queue_->stop();
    video_.release();
}

std::size_t FrameSource::framesDecoded() const
{
    return queue_ ? queue_->framesProduced() : framesDecoded_;
}

bool readerThreadPays()
{
    // OpenCV's count honours the affinity mask and cgroup limits, which
    // std::thread::hardware_concurrency ignores.
    return cv::getNumberOfCPUs() >= 3;
}

} // namespace bt
