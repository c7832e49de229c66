/*
 * Keeps a running hue and saturation histogram of the ball and marks the pixels of a region whose
 * colours it holds. Learning has to come first, since matching projects that histogram back onto
 * the region. Both steps write the same HSV working image, so calls on one object must not
 * overlap.
 */
#include "track/follow/ball_colour.h"

#include <opencv2/imgproc.hpp>

namespace bt {

namespace {

constexpr int kHueBins = 30;
constexpr int kSaturationBins = 16;
// How much of the model one frame replaces: lighting drifts, the ball turns.
constexpr double kLearningRate = 0.2;
// Colours at least this likely, on the histogram's scale of 0 to 255, are the ball's.
constexpr double kMatchLevel = 20.0;

const int kChannels[] = {0, 1};
const int kBins[] = {kHueBins, kSaturationBins};
const float kHueRange[] = {0.0f, 180.0f};
const float kSaturationRange[] = {0.0f, 256.0f};

} // namespace

void BallColour::learn(const cv::Mat& frame, cv::Point2f centre, float radius)
{
    const int r = cvCeil(radius);
    const cv::Rect around = cv::Rect(cvRound(centre.x) - r, cvRound(centre.y) - r, 2 * r + 1, 2 * r + 1) &
                            cv::Rect(0, 0, frame.cols, frame.rows);
    if (around.empty())
        return;
    cv::cvtColor(frame(around), hsv_, cv::COLOR_BGR2HSV);
    discMask_ = cv::Mat::zeros(around.size(), CV_8UC1);
    // Measured from the clipped square's corner, so the disc stays on the ball at the frame's
    // edge.
    cv::circle(discMask_, cv::Point(cvRound(centre.x) - around.x, cvRound(centre.y) - around.y), cvRound(radius),
               cv::Scalar::all(255), cv::FILLED, cv::LINE_8, 0);
    const float* ranges[] = {kHueRange, kSaturationRange};
    cv::calcHist(&hsv_, 1, kChannels, discMask_, frameHistogram_, 2, kBins, ranges, true, false);
    cv::normalize(frameHistogram_, frameHistogram_, 0.0, 255.0, cv::NORM_MINMAX, -1, cv::noArray());
    // The first frame sets the model whole. Later, a new colour at its frame's peak enters at 0.2
    // * 255 = 51 and matches at once; one no longer seen fades from 255 to about 17.5 in twelve
    // frames and stops matching.
    if (histogram_.empty())
        frameHistogram_.copyTo(histogram_);
    else
        cv::addWeighted(histogram_, 1.0 - kLearningRate, frameHistogram_, kLearningRate, 0.0, histogram_, -1);
}

void BallColour::match(const cv::Mat& frame, const cv::Rect& region, cv::Mat& mask)
{
    cv::cvtColor(frame(region), hsv_, cv::COLOR_BGR2HSV);
    const float* ranges[] = {kHueRange, kSaturationRange};
    cv::calcBackProject(&hsv_, 1, kChannels, histogram_, likelihood_, ranges, 1.0, true);
    cv::threshold(likelihood_, mask, kMatchLevel, 255.0, cv::THRESH_BINARY);
}

} // namespace bt
