// One video file encoded through FFmpeg's libraries into a descriptor the caller
// opened, so no library ever opens a file by name.
#pragma once

#include <opencv2/core.hpp>

#include <memory>

namespace bt {

// The formats in order of preference: H.264 in MP4 plays everywhere; MPEG-4 Part 2 in
// MP4 where no H.264 encoder is built in; Motion JPEG in AVI, which every build has.
enum class VideoFormat { H264Mp4, Mpeg4Mp4, MjpegAvi };

// How x264 picks each frame's quantiser.
enum class RateControl {
    // Its own rate control, whose analysis of every frame runs on the thread that hands
    // the frames over, one frame after another: fine beside a pass that makes them.
    Adaptive,
    // One quantiser for every frame, of about the same quality: nothing is left to run
    // one frame after another, for frames that wait for nothing but the encoder.
    Constant,
};

class VideoFileWriter {
public:
    VideoFileWriter();
    // Frees the encoder; the file is the caller's to keep or remove.
    ~VideoFileWriter();
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    // Sets up `format` at `framesPerSecond` for frames of `frameSize` (odd sizes lose
    // their last column or row) and writes the header to `fd`, which must be seekable;
    // `threads` bounds the encoder's threads; `rateControl` counts for H.264 only. False
    // when the format cannot be set up.
    bool open(VideoFormat format, int fd, double framesPerSecond, const cv::Size& frameSize, int threads,
              RateControl rateControl = RateControl::Adaptive);
    // Encodes one frame: BGR, at least the size open() was given (the rest is left out),
    // or its 4:2:0 planes one after another (I420: one channel, half again as many rows)
    // at that size exactly, handed to the encoder as they are. False once anything failed.
    bool write(const cv::Mat& frame);
    // Encodes what the encoder holds back and completes the file; true only when every
    // byte of it reached the descriptor.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The FourCC a format is known by, e.g. "avc1", and the extension of its container.
const char* fourccOf(VideoFormat format);
const char* extensionOf(VideoFormat format);

} // namespace bt
