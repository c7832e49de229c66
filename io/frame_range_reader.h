// Reads chosen frames of a video again, in a pass of its own, by their index in read
// order: what a stage that needs frames after the main pass uses instead of keeping them.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstddef>
#include <string>

namespace bt {

class FrameRangeReader {
public:
    // Opens `videoPath`; false when it cannot be opened.
    bool open(const std::string& videoPath);

    // Reads frame `index` (counted from 0 as a plain read of the video counts them) into
    // `frame`; leaves it empty past the end or when the video cannot be positioned there.
    // The next frame costs one decode, a short jump ahead decodes through the frames
    // between, and a jump back or a long one seeks.
    void read(int index, cv::Mat& frame);

    // Frames decoded so far, those decoded through on a jump included.
    std::size_t framesDecoded() const { return framesDecoded_; }

private:
    // Positions the video so that the next decode gives frame `index`.
    bool positionAt(int index);
    // Decodes and drops frames until the next one is `index`; false at the end.
    bool decodeThrough(int index);
    bool reopen();

    cv::VideoCapture video_;
    std::string path_;
    int next_ = 0; // index of the frame the next decode gives
    std::size_t framesDecoded_ = 0;
};

} // namespace bt
