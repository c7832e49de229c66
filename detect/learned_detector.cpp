#include "detect/learned_detector.h"

#include "detect/heatmap_peaks.h"
#include "detect/model_file.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// The network halves the working size once: a heat cell is two working pixels.
constexpr float kCellPixels = 2.0f;

// The focal loss leaves peaks low: on held-out frames a peak of 0.3 was the ball about
// eight times in ten and one of 0.5 nine in ten, so the score, like a blob's, says how
// likely a ball it is.
float scoreOfHeat(float heat)
{
    return std::min(1.0f, 0.5f + heat);
}

int roundTo8(double side)
{
    return std::max(8, static_cast<int>(std::lround(side / 8.0)) * 8);
}

// Mean of `image` over the disc, or of its centre pixel when the disc is smaller.
cv::Scalar discMean(const cv::Mat& image, cv::Point2f centre, float radius)
{
    const cv::Rect inside(0, 0, image.cols, image.rows);
    const int r = std::max(1, static_cast<int>(std::lround(radius)));
    const cv::Point c(std::clamp(static_cast<int>(std::lround(centre.x)), 0, image.cols - 1),
                      std::clamp(static_cast<int>(std::lround(centre.y)), 0, image.rows - 1));
    const cv::Rect box = cv::Rect(c.x - r, c.y - r, 2 * r + 1, 2 * r + 1) & inside;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    cv::circle(mask, c - box.tl(), r, cv::Scalar(255), cv::FILLED);
    return cv::mean(image(box), mask);
}

} // namespace

cv::Size workingSize(cv::Size clip, double minRadius)
{
    const double longest = std::max(clip.width, clip.height);
    const double scale = std::min(1.0, std::max(2.0 / std::max(minRadius, 0.5), 320.0 / longest));
    return cv::Size(roundTo8(clip.width * scale), roundTo8(clip.height * scale));
}

LearnedDetector::LearnedDetector(const LearnedDetectorOptions& options) : options_(options)
{
    checkModelFile(options.modelPath);
    try {
        net_ = cv::dnn::readNetFromONNX(options.modelPath);
    } catch (const cv::Exception&) {
        throw ModelFileError("the model \"" + options.modelPath + "\" is no network this build can run");
    }
    if (net_.empty())
        throw ModelFileError("the model \"" + options.modelPath + "\" is no network this build can run");
    net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
}

FrameCandidates LearnedDetector::push(const cv::Mat& frame)
{
    if (frames_.empty()) {
        clipSize_ = frame.size();
        working_ = workingSize(clipSize_, options_.minRadius);
    }
    // A clip whose frames change size keeps the working size it started with.
    cv::Mat small;
    cv::resize(frame, small, working_, 0, 0, cv::INTER_AREA);
    frames_.push_back(small);
    FrameCandidates found;
    // The first frame has no frame before it: the next one stands on both sides, so the
    // network still sees the ball move against its neighbours as it did in training.
    if (frames_.size() == 2)
        found = detect(frames_[1], frames_[0], frames_[1]);
    else if (frames_.size() == 3) {
        found = detect(frames_[0], frames_[1], frames_[2]);
        frames_.pop_front();
    }
    return found;
}

FrameCandidates LearnedDetector::finish()
{
    if (frames_.empty())
        return {};
    const cv::Mat& last = frames_.back();
    const cv::Mat& before = frames_.size() > 1 ? frames_[frames_.size() - 2] : last;
    return detect(before, last, before);
}

FrameCandidates LearnedDetector::detect(const cv::Mat& before, const cv::Mat& middle, const cv::Mat& after)
{
    const int rows = working_.height, cols = working_.width;
    const int shape[] = {1, 9, rows, cols};
    blob_.create(4, shape, CV_32F);
    const cv::Mat* inputs[] = {&before, &middle, &after};
    for (int k = 0; k < 3; ++k) {
        std::vector<cv::Mat> planes;
        for (int c = 0; c < 3; ++c)
            planes.emplace_back(rows, cols, CV_32F, blob_.ptr<float>(0, 3 * k + c));
        cv::Mat asFloat;
        inputs[k]->convertTo(asFloat, CV_32F);
        cv::split(asFloat, planes);
    }
    net_.setInput(blob_);
    cv::Mat out = net_.forward();
    const int heatRows = out.size[2], heatCols = out.size[3];
    const cv::Mat heat(heatRows, heatCols, CV_32F, out.ptr<float>(0, 0));
    const cv::Mat logRadius(heatRows, heatCols, CV_32F, out.ptr<float>(0, 1));

    cv::cvtColor(before, grey_[0], cv::COLOR_BGR2GRAY);
    cv::cvtColor(middle, grey_[1], cv::COLOR_BGR2GRAY);
    cv::Mat change;
    cv::absdiff(grey_[1], grey_[0], change);

    const float toClipX = static_cast<float>(clipSize_.width) / static_cast<float>(cols);
    const float toClipY = static_cast<float>(clipSize_.height) / static_cast<float>(rows);
    FrameCandidates found;
    for (const HeatPeak& peak : heatmapPeaks(heat, logRadius, options_.threshold, options_.maxCandidates)) {
        const cv::Point2f at((peak.x + 0.5f) * kCellPixels - 0.5f, (peak.y + 0.5f) * kCellPixels - 0.5f);
        const float radius = std::exp(std::clamp(peak.logRadius, -2.0f, 6.0f));
        BallCandidate ball;
        ball.x = (at.x + 0.5f) * toClipX - 0.5f;
        ball.y = (at.y + 0.5f) * toClipY - 0.5f;
        ball.diameter = 2.0f * radius * toClipX;
        ball.length = ball.diameter;
        ball.solidity = 1.0f;
        ball.score = scoreOfHeat(peak.heat);
        ball.motion = static_cast<float>(discMean(change, at, radius)[0]);
        const cv::Scalar colour = discMean(middle, at, radius * 0.7f);
        for (int c = 0; c < 3; ++c)
            ball.colour[c] = cv::saturate_cast<std::uint8_t>(colour[c]);
        ball.source = CandidateSource::Learned;
        found.push_back(ball);
    }
    return found;
}

} // namespace bt
