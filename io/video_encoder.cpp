#include "io/video_encoder.h"

#include <algorithm>

namespace bt {

namespace {

constexpr VideoFormat kFormats[] = {VideoFormat::H264Mp4, VideoFormat::Mpeg4Mp4, VideoFormat::MjpegAvi};

// Beside the pass, four frame threads keep up with 1080p, and each one holds frames of
// its own.
constexpr int kMaxPassEncoderThreads = 4;
// Alone, at 1080p on a machine shared with other work, twelve or fifteen were no faster
// than eight, and fifteen took about 50 MB more.
constexpr int kMaxEncoderThreads = 8;

} // namespace

int encoderThreads(FramePace pace)
{
    return std::clamp(cv::getNumberOfCPUs(), 1, pace == FramePace::Pass ? kMaxPassEncoderThreads : kMaxEncoderThreads);
}

VideoEncoder::~VideoEncoder()
{
    queue_.cancel();
    if (thread_.joinable())
        thread_.join();
}

bool VideoEncoder::open(const std::string& stem, double framesPerSecond, const cv::Size& frameSize, FramePace pace)
{
    const RateControl rate = pace == FramePace::Pass ? RateControl::Adaptive : RateControl::Constant;
    for (const VideoFormat format : kFormats) {
        const std::string finalName = stem + extensionOf(format);
        file_.emplace(finalName);
        if (file_->fd() < 0)
            break; // no file can be made here, whatever the format
        writer_ = std::make_unique<VideoFileWriter>();
        if (writer_->open(format, file_->fd(), framesPerSecond, frameSize, encoderThreads(pace), rate)) {
            codec_ = fourccOf(format);
            frameSize_ = cv::Size(frameSize.width & ~1, frameSize.height & ~1);
            finalName_ = finalName;
            thread_ = std::thread(&VideoEncoder::encodeFrames, this);
            return true;
        }
        file_->discard();
    }
    writer_.reset();
    file_.reset();
    return false;
}

cv::Mat& VideoEncoder::nextBuffer()
{
    filling_ = thread_.joinable() ? queue_.beginPush() : nullptr;
    return filling_ ? *filling_ : discarded_;
}

void VideoEncoder::submit()
{
    if (filling_)
        queue_.endPush();
    filling_ = nullptr;
}

std::string VideoEncoder::finish()
{
    if (!thread_.joinable())
        return "";
    queue_.close();
    thread_.join();
    if (failed_ || !writer_->finish() || !file_->commit()) {
        giveUp();
        return "";
    }
    return finalName_;
}

void VideoEncoder::encodeFrames()
{
    while (cv::Mat* frame = queue_.beginPop()) {
        // Nothing may escape the thread; the caller keeps handing frames over either way.
        bool written = false;
        try {
            written = writer_->write(*frame);
        } catch (...) {
        }
        queue_.endPop();
        if (!written) {
            giveUp();
            // The caller's next frames go nowhere instead of waiting for this thread.
            queue_.cancel();
            return;
        }
    }
}

void VideoEncoder::giveUp()
{
    failed_ = true;
    writer_.reset();
    if (file_)
        file_->discard();
}

} // namespace bt
