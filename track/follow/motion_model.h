// Where the ball should be next: a constant-acceleration Kalman filter of its centre,
// one step a frame.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace bt {

class MotionModel {
public:
    MotionModel();

    // Restarts the model at `position`, moving at `velocity` pixels a frame, with no
    // acceleration known yet.
    void start(cv::Point2f position, cv::Point2f velocity);

    // Advances the model by one frame and returns the predicted centre. Called on
    // every frame, with or without a measurement after it.
    cv::Point2f predict();

    // Folds the centre measured on the frame last predicted into the model.
    void correct(cv::Point2f measured);

    // The centre the latest predict() returned.
    cv::Point2f predicted() const;

    // The velocity in pixels a frame after the latest step.
    cv::Point2f velocity() const;

    // One standard deviation of the predicted centre's error, in pixels, along its worse axis.
    float predictionSpread() const;

private:
    cv::KalmanFilter filter_;
    cv::Mat measurement_;
};

} // namespace bt
