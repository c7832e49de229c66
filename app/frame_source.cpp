#include "frame_source.h"

FrameSource::FrameSource(bool readerThread) : readerThread_(readerThread)
{
}

FrameSource::~FrameSource()
{
    release();
}

bool FrameSource::open(const std::string& videoPath)
{
    return video_.open(videoPath, cv::CAP_ANY);
}

void FrameSource::read(cv::Mat& frame)
{
    if (!readerThread_) {
        // Only the emptiness of the frame tells whether a frame came.
        if (!video_.read(frame))
            frame.release();
        else if (!frame.empty())
            ++framesDecoded_;
        return;
    }
    if (!queue_ && video_.isOpened())
        queue_.emplace([this](cv::Mat& image) { return video_.read(image); });
    if (queue_)
        queue_->read(frame);
    else
        frame.release();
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
