#include "track/follow/ball_likeness.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// A ball, blurred or not, is convex; a hand, an arm or two merged blobs are not.
constexpr double kMinSolidity = 0.85;
// The least roundness of a blob whose motion is not known yet: it refuses lines.
constexpr double kMinRoundnessFloor = 0.6;
// A streak's long side points along the motion to within this angle (cosine).
constexpr double kMinAlignment = 0.8;
// A moving ball's blob is stretched along its path by motion blur (up to a frame's
// travel) and by the background model's lag behind it: about one and a half frames'
// travel on real clips.
constexpr double kBlurPerFrame = 1.5;

double norm(cv::Point2f v)
{
    return std::hypot(v.x, v.y);
}

} // namespace

BlobShape measureBlob(const Contour& contour)
{
    BlobShape blob;
    blob.box = cv::boundingRect(contour);
    blob.centre = cv::Point(blob.box.x + blob.box.width / 2, blob.box.y + blob.box.height / 2);
    blob.area = cv::contourArea(contour, false);
    const cv::RotatedRect rotated = cv::minAreaRect(contour);
    const bool wide = rotated.size.width >= rotated.size.height;
    blob.length = wide ? rotated.size.width : rotated.size.height;
    blob.width = wide ? rotated.size.height : rotated.size.width;
    const double angle = (rotated.angle + (wide ? 0.0 : 90.0)) * CV_PI / 180.0;
    blob.axis = cv::Point2f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    Contour hull;
    cv::convexHull(contour, hull, false, true);
    const double hullArea = cv::contourArea(hull, false);
    blob.solidity = hullArea > 0.0 ? blob.area / hullArea : 0.0;
    return blob;
}

double roundnessAcrossMotion(const BlobShape& blob, cv::Point2f velocity)
{
    if (blob.length <= 0.0f)
        return 0.0;
    const double speed = norm(velocity);
    double length = blob.length;
    if (speed > 0.0) {
        const cv::Point2f direction = velocity * static_cast<float>(1.0 / speed);
        const double alignment = std::abs(direction.dot(blob.axis));
        // Only a stretch along the motion is blur.
        if (alignment >= kMinAlignment)
            length = std::max<double>(blob.width, blob.length - kBlurPerFrame * speed);
    }
    return blob.width / length;
}

bool isBallLike(const BlobShape& blob, const BallExpectation& expected, const TrackerSettings& settings)
{
    if (blob.area <= settings.minContour || blob.area >= settings.maxContour)
        return false;
    if (blob.solidity < kMinSolidity)
        return false;
    // Until the motion is known a streak's direction cannot be checked: any stretch
    // short of a line may be blur.
    const bool motionKnown = expected.velocity != cv::Point2f();
    const double minRoundness = motionKnown ? 1.0 - settings.roundness / 100.0 : kMinRoundnessFloor;
    if (roundnessAcrossMotion(blob, expected.velocity) < minRoundness)
        return false;
    return true;
}

} // namespace bt
