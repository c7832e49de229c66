// What moves on the first frames of a clip, where the background model sees nothing
// yet: it shows no foreground before it has learnt the scene for five frames, so a ball
// thrown at the clip's start is missed there. On those frames the ball is where the frame
// differs from both the frame before and the frame after it (on the first frame, from
// both frames after it).
#pragma once

#include "detect/frame_detection.h"

#include <opencv2/core.hpp>

#include <functional>

namespace bt {

class WarmUpMotion {
public:
    // Frames the background model shows nothing on, from the clip's first: every clip
    // it was run on gave its first foreground on frame 5, whatever moved before.
    static constexpr int kBlindFrames = 5;

    // `gauss` is the side of the blur kernels, as the background model's extraction uses.
    explicit WarmUpMotion(int gauss);

    using Found = std::function<void(const FrameDetection&)>;

    // Takes frame `frameIndex` (read in order from 0) and hands `found` the detection of
    // each blind frame it completes, in frame order: frames 0 and 1 once frame 2 is read,
    // then the frame before each one read, up to the last blind frame. A record refers
    // to this object's images and holds only during that call. Past the blind frames
    // nothing, and every image kept is let go. At most three blurred frames are kept.
    void push(int frameIndex, const cv::Mat& frame, const Found& found);

private:
    void release();
    // Where `a` and `b` differ by more than the model tells moving from still, 255, else 0.
    void differs(const cv::Mat& a, const cv::Mat& b, cv::Mat& moved);
    // Hands `found` the detection of frame `index`, shown by `judged`, moving where the
    // mask being built (mask_) and `alsoMoved` both say so.
    void detect(int index, const cv::Mat& judged, const cv::Mat& alsoMoved, const Found& found);

    cv::Size kernelSize_;
    int lastIndex_ = -1;
    cv::Mat first_;     // frame 0, blurred, until frame 0 is judged
    cv::Mat judged_;    // the frame judged last, blurred
    cv::Mat latest_;    // the frame read last, blurred
    cv::Mat spare_;     // a blurred frame let go, whose image takes the next one
    cv::Mat lastMoved_; // where the frame before the latest differs from the one before it
    cv::Mat moved_;
    // The images of the detection handed out.
    cv::Mat mask_;
    cv::Mat cleaned_;
    Contours contours_;
};

} // namespace bt
