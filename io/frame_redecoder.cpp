/*
 * Serves a video's frames in order from the stream decoder until a read there fails, then from the
 * capture back-end, with next_ carrying the position across.
 */
#include "io/frame_redecoder.h"

#include <algorithm>

namespace bt {

namespace {

constexpr int kMaxDecodingThreads = 8;

} // namespace

int FrameRedecoder::decodingThreads()
{
    return std::clamp(cv::getNumberOfCPUs(), 1, kMaxDecodingThreads);
}

bool FrameRedecoder::open(const std::string& videoPath)
{
    path_ = videoPath;
    next_ = 0;
    capture_.reset();
    decoder_.emplace();
    if (decoder_->open(videoPath, decodingThreads()))
        return true;
    decoder_.reset();
    return openCapture();
}

bool FrameRedecoder::read(RedecodedFrame& frame)
{
    // Planes left from an earlier frame would make planar() true for a BGR one.
    frame = RedecodedFrame();
    if (decoder_) {
        if (decoder_->readPlanes(next_, frame.y, frame.u, frame.v)) {
            ++next_;
            return true;
        }
        // The capture back-end reads on from here, as the first pass read every frame.
        frame = RedecodedFrame();
        // The end of the stream comes this way too: the decoder refuses an index past its last
        // frame.
        decoder_.reset();
        if (!openCapture())
            return false;
        // The reopened video starts at frame 0: with next_ at 5, frames 0 to 4 are read and
        // dropped.
        for (int skipped = 0; skipped < next_; ++skipped) {
            capture_->read(frame.bgr);
            if (frame.bgr.empty())
                return false;
        }
    }
    if (!capture_)
        return false;
    capture_->read(frame.bgr);
    if (frame.bgr.empty())
        return false;
    ++next_;
    return true;
}

bool FrameRedecoder::openCapture()
{
    capture_.emplace(readerThread_);
    if (capture_->open(path_))
        return true;
    capture_.reset();
    return false;
}

} // namespace bt
