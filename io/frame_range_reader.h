// Reads chosen frames of a video again, in a pass of its own, by their index in read
// order: what a stage that needs frames after the main pass uses instead of keeping them.
#pragma once

#include "io/stream_decoder.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstddef>
#include <string>

namespace bt {

class FrameRangeReader {
public:
    // Opens `videoPath`; false when it cannot be opened. `index`, where given, is the
    // video's indexStream(), read beforehand.
    bool open(const std::string& videoPath, const StreamIndex* index = nullptr);

    // The frames' size; empty before open().
    cv::Size frameSize() const { return frameSize_; }

    // Reads the part of frame `index` (counted from 0 as a plain read of the video counts
    // them) inside `region` into `crop`, BGR, valid until the next read; returns that part
    // of the frame, empty (and `crop` empty) past the end or when the video cannot be
    // positioned there. The frame last read costs nothing again, the next one one decode;
    // a jump ahead is decoded through, or sought where that decodes fewer frames.
    cv::Rect read(int index, const cv::Rect& region, cv::Mat& crop);

    // Reads the whole of frame `index` into `frame`, as above.
    void read(int index, cv::Mat& frame);

    // Frames decoded so far, those decoded through on a jump included.
    std::size_t framesDecoded() const;

private:
    // Without the stream's index, through the capture back-end: whole frames are kept.
    bool readWhole(int index);
    bool positionAt(int index);
    bool decodeThrough(int index);
    bool reopen();

    StreamDecoder decoder_;
    bool decoding_ = false; // the decoder reads, not the capture back-end
    cv::Size frameSize_;
    cv::VideoCapture video_;
    std::string path_;
    cv::Mat last_;    // the capture back-end's frame last read
    int lastIndex_ = -1;
    int next_ = 0;    // index of the frame the next decode gives
    std::size_t framesDecoded_ = 0;
};

} // namespace bt
