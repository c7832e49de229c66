/*
 * Fits x and y separately as quadratics in time and derives positions, velocities, acceleration
 * and launch figures from them. fitTimes chooses one clock for all samples, fitMotionAt does the
 * fitting on times already chosen, and fitMotion joins the two. fitMotionAt fills its result in
 * stages and returns early when the points or times cannot support the next stage, so callers must
 * test the optional fields before using them.
 */
#include "motion/motion_fit.h"

#include <cmath>
#include <limits>

namespace bt {

namespace {

constexpr double kRadiansToDegrees = 180.0 / CV_PI;

struct QuadraticSolution {
    Quadratic q;
    std::vector<double> residuals;
    std::optional<double> c2Stderr; // needs a degree of freedom beyond the three terms
};

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// Least squares over columns 1, tau, tau^2 with tau = t - mean(t): centring keeps the
// columns far from collinear when the clip starts late.
std::optional<QuadraticSolution> fitQuadratic(const std::vector<double>& times, const std::vector<double>& values)
{
    const int n = static_cast<int>(times.size());
    QuadraticSolution solution;
    solution.q.centreTime = mean(times);
    cv::Mat design(n, 3, CV_64F);
    cv::Mat observed(n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
        const double tau = times[i] - solution.q.centreTime;
        design.at<double>(i, 0) = 1.0;
        design.at<double>(i, 1) = tau;
        design.at<double>(i, 2) = tau * tau;
        observed.at<double>(i, 0) = values[i];
    }
    cv::Mat coefficients;
    // A singular system, with too few distinct times for three terms, gives no solution, and
    // fitMotionAt then leaves both quadratics empty.
    if (!cv::solve(design, observed, coefficients, cv::DECOMP_QR))
        return std::nullopt;
    solution.q.c0 = coefficients.at<double>(0);
    solution.q.c1 = coefficients.at<double>(1);
    solution.q.c2 = coefficients.at<double>(2);

    const cv::Mat residuals = observed - design * coefficients;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = residuals.at<double>(i, 0);
        solution.residuals.push_back(r);
        squares += r * r;
    }
    // The residual variance has n - 3 degrees of freedom, and the inverse normal matrix scales it
    // to the variance of c2. Times 0 to 4 give an entry of 1/14, so residual squares of 0.07 give
    // variance 0.035 and a standard error of 0.05.
    if (n > 3) {
        cv::Mat normalInverse;
        cv::invert(design.t() * design, normalInverse, cv::DECOMP_SVD);
        const double variance = squares / (n - 3);
        solution.c2Stderr = std::sqrt(variance * normalInverse.at<double>(2, 2));
    }
    return solution;
}

bool strictlyIncreasing(const std::vector<MotionSample>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Checked first because comparisons with not-a-number are false and would let such a time
        // through below. Equal times fail too, while an empty list passes.
        if (!std::isfinite(samples[i].time))
            return false;
        if (i > 0 && samples[i].time <= samples[i - 1].time)
            return false;
    }
    return true;
}

double pathLength(const std::vector<MotionSample>& samples)
{
    double length = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        length += cv::norm(samples[i].centre - samples[i - 1].centre);
    return length;
}

} // namespace

double valueAt(const Quadratic& q, double t)
{
    const double tau = t - q.centreTime;
    return q.c0 + q.c1 * tau + q.c2 * tau * tau;
}

// The derivative of valueAt: c1 = 100 and c2 = 50 half a second after centreTime give 150.
double slopeAt(const Quadratic& q, double t)
{
    return q.c1 + 2.0 * q.c2 * (t - q.centreTime);
}

std::vector<double> fitTimes(const std::vector<MotionSample>& samples, const MotionTiming& timing,
                             TimeSource& source)
{
    std::vector<double> times;
    source = timing.source;
    // One bad or repeated time moves the whole track to the frame clock, so the two clocks are
    // never mixed.
    if (strictlyIncreasing(samples)) {
        for (const MotionSample& sample : samples)
            times.push_back(sample.time);
        return times;
    }
    source = TimeSource::Frames;
    // Not-a-number spreads to every time when divided by, which marks the clock as unknown. With a
    // rate of 30, frame 45 falls at 1.5 s.
    const double rate = timing.nominalFrameRate > 0.0 ? timing.nominalFrameRate
                                                       : std::numeric_limits<double>::quiet_NaN();
    for (const MotionSample& sample : samples)
        times.push_back(sample.frameIndex / rate);
    return times;
}

MotionFit fitMotion(const std::vector<MotionSample>& samples, const MotionTiming& timing)
{
    TimeSource source = timing.source;
    const std::vector<double> times = fitTimes(samples, timing, source);
    return fitMotionAt(samples, times, source);
}

MotionFit fitMotionAt(const std::vector<MotionSample>& samples, const std::vector<double>& times, TimeSource source)
{
    MotionFit fit;
    fit.points = static_cast<int>(samples.size());
    fit.times = times;
    fit.timeSource = source;
    if (samples.empty())
        return fit;
    fit.firstFrame = samples.front().frameIndex;
    fit.lastFrame = samples.back().frameIndex;
    // Without a clock only the point count, the times and the frame indices are filled in.
    if (!std::isfinite(fit.times.front()))
        return fit;

    const double first = fit.times.front();
    const double last = fit.times.back();
    fit.duration = last - first;
    // A single point has zero duration and therefore no mean speed.
    if (*fit.duration > 0.0)
        fit.meanSpeed = pathLength(samples) / *fit.duration;
    if (samples.size() < 3)
        return fit;

    std::vector<double> xs, ys;
    for (const MotionSample& sample : samples) {
        xs.push_back(sample.centre.x);
        ys.push_back(sample.centre.y);
    }
    const std::optional<QuadraticSolution> xFit = fitQuadratic(fit.times, xs);
    const std::optional<QuadraticSolution> yFit = fitQuadratic(fit.times, ys);
    // Both coordinates must fit; x and y are either both set or both empty, which other code may
    // rely on.
    if (!xFit || !yFit)
        return fit;
    fit.x = xFit->q;
    fit.y = yFit->q;
    // The end points are read from the curves, not from the samples, so the noise of a single
    // point affects them less.
    fit.firstPosition = cv::Point2d(valueAt(*fit.x, first), valueAt(*fit.y, first));
    fit.lastPosition = cv::Point2d(valueAt(*fit.x, last), valueAt(*fit.y, last));
    fit.firstVelocity = cv::Point2d(slopeAt(*fit.x, first), slopeAt(*fit.y, first));
    fit.lastVelocity = cv::Point2d(slopeAt(*fit.x, last), slopeAt(*fit.y, last));
    // The quadratic's second coefficient is half the acceleration, so its standard error is
    // doubled below as well.
    fit.acceleration = cv::Point2d(2.0 * fit.x->c2, 2.0 * fit.y->c2);
    fit.launchSpeed = cv::norm(*fit.firstVelocity);
    // Image y grows downward, so rising is -vy; the angle is measured from the
    // horizontal on the side the ball flies to, so a throw to the left reads like one
    // to the right.
    fit.launchAngleDeg = std::atan2(-fit.firstVelocity->y, std::abs(fit.firstVelocity->x)) * kRadiansToDegrees;

    double squares = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        squares += xFit->residuals[i] * xFit->residuals[i] + yFit->residuals[i] * yFit->residuals[i];
    // The x and y squares are summed per point before averaging over points, so residuals of 0.3
    // and 0.4 at every point give 0.5, a distance and not a per-coordinate error.
    fit.rmsResidual = std::sqrt(squares / static_cast<double>(samples.size()));
    if (yFit->c2Stderr)
        fit.accelerationYStderr = 2.0 * *yFit->c2Stderr;
    if (xFit->c2Stderr)
        fit.accelerationXStderr = 2.0 * *xFit->c2Stderr;
    return fit;
}

} // namespace bt
