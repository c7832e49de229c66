#include "io/frame_range_reader.h"

namespace bt {

namespace {

// A jump ahead by at most this many frames decodes through them. A seek decodes from
// the keyframe before its target, and encoders put keyframes up to 250 frames apart (the
// common default; many phone clips have a single one at the start), so a seek over a
// shorter jump would often decode more. (The decoder, which knows where the keyframes
// are, chooses for itself.)
constexpr int kDecodeThroughFrames = 250;

} // namespace

bool FrameRangeReader::open(const std::string& videoPath, const StreamIndex* index)
{
    path_ = videoPath;
    decoding_ = decoder_.open(videoPath, StreamDecoder::kSeekingThreads, index);
    if (decoding_) {
        frameSize_ = decoder_.frameSize();
        return true;
    }
    if (!reopen())
        return false;
    frameSize_ = cv::Size(static_cast<int>(video_.get(cv::CAP_PROP_FRAME_WIDTH)),
                          static_cast<int>(video_.get(cv::CAP_PROP_FRAME_HEIGHT)));
    return true;
}

cv::Rect FrameRangeReader::read(int index, const cv::Rect& region, cv::Mat& crop)
{
    const cv::Rect inside = region & cv::Rect(cv::Point(), frameSize_);
    crop.release();
    if (inside.empty() || index < 0)
        return cv::Rect();
    if (decoding_) {
        if (decoder_.read(index, inside, crop))
            return inside;
        // A stream that does not decode as its index says is read as a plain read reads it.
        decoding_ = false;
        framesDecoded_ += decoder_.framesDecoded();
        if (!reopen())
            return cv::Rect();
    }
    if (!readWhole(index) || last_.size() != frameSize_)
        return cv::Rect();
    crop = last_(inside);
    return inside;
}

void FrameRangeReader::read(int index, cv::Mat& frame)
{
    cv::Mat crop;
    if (read(index, cv::Rect(cv::Point(), frameSize_), crop).empty())
        frame.release();
    else
        frame = crop;
}

std::size_t FrameRangeReader::framesDecoded() const
{
    return framesDecoded_ + (decoding_ ? decoder_.framesDecoded() : 0);
}

bool FrameRangeReader::readWhole(int index)
{
    if (index == lastIndex_)
        return true;
    lastIndex_ = -1;
    if (!positionAt(index) || !video_.read(last_) || last_.empty())
        return false;
    ++framesDecoded_;
    ++next_;
    lastIndex_ = index;
    return true;
}

bool FrameRangeReader::reopen()
{
    next_ = 0;
    lastIndex_ = -1;
    return video_.open(path_, cv::CAP_ANY);
}

bool FrameRangeReader::positionAt(int index)
{
    if (!video_.isOpened())
        return false;
    if (index >= next_ && index - next_ <= kDecodeThroughFrames)
        return decodeThrough(index);
    // The back-end's seek lands on the frame a plain read counts as `index` where the
    // container's times are regular; where it says it landed elsewhere, decoding from
    // the start is the one sure way there.
    if (video_.set(cv::CAP_PROP_POS_FRAMES, index) &&
        static_cast<int>(video_.get(cv::CAP_PROP_POS_FRAMES)) == index) {
        next_ = index;
        return true;
    }
    return reopen() && decodeThrough(index);
}

bool FrameRangeReader::decodeThrough(int index)
{
    while (next_ < index) {
        if (!video_.grab())
            return false;
        ++framesDecoded_;
        ++next_;
    }
    return true;
}

} // namespace bt
