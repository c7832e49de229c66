// The ballistic fit: x(t) and y(t) as quadratics in time over the accepted points,
// and the figures a throw is described by, in pixels and seconds.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace bt {

// One accepted point as the fit sees it.
struct MotionSample {
    int frameIndex = 0;
    double time = 0.0;   // seconds since frame 0, as the run's clock gave it
    cv::Point2d centre;  // the trajectory's centre
};

// Where the fit's times come from.
enum class TimeSource { Video, FrameRate, Frames };

struct MotionTiming {
    TimeSource source = TimeSource::Video; // the clock the run used
    double nominalFrameRate = 0.0;         // the container's frames per second, 0 when unknown
};

// c0 + c1 (t - centreTime) + c2 (t - centreTime)^2
struct Quadratic {
    double centreTime = 0.0;
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
};

// Every figure is empty when the points cannot give it: positions and durations need
// one point, the mean speed two, the quadratics and all they give three, the standard
// error of ay four.
struct MotionFit {
    int points = 0;
    TimeSource timeSource = TimeSource::Video;
    std::vector<double> times;              // the time of each sample, as the fit used it
    std::optional<int> firstFrame;          // frame indices of the first and last point
    std::optional<int> lastFrame;
    std::optional<double> duration;         // seconds from the first to the last point
    std::optional<double> meanSpeed;        // path length over duration, px/s
    std::optional<Quadratic> x;
    std::optional<Quadratic> y;
    std::optional<cv::Point2d> firstPosition;  // fitted, px
    std::optional<cv::Point2d> lastPosition;
    std::optional<cv::Point2d> firstVelocity;  // fitted, px/s
    std::optional<cv::Point2d> lastVelocity;
    std::optional<cv::Point2d> acceleration;   // px/s^2; a falling ball has ay > 0
    std::optional<double> launchSpeed;         // |first velocity|, px/s
    std::optional<double> launchAngleDeg;      // above the horizontal, whichever way it flies
    std::optional<double> rmsResidual;         // distance from point to fitted position, px
    std::optional<double> accelerationYStderr; // standard error of ay, px/s^2
    std::optional<double> accelerationXStderr; // standard error of ax, px/s^2
};

// The times the fit uses: the samples' own when they are finite and strictly
// increasing, else frame / nominal rate (source Frames), not-a-number when the rate is
// unknown too.
std::vector<double> fitTimes(const std::vector<MotionSample>& samples, const MotionTiming& timing,
                             TimeSource& source);

// Fits the samples, in order; fewer than three points leave the fit's figures empty.
MotionFit fitMotion(const std::vector<MotionSample>& samples, const MotionTiming& timing);

// The same fit at times already chosen (one per sample, from fitTimes), so that the
// parts of one track share its clock.
MotionFit fitMotionAt(const std::vector<MotionSample>& samples, const std::vector<double>& times, TimeSource source);

// The quadratic's value at time t.
double valueAt(const Quadratic& q, double t);

// The quadratic's rate of change at time t.
double slopeAt(const Quadratic& q, double t);

} // namespace bt
