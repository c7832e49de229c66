// Delivers the frames of a video file one by one.
#pragma once

#include "frame_queue.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <optional>
#include <string>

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
    // Closes the video; no frame is read afterwards, and queued ones are dropped.
    void release();
    // Frames taken from the video so far, including any decoded ahead and not read.
    std::size_t framesDecoded() const;

private:
    cv::VideoCapture video_;
    bool readerThread_;
    std::size_t framesDecoded_ = 0; // plain reads only; the queue counts its own
    // Started by the first read, so nothing is decoded before the run asks for a frame.
    std::optional<FrameQueue> queue_;
};

// Whether a reader thread shortens a run on this machine, judged by the cores this
// process may use. On two cores decoding and OpenCV's workers already fill both and the
// thread only adds contention; from three on, decoding overlaps the processing.
bool readerThreadPays();
