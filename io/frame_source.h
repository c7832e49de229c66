// Delivers the frames of a video file one by one.
#pragma once

#include "io/frame_queue.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <optional>
#include <string>
#include <vector>

namespace bt {

class FrameSource {
public:
    // With `readerThread`, frames are decoded on a thread of their own, at most
    // FrameQueue::kCapacity ahead of the reads; the frames and their order are the same.
    explicit FrameSource(bool readerThread = false);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Opens the video with the library's choice of back-end.
    bool open(const std::string& videoPath);
    // Reads the next frame into `frame`; leaves it empty at the end or on a failed read.
    // A decoding error is thrown here, at the read of the frame it struck. The pixels of
    // `frame` are reused by later reads: what must outlive the next read is cloned.
    void read(cv::Mat& frame);
    // The same, also giving the frame's presentation time in milliseconds from the
    // stream's start, taken for the frame that came out; not a number when neither the
    // back-end nor the container gives one.
    void read(cv::Mat& frame, double& timeMs);
    // Closes the video; no frame is read afterwards, and queued ones are dropped.
    void release();
    // Frames taken from the video so far, including any decoded ahead and not read.
    std::size_t framesDecoded() const;
    // The container's nominal frames per second, read at opening; 0 when it has none.
    double nominalFrameRate() const { return nominalFrameRate_; }
    // The container's frame count, read at opening; 0 when it does not know it.
    long frameCount() const { return frameCount_; }

private:
    // The time of the frame just read. The back-end gives 0 for a frame without one:
    // those the decoder still held when the stream ended (B-frames, its delay) come out
    // after every packet is read, so they get the container's next times instead.
    double timeOfFrameRead();

    cv::VideoCapture video_;
    std::string path_;
    bool readerThread_;
    std::size_t framesDecoded_ = 0; // plain reads only; the queue counts its own
    double nominalFrameRate_ = 0.0;
    long frameCount_ = 0;
    // Used by whichever thread decodes.
    std::size_t framesTimed_ = 0;
    double lastTimeMs_ = 0.0;
    bool heldTimesRead_ = false;
    std::vector<double> heldTimesMs_; // the container's times after the last reported one
    std::size_t nextHeldTime_ = 0;
    // Started by the first read, so nothing is decoded before the run asks for a frame.
    std::optional<FrameQueue> queue_;
};

// Whether a reader thread shortens a run on this machine, judged by the cores this
// process may use. On two cores decoding and OpenCV's workers already fill both and the
// thread only adds contention; from three on, decoding overlaps the processing.
bool readerThreadPays();

} // namespace bt
