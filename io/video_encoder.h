// Encodes frames into a video file on a thread of its own, a bounded number of frames
// behind the caller, so encoding overlaps the work that produces the frames.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace bt {

class VideoEncoder {
public:
    // Frames that may wait for the encoder; the caller waits when all are taken.
    static constexpr std::size_t kQueueLength = 3;

    VideoEncoder() = default;
    // Stops the thread; a file not finished is removed.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens `stem`.mp4 with H.264, else with MPEG-4 Part 2, else `stem`.avi with MJPG,
    // under a temporary name, and starts the encoding thread; false when no writer
    // opens.
    bool open(const std::string& stem, double framesPerSecond, const cv::Size& frameSize);
    // A buffer for the next frame, to be filled and then handed over with submit();
    // waits while kQueueLength frames wait for the encoder.
    cv::Mat& nextBuffer();
    // Queues the buffer nextBuffer() returned for encoding, in submission order.
    void submit();
    // Encodes what is queued, closes the file and gives it its final name; returns that
    // name, or empty when nothing was opened or the file could not be put in place.
    std::string finish();

    // The FourCC of the codec open() settled on, e.g. "avc1"; empty before.
    const std::string& codec() const { return codec_; }

private:
    void encodeFrames();
    void stopThread();

    cv::VideoWriter writer_;
    std::string codec_;
    std::string temporaryName_;
    std::string finalName_;
    std::array<cv::Mat, kQueueLength> slots_;
    std::size_t head_ = 0;   // next slot the caller fills
    std::size_t tail_ = 0;   // next slot the encoder writes
    std::size_t queued_ = 0; // slots handed over and not yet written
    bool stopping_ = false;
    bool failed_ = false;    // a write threw: the rest is dropped and the file removed
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

} // namespace bt
