#include "track/follow/motion_model.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// State: x, y, vx, vy, ax, ay; one step is one frame.
constexpr int kStateSize = 6;
constexpr int kMeasurementSize = 2;
// A thrown ball's acceleration changes little, but bounces and hands jolt it: the
// model must let velocity follow within a few frames.
constexpr float kAccelerationNoise = 4.0f;
constexpr float kVelocityNoise = 4.0f;
constexpr float kPositionNoise = 1.0f;
// Centres on the blurred mask wander by a few pixels.
constexpr float kMeasurementNoise = 4.0f;
// Before any correction: the position is known from the blob, the velocity from two
// frames, the acceleration not at all.
constexpr float kStartPositionVariance = 4.0f;
constexpr float kStartVelocityVariance = 25.0f;
constexpr float kStartAccelerationVariance = 4.0f;

} // namespace

MotionModel::MotionModel()
    : filter_(kStateSize, kMeasurementSize, 0, CV_32F), measurement_(kMeasurementSize, 1, CV_32F)
{
    filter_.transitionMatrix = (cv::Mat_<float>(kStateSize, kStateSize) << 1, 0, 1, 0, 0.5f, 0,
                                0, 1, 0, 1, 0, 0.5f,
                                0, 0, 1, 0, 1, 0,
                                0, 0, 0, 1, 0, 1,
                                0, 0, 0, 0, 1, 0,
                                0, 0, 0, 0, 0, 1);
    filter_.measurementMatrix = cv::Mat::zeros(kMeasurementSize, kStateSize, CV_32F);
    filter_.measurementMatrix.at<float>(0, 0) = 1.0f;
    filter_.measurementMatrix.at<float>(1, 1) = 1.0f;
    filter_.processNoiseCov = cv::Mat::zeros(kStateSize, kStateSize, CV_32F);
    const float noise[kStateSize] = {kPositionNoise, kPositionNoise, kVelocityNoise,
                                     kVelocityNoise, kAccelerationNoise, kAccelerationNoise};
    for (int i = 0; i < kStateSize; ++i)
        filter_.processNoiseCov.at<float>(i, i) = noise[i];
    cv::setIdentity(filter_.measurementNoiseCov, cv::Scalar::all(kMeasurementNoise));
}

void MotionModel::start(cv::Point2f position, cv::Point2f velocity)
{
    filter_.statePost = (cv::Mat_<float>(kStateSize, 1) << position.x, position.y, velocity.x, velocity.y, 0, 0);
    filter_.errorCovPost = cv::Mat::zeros(kStateSize, kStateSize, CV_32F);
    const float variance[kStateSize] = {kStartPositionVariance, kStartPositionVariance, kStartVelocityVariance,
                                        kStartVelocityVariance, kStartAccelerationVariance,
                                        kStartAccelerationVariance};
    for (int i = 0; i < kStateSize; ++i)
        filter_.errorCovPost.at<float>(i, i) = variance[i];
    filter_.statePost.copyTo(filter_.statePre);
    filter_.errorCovPost.copyTo(filter_.errorCovPre);
}

cv::Point2f MotionModel::predict()
{
    filter_.predict();
    // Without a correction the prediction is all the model knows: the next step starts
    // from it, and its uncertainty keeps growing.
    filter_.statePre.copyTo(filter_.statePost);
    filter_.errorCovPre.copyTo(filter_.errorCovPost);
    return predicted();
}

void MotionModel::correct(cv::Point2f measured)
{
    measurement_.at<float>(0) = measured.x;
    measurement_.at<float>(1) = measured.y;
    filter_.correct(measurement_);
}

cv::Point2f MotionModel::predicted() const
{
    return {filter_.statePre.at<float>(0), filter_.statePre.at<float>(1)};
}

cv::Point2f MotionModel::velocity() const
{
    return {filter_.statePost.at<float>(2), filter_.statePost.at<float>(3)};
}

float MotionModel::predictionSpread() const
{
    const float varianceX = filter_.errorCovPre.at<float>(0, 0);
    const float varianceY = filter_.errorCovPre.at<float>(1, 1);
    return std::sqrt(std::max(varianceX, varianceY));
}

} // namespace bt
