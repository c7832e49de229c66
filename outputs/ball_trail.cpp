#include "outputs/ball_trail.h"

#include "io/picture_file.h"

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <optional>

namespace bt {

void maskedFrame(const cv::Mat& frame, const cv::Mat& cleanedMask, cv::Mat& mask3, cv::Mat& product,
                 cv::Mat& masked)
{
    const cv::Mat channels[] = {cleanedMask, cleanedMask, cleanedMask};
    cv::merge(channels, 3, mask3);
    cv::multiply(mask3, frame, product, 1.0, -1);
    cv::bitwise_and(frame, product, masked, cv::noArray());
}

void TrailBuilder::add(int frameIndex, const cv::Mat& frame, const cv::Mat& cleanedMask)
{
    if (frameIndex == 0)
        trailImage_ = frame.clone();
    // Frame 5i takes part only when its group of five is complete (frame 5i+4 read).
    // Passes only add with saturation, so adding each as its group completes gives
    // the same picture as adding them all at the end.
    if (frameIndex % 5 == 0) {
        // Outside the box around the mask's non-zero pixels the contribution is zero.
        pendingBox_ = cv::boundingRect(cleanedMask);
        if (!pendingBox_.empty()) {
            mask3_.create(frame.size(), frame.type());
            product_.create(frame.size(), frame.type());
            pending_.create(frame.size(), frame.type());
            cv::Mat mask3 = mask3_(pendingBox_), product = product_(pendingBox_), pending = pending_(pendingBox_);
            maskedFrame(frame(pendingBox_), cleanedMask(pendingBox_), mask3, product, pending);
        }
        hasPending_ = true;
    } else if (frameIndex % 5 == 4 && hasPending_) {
        if (!pendingBox_.empty()) {
            cv::Mat trail = trailImage_(pendingBox_);
            cv::add(trail, pending_(pendingBox_), trail, cv::noArray(), -1);
        }
        hasPending_ = false;
    }
}

namespace {

// Truncates toward zero; nothing when y is not a finite value in the 32-bit range.
std::optional<cv::Point> lineEnd(int x, double slope, double intercept)
{
    const double y = static_cast<double>(x) * slope + intercept;
    if (!std::isfinite(y) || y <= static_cast<double>(INT_MIN) - 1.0 || y >= static_cast<double>(INT_MAX) + 1.0)
        return std::nullopt;
    return cv::Point(x, static_cast<int>(y));
}

} // namespace

void drawTrailLine(cv::Mat& trailImage, const std::vector<cv::Point>& trajectory, double slope,
                   double intercept)
{
    if (trajectory.empty())
        return;
    const std::optional<cv::Point> first = lineEnd(trajectory.front().x, slope, intercept);
    const std::optional<cv::Point> last = lineEnd(trajectory.back().x, slope, intercept);
    if (!first || !last)
        return;
    cv::line(trailImage, *first, *last, cv::Scalar(0, 0, 255), 2, cv::LINE_8, 0);
}

void writeBallTrail(const TrailBuilder& trail, const std::vector<cv::Point>& trajectory, double slope,
                    double intercept)
{
    if (trail.empty())
        return;
    // The builder's picture stays as it is; the line goes on a copy.
    cv::Mat trailImage = trail.trailImage().clone();
    drawTrailLine(trailImage, trajectory, slope, intercept);
    // The trail is a by-product; a failed write leaves the run's outcome unchanged.
    writePicture("ball_trail.png", trailImage);
}

} // namespace bt
