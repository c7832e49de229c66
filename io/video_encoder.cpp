#include "io/video_encoder.h"

#include <cstdio>

namespace bt {

namespace {

struct Format {
    const char* fourcc;
    const char* extension;
};

// In order of preference: H.264 plays everywhere; MPEG-4 Part 2 where no H.264
// encoder is built in; MJPG, which every OpenCV build writes, in AVI.
constexpr Format kFormats[] = {{"avc1", ".mp4"}, {"mp4v", ".mp4"}, {"MJPG", ".avi"}};

} // namespace

VideoEncoder::~VideoEncoder()
{
    stopThread();
    if (writer_.isOpened()) {
        writer_.release();
        std::remove(temporaryName_.c_str());
    }
}

bool VideoEncoder::open(const std::string& stem, double framesPerSecond, const cv::Size& frameSize)
{
    for (const Format& format : kFormats) {
        // Hidden while incomplete; the extension stays last, since it picks the container.
        const std::string temporary = "." + stem + ".partial" + format.extension;
        const int fourcc = cv::VideoWriter::fourcc(format.fourcc[0], format.fourcc[1], format.fourcc[2],
                                                   format.fourcc[3]);
        if (writer_.open(temporary, fourcc, framesPerSecond, frameSize, true)) {
            codec_ = format.fourcc;
            temporaryName_ = temporary;
            finalName_ = stem + format.extension;
            thread_ = std::thread(&VideoEncoder::encodeFrames, this);
            return true;
        }
        // A writer that failed may still have created its file.
        std::remove(temporary.c_str());
    }
    return false;
}

cv::Mat& VideoEncoder::nextBuffer()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ < kQueueLength; });
    return slots_[head_];
}

void VideoEncoder::submit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        head_ = (head_ + 1) % kQueueLength;
        ++queued_;
    }
    changed_.notify_all();
}

std::string VideoEncoder::finish()
{
    if (!writer_.isOpened())
        return "";
    stopThread();
    writer_.release();
    if (failed_ || std::rename(temporaryName_.c_str(), finalName_.c_str()) != 0) {
        std::remove(temporaryName_.c_str());
        return "";
    }
    return finalName_;
}

void VideoEncoder::encodeFrames()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
        if (queued_ == 0)
            return;
        // The slot stays taken while it is written, so the caller cannot refill it.
        cv::Mat& frame = slots_[tail_];
        const bool skip = failed_;
        lock.unlock();
        // Nothing may escape the thread; the caller keeps handing frames over either way.
        bool threw = false;
        try {
            if (!skip)
                writer_.write(frame);
        } catch (...) {
            threw = true;
        }
        lock.lock();
        failed_ = failed_ || threw;
        tail_ = (tail_ + 1) % kQueueLength;
        --queued_;
        changed_.notify_all();
    }
}

void VideoEncoder::stopThread()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

} // namespace bt
