// Encodes frames into a video file on a thread of its own, a bounded number of frames
// behind the caller, so encoding overlaps the work that produces the frames.
#pragma once

#include "io/bounded_queue.h"
#include "io/replacing_file.h"
#include "io/video_file_writer.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bt {

// Who sets the pace of the frames: a pass that makes them as it goes, which a few of
// the encoder's threads keep up with; or the encoder alone, for frames decoded again
// after the pass, which wait for nothing else and so get the cores the pass had.
enum class FramePace { Pass, Encoder };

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
    // as a file of its own under a fresh hidden name, and starts the encoding thread;
    // false when none opens.
    bool open(const std::string& stem, double framesPerSecond, const cv::Size& frameSize,
              FramePace pace = FramePace::Pass);
    // A buffer for the next frame, to be filled as VideoFileWriter::write takes frames
    // (BGR, or I420 at frameSize()) and then handed over with submit(); waits while
    // kQueueLength frames wait for the encoder.
    cv::Mat& nextBuffer();
    // Queues the buffer nextBuffer() returned for encoding, in submission order.
    void submit();
    // Encodes what is queued, completes the file and gives it its final name; returns
    // that name, or empty when nothing was opened or the file could not be completed
    // or put in place, and then no file is left.
    std::string finish();
    // True once a frame or the file could not be written: the rest is dropped and the
    // file already removed, so a full disk gets its space back at once.
    bool failed() const { return failed_; }

    // The FourCC of the codec open() settled on, e.g. "avc1"; empty before.
    const std::string& codec() const { return codec_; }
    // The size frames are encoded at: open()'s less an odd last column or row.
    cv::Size frameSize() const { return frameSize_; }

private:
    void encodeFrames();
    void giveUp();

    std::unique_ptr<VideoFileWriter> writer_;
    std::optional<TemporaryFile> file_;
    std::string codec_;
    cv::Size frameSize_;
    std::string finalName_;
    BoundedQueue<cv::Mat, kQueueLength> queue_;
    cv::Mat* filling_ = nullptr; // the slot nextBuffer() handed out
    cv::Mat discarded_;          // where frames go once the encoder has given up
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

// How many threads the encoder may use at `pace`: every core this process may run on,
// up to a bound, since each of x264's frame threads holds frames of its own.
int encoderThreads(FramePace pace = FramePace::Pass);

} // namespace bt
