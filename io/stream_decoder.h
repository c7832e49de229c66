// A video's frames decoded again through FFmpeg's libraries, by index, converting only
// the region asked for: a pass that follows a ball in a small part of the picture need
// not pay for turning every whole frame into BGR.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace bt {

class StreamDecoder {
public:
    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens the first video stream of `path` when its frames can be read this way: every
    // packet carries a time (frame k is the k-th time in order), the picture needs no
    // rotation and its pixel format is one a region can be cut from. False otherwise.
    bool open(const std::string& path);

    // The frames' size.
    cv::Size frameSize() const;

    // Decodes frame `index` and converts `region` of it (inside the frame) into `crop`,
    // BGR. The frame last decoded costs nothing again; a frame ahead is decoded through,
    // or sought from the keyframe before it where that decodes fewer frames; a frame
    // back is sought. False past the end or when the stream does not decode as indexed.
    bool read(int index, const cv::Rect& region, cv::Mat& crop);

    // Frames decoded so far, those decoded through or after a seek included.
    std::size_t framesDecoded() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bt
