#include "io/frame_range_reader.h"

namespace bt {

namespace {

// A jump ahead by at most this many frames decodes through them. A seek decodes from
// the keyframe before its target, and encoders put keyframes up to 250 frames apart (the
// common default; many phone clips have a single one at the start), so a seek over a
// shorter jump would often decode more.
constexpr int kDecodeThroughFrames = 250;

} // namespace

bool FrameRangeReader::open(const std::string& videoPath)
{
    path_ = videoPath;
    return reopen();
}

bool FrameRangeReader::reopen()
{
    next_ = 0;
    return video_.open(path_, cv::CAP_ANY);
}

void FrameRangeReader::read(int index, cv::Mat& frame)
{
    if (index < 0 || !positionAt(index) || !video_.read(frame)) {
        frame.release();
        return;
    }
    ++framesDecoded_;
    ++next_;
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
