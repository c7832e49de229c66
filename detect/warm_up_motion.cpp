#include "detect/warm_up_motion.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <utility>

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
    for (cv::Mat* image : {&first_, &judged_, &latest_, &spare_, &lastMoved_, &moved_, &mask_, &cleaned_})
        image->release();
    Contours().swap(contours_);
}

void WarmUpMotion::differs(const cv::Mat& a, const cv::Mat& b, cv::Mat& moved)
{
    moved.create(a.size(), CV_8UC1);
    const cv::Mat ones = cv::Mat::ones(1, a.channels(), CV_32F);
    const int bands = (a.rows + kBandRows - 1) / kBandRows;
    // Each band's pixels are judged on their own: the bands are shared out among the
    // library's threads, a stripe of them each with working images of its own.
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& stripe) {
            cv::Mat band;
            cv::Mat squares;
            cv::Mat sum;
            for (int top = stripe.start * kBandRows; top < std::min(a.rows, stripe.end * kBandRows);
                 top += kBandRows) {
                const cv::Range rows(top, std::min(a.rows, top + kBandRows));
                cv::absdiff(a.rowRange(rows), b.rowRange(rows), band);
                band.convertTo(squares, CV_16U);
                cv::multiply(squares, squares, squares);
                // The squares summed over the colours; past 65535 is moving all the same.
                cv::transform(squares, sum, ones);
                cv::Mat out = moved.rowRange(rows);
                cv::compare(sum, kMovedDistance2, out, cv::CMP_GT);
            }
        },
        cv::getNumThreads());
}

void WarmUpMotion::detect(int index, const cv::Mat& judged, const cv::Mat& alsoMoved, const Found& found)
{
    cv::bitwise_and(mask_, alsoMoved, mask_);
    cv::GaussianBlur(mask_, cleaned_, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    cv::findContours(cleaned_, contours_, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    found(FrameDetection{index, judged, mask_, mask_, cleaned_, contours_});
}

void WarmUpMotion::push(int frameIndex, const cv::Mat& frame, const Found& found)
{
    // Past the blind frames, or read out of order: nothing more to judge.
    if (frameIndex > kBlindFrames || frameIndex != lastIndex_ + 1) {
        release();
        lastIndex_ = frameIndex > kBlindFrames ? frameIndex : -1;
        return;
    }
    lastIndex_ = frameIndex;
    cv::Mat current = std::exchange(spare_, cv::Mat());
    cv::GaussianBlur(frame, current, kernelSize_, 0.0, 0.0, cv::BORDER_DEFAULT);
    // The frame judged last is let go here: its image takes the next frame read, which
    // costs less than a new one. (Frame 0's, judged on frame 2, is judged before then.)
    spare_ = judged_;
    judged_ = latest_;
    latest_ = current;
    if (frameIndex == 0)
        return;
    // The change from one frame to the next shows the ball where it was and where it is:
    // on the frame between two changes, it is where both show it.
    differs(judged_, latest_, moved_);
    if (frameIndex == 1) {
        first_ = judged_;
    } else {
        if (frameIndex == 2) {
            differs(first_, latest_, mask_);
            detect(0, first_, lastMoved_, found);
            first_.release();
        }
        lastMoved_.copyTo(mask_);
        detect(frameIndex - 1, judged_, moved_, found);
    }
    std::swap(lastMoved_, moved_);
}

} // namespace bt
