#include "detect/warm_up_motion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace bt {

namespace {

// The background model takes a pixel for moving when it lies farther from what it learnt
// than 50 times its variance, which starts at 15 grey levels squared: a change of 27 grey
// levels in one colour, or less in each of several.
constexpr double kMovedDistance2 = 50.0 * 15.0;
// Rows differenced at a time: the working images stay small at any frame size.
constexpr int kBandRows = 32;

} // namespace

WarmUpMotion::WarmUpMotion(int gauss) : kernelSize_(gauss, gauss) {}

void WarmUpMotion::release()
{
    for (cv::Mat* image : {&first_, &judged_, &latest_, &lastMoved_, &moved_, &firstToLatest_, &band_, &squares_,
                           &sum_})
        image->release();
    for (Masks& masks : masks_) {
        masks.mask.release();
        masks.cleaned.release();
        Contours().swap(masks.contours);
    }
}

void WarmUpMotion::differs(const cv::Mat& a, const cv::Mat& b, cv::Mat& moved)
{
    moved.create(a.size(), CV_8UC1);
    const cv::Mat ones = cv::Mat::ones(1, a.channels(), CV_32F);
    for (int top = 0; top < a.rows; top += kBandRows) {
        const cv::Range rows(top, std::min(a.rows, top + kBandRows));
        cv::absdiff(a.rowRange(rows), b.rowRange(rows), band_);
        band_.convertTo(squares_, CV_16U);
        cv::multiply(squares_, squares_, squares_);
        // The squares summed over the colours; past 65535 is moving all the same.
        cv::transform(squares_, sum_, ones);
        cv::Mat out = moved.rowRange(rows);
        cv::compare(sum_, kMovedDistance2, out, cv::CMP_GT);
    }
}

FrameDetection WarmUpMotion::detect(int index, const cv::Mat& judged, const cv::Mat& moved, const cv::Mat& alsoMoved,
                                    Masks& into)
{
    cv::bitwise_and(moved, alsoMoved, into.mask);
    cv::GaussianBlur(into.mask, into.cleaned, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    cv::findContours(into.cleaned, into.contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    return FrameDetection{index, judged, into.mask, into.mask, into.cleaned, into.contours};
}

std::vector<FrameDetection> WarmUpMotion::push(int frameIndex, const cv::Mat& frame)
{
    // Past the blind frames, or read out of order: nothing more to judge.
    if (frameIndex > kBlindFrames || frameIndex != lastIndex_ + 1) {
        release();
        lastIndex_ = frameIndex > kBlindFrames ? frameIndex : -1;
        return {};
    }
    lastIndex_ = frameIndex;
    if (frameIndex > 2)
        first_.release();
    // A new image each time: the records handed out last time keep theirs until now.
    cv::Mat current;
    cv::GaussianBlur(frame, current, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    const cv::Mat before = latest_;
    latest_ = current;
    if (frameIndex == 0) {
        first_ = current;
        return {};
    }
    // The change from one frame to the next shows the ball where it was and where it is:
    // on the frame between two changes, it is where both show it.
    differs(before, current, moved_);
    std::vector<FrameDetection> found;
    if (frameIndex >= 2) {
        if (frameIndex == 2) {
            differs(first_, current, firstToLatest_);
            found.push_back(detect(0, first_, lastMoved_, firstToLatest_, masks_[1]));
        }
        judged_ = before;
        found.push_back(detect(frameIndex - 1, judged_, lastMoved_, moved_, masks_[0]));
    }
    std::swap(lastMoved_, moved_);
    return found;
}

} // namespace bt
