// A video's frames decoded again through FFmpeg's libraries, by index, converting only
// the region asked for: a pass that follows a ball in a small part of the picture need
// not pay for turning every whole frame into BGR, and one that draws on every frame can
// take the decoder's own planes without converting at all.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>
#include <memory>
#include <string>

namespace bt {

// Every frame's presentation time of a video's first video stream, ascending (frame k
// is the k-th), and the indices of its keyframes: read from the packets alone, which
// takes as long as reading the file, and all StreamDecoder::open() needs before it can
// seek by frame index.
struct StreamIndex {
    std::vector<int64_t> times;
    std::vector<int> keyframes;
};

// The index of `path`; none when it cannot be opened, has no video stream, or a packet
// lacks a time or shares one with another.
std::optional<StreamIndex> indexStream(const std::string& path);

class StreamDecoder {
public:
    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens the first video stream of `path` when its frames can be read this way: every
    // packet carries a time (frame k is the k-th time in order), the picture needs no
    // rotation and its pixel format is one a region can be cut from. False otherwise.
    // `threads` decode ahead in parallel; each holds a frame back, so more of them pay
    // for a pass that reads straight on, not for one that seeks.
    // With `index`, the one indexStream() gave for `path`, the file is not read twice.
    bool open(const std::string& path, int threads = kSeekingThreads, const StreamIndex* index = nullptr);

    // Decoding threads for a pass that seeks: enough to decode a stretch several times
    // faster than one thread, few enough that a frame comes out soon after the first
    // packet goes in.
    static constexpr int kSeekingThreads = 4;

    // The frames' size.
    cv::Size frameSize() const;

    // Decodes frame `index` and converts `region` of it (inside the frame) into `crop`,
    // BGR. The frame last decoded costs nothing again; a frame ahead is decoded through,
    // or sought from the keyframe before it where that decodes fewer frames; a frame
    // back is sought. False past the end or when the stream does not decode as indexed.
    bool read(int index, const cv::Rect& region, cv::Mat& crop);

    // Decodes frame `index` as read() does and gives its planes unconverted: `y` at the
    // frame's size less an odd last column or row, `u` and `v` at half of that each way,
    // views into the decoder's frame valid until the next read. False, besides where
    // read() fails, when the frame is not 8-bit 4:2:0 in the limited range of video.
    bool readPlanes(int index, cv::Mat& y, cv::Mat& u, cv::Mat& v);

    // Frames decoded so far, those decoded through or after a seek included.
    std::size_t framesDecoded() const;

private:
    // Decodes up to frame `index`, or seeks and decodes; false where read() says.
    bool positionAt(int index);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bt
