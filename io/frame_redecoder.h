// Every frame of a video decoded again in reading order, for drawing on after the first
// pass: through FFmpeg's decoder with threads sized to the machine, as its own 4:2:0
// planes where the stream gives them, else as BGR through the capture back-end, which
// the first pass read with.
#pragma once

#include "io/frame_source.h"
#include "io/redecoded_frame.h"
#include "io/stream_decoder.h"

#include <optional>
#include <string>

namespace bt {

class FrameRedecoder {
public:
    // `readerThread` as for FrameSource, where the capture back-end reads.
    explicit FrameRedecoder(bool readerThread) : readerThread_(readerThread) {}

    // Opens `videoPath`; false when it cannot be opened.
    bool open(const std::string& videoPath);
    // Reads the next frame into `frame`; false at the end or on a failed read. A stream
    // that stops decoding as its index says, or whose frames stop being 4:2:0, goes on
    // through the capture back-end from the frame it stopped at.
    bool read(RedecodedFrame& frame);

    // Decoding threads on this machine: each core one, up to a bound past which 1080p
    // decodes no faster and each thread only holds one more frame.
    static int decodingThreads();

private:
    bool openCapture();

    bool readerThread_;
    std::string path_;
    std::optional<StreamDecoder> decoder_; // while the stream is read through it
    std::optional<FrameSource> capture_;   // after that
    int next_ = 0;                         // index of the frame the next read gives
};

} // namespace bt
