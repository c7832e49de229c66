/*
 * Fits a damped cosine to a track's positions along its principal axis, and derives the period,
 * amplitude, damping and, where the arc allows it, the pivot. The interpolated mean crossings give
 * a starting frequency, a linear solve gives the remaining starting values, and a
 * Levenberg-Marquardt solver refines all five parameters together. The circle through the raw
 * centres is a separate fit, made last because it reads the positions and amplitude already stored
 * in the result. A finished fit and a known length then yield gravity, corrected for damping and
 * for the size of the swing.
 */
#include "motion/pendulum_fit.h"

#include "motion/algebraic_circle.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// This is the order of the parameter vector and the Jacobian's columns; initialGuess, the copy
// into the curve and the (4, 4) covariance entry depend on it.
constexpr int kParameters = 5; // c, a, b, gamma, omega
constexpr int kMaxIterations = 200;

// Residuals and Jacobian of the damped oscillation for the solver.
class OscillationResiduals : public cv::LMSolver::Callback {
public:
    OscillationResiduals(const std::vector<double>& times, const std::vector<double>& values, double origin)
        : times_(times), values_(values), origin_(origin)
    {
    }

    bool compute(cv::InputArray param, cv::OutputArray err, cv::OutputArray jacobian) const override
    {
        const cv::Mat p = param.getMat();
        const double c = p.at<double>(0), a = p.at<double>(1), b = p.at<double>(2);
        const double gamma = p.at<double>(3), omega = p.at<double>(4);
        const int n = static_cast<int>(times_.size());
        err.create(n, 1, CV_64F);
        cv::Mat e = err.getMat();
        cv::Mat j;
        if (jacobian.needed()) {
            jacobian.create(n, kParameters, CV_64F);
            j = jacobian.getMat();
        }
        for (int i = 0; i < n; ++i) {
            const double tau = times_[i] - origin_;
            const double decay = std::exp(-gamma * tau);
            const double cosine = std::cos(omega * tau), sine = std::sin(omega * tau);
            const double wave = a * cosine + b * sine;
            // oscillationAt evaluates the same expression, so a change to the model must be made
            // in both places and in the Jacobian below.
            e.at<double>(i) = c + decay * wave - values_[i];
            if (!j.empty()) {
                j.at<double>(i, 0) = 1.0;
                j.at<double>(i, 1) = decay * cosine;
                j.at<double>(i, 2) = decay * sine;
                j.at<double>(i, 3) = -tau * decay * wave;
                j.at<double>(i, 4) = decay * tau * (-a * sine + b * cosine);
            }
        }
        return true;
    }

private:
    // Both vectors are held by reference, so they must outlive the solver that uses this object,
    // and must hold one value per time.
    const std::vector<double>& times_;
    const std::vector<double>& values_;
    double origin_;
};

// Crossing times of the mean, by the same rule as meanCrossings, interpolated
// between the two points either side of the mean.
std::vector<double> crossingTimes(const std::vector<double>& along, const std::vector<double>& times)
{
    std::vector<double> crossings;
    if (along.empty())
        return crossings;
    // Positions along the axis are measured from the points' mean.
    const double mean = 0.0;
    const auto [low, high] = std::minmax_element(along.begin(), along.end());
    // The band is a tenth of the full range: positions from -50 to 50 px give 10 px. Points inside
    // it are skipped, so jitter about the mean does not count as extra crossings.
    const double band = (*high - *low) / 2.0 / 5.0;
    int side = 0;
    std::size_t lastOnSide = 0;
    for (std::size_t i = 0; i < along.size(); ++i) {
        const double d = along[i] - mean;
        const int now = d > band ? 1 : d < -band ? -1 : 0;
        if (now == 0)
            continue;
        // The first point outside the band only sets the side; a crossing needs a later point
        // beyond the band on the other side.
        if (side != 0 && now != side) {
            // The mean lies between the last point on the old side and this one; find
            // the two neighbours either side of it.
            for (std::size_t k = lastOnSide; k < i; ++k) {
                const double d0 = along[k] - mean, d1 = along[k + 1] - mean;
                if ((d0 <= 0.0) != (d1 <= 0.0)) {
                    // Linear interpolation: d0 = 4 at 1.0 s and d1 = -12 at 1.1 s give 1.0 + 0.1 *
                    // 4 / 16 = 1.025 s. One of the two is above zero and the other is not, so the
                    // divisor cannot be zero.
                    crossings.push_back(times[k] + (times[k + 1] - times[k]) * d0 / (d0 - d1));
                    break;
                }
            }
        }
        side = now;
        lastOnSide = i;
    }
    return crossings;
}

// c, a, b by linear least squares for a fixed omega and no decay.
cv::Mat initialGuess(const std::vector<double>& times, const std::vector<double>& values, double origin,
                     double omega)
{
    const int n = static_cast<int>(times.size());
    cv::Mat design(n, 3, CV_64F), observed(n, 1, CV_64F);
    for (int i = 0; i < n; ++i) {
        const double tau = times[i] - origin;
        design.at<double>(i, 0) = 1.0;
        design.at<double>(i, 1) = std::cos(omega * tau);
        design.at<double>(i, 2) = std::sin(omega * tau);
        observed.at<double>(i) = values[i];
    }
    cv::Mat linear;
    // With omega fixed and no decay the model is linear in c, a and b, so this step needs no
    // starting values; QR takes the overdetermined system directly.
    cv::solve(design, observed, linear, cv::DECOMP_QR);
    cv::Mat p(kParameters, 1, CV_64F);
    p.at<double>(0) = linear.at<double>(0);
    p.at<double>(1) = linear.at<double>(1);
    p.at<double>(2) = linear.at<double>(2);
    p.at<double>(3) = 0.0;
    p.at<double>(4) = omega;
    return p;
}

double squaresOf(const OscillationResiduals& residuals, const cv::Mat& p)
{
    cv::Mat e;
    residuals.compute(p, e, cv::noArray());
    return e.dot(e);
}

// Distances of the points from a circle (cx, cy, r), for the solver.
class CircleResiduals : public cv::LMSolver::Callback {
public:
    explicit CircleResiduals(const std::vector<MotionSample>& samples) : samples_(samples) {}

    bool compute(cv::InputArray param, cv::OutputArray err, cv::OutputArray jacobian) const override
    {
        const cv::Mat p = param.getMat();
        const cv::Point2d centre(p.at<double>(0), p.at<double>(1));
        const double radius = p.at<double>(2);
        const int n = static_cast<int>(samples_.size());
        err.create(n, 1, CV_64F);
        cv::Mat e = err.getMat();
        cv::Mat j;
        if (jacobian.needed()) {
            jacobian.create(n, 3, CV_64F);
            j = jacobian.getMat();
        }
        for (int i = 0; i < n; ++i) {
            const cv::Point2d d = samples_[i].centre - centre;
            // The floor avoids dividing by zero when a point coincides with the centre; the two
            // centre derivatives are then zero.
            const double distance = std::max(cv::norm(d), 1e-12);
            e.at<double>(i) = distance - radius;
            if (!j.empty()) {
                j.at<double>(i, 0) = -d.x / distance;
                j.at<double>(i, 1) = -d.y / distance;
                j.at<double>(i, 2) = -1.0;
            }
        }
        return true;
    }

private:
    const std::vector<MotionSample>& samples_;
};

// The circle through the points: the algebraic (Kasa) fit, which is biased on a short
// arc, refined to the least geometric distances; with its RMS radial residual; none
// when the points are collinear.
bool fitCircle(const std::vector<MotionSample>& samples, cv::Point2d& centre, double& radius, double& rms)
{
    const int n = static_cast<int>(samples.size());
    std::vector<cv::Point2d> points;
    for (const MotionSample& s : samples)
        points.push_back(s.centre);
    cv::Point2d start;
    double startRadius = 0.0;
    if (!algebraicCircle(points, start, startRadius))
        return false;
    cv::Mat p = (cv::Mat_<double>(3, 1) << start.x, start.y, startRadius);
    cv::LMSolver::create(cv::makePtr<CircleResiduals>(samples), kMaxIterations)->run(p);
    centre = cv::Point2d(p.at<double>(0), p.at<double>(1));
    radius = p.at<double>(2);
    // Written as a negated comparison so that a NaN radius is rejected too.
    if (!(radius > 0.0) || !std::isfinite(radius))
        return false;
    double squares = 0.0;
    for (const MotionSample& s : samples) {
        const double r = cv::norm(s.centre - centre) - radius;
        squares += r * r;
    }
    rms = std::sqrt(squares / n);
    return true;
}

// The pivot where the arc curves measurably: its sagitta over the swing's chord
// stands clear of the noise and the circle fits the points within it.
void placePivot(PendulumFit& fit, const std::vector<MotionSample>& samples, double noisePx)
{
    cv::Point2d centre;
    double radius = 0.0, rms = 0.0;
    if (!fitCircle(samples, centre, radius, rms))
        return;
    const auto [low, high] = std::minmax_element(fit.along.begin(), fit.along.end());
    const double halfChord = (*high - *low) / 2.0;
    // A half-chord as long as the radius leaves no shallow arc to measure, and a longer one would
    // make the square root below negative.
    if (halfChord >= radius)
        return;
    // A radius of 100 px and a half-chord of 60 px give 100 - 80 = 20 px. With 0.5 px noise the
    // test below asks for at least 2 px of sagitta and at most 1.5 px of RMS residual.
    const double sagitta = radius - std::sqrt(radius * radius - halfChord * halfChord);
    if (sagitta < 4.0 * noisePx || rms > 3.0 * noisePx)
        return;
    fit.pivot = centre;
    fit.lengthPx = radius;
    // The amplitude comes from the fitted curve, not from the extreme points, so it can exceed the
    // radius; the cap keeps asin defined.
    fit.amplitudeDeg = std::asin(std::min(1.0, fit.amplitudePx / radius)) * 180.0 / CV_PI;
}

} // namespace

double oscillationAt(const Oscillation& o, double t)
{
    const double tau = t - o.origin;
    return o.c + std::exp(-o.gamma * tau) * (o.a * std::cos(o.omega * tau) + o.b * std::sin(o.omega * tau));
}

int meanCrossings(const std::vector<double>& along)
{
    // Only the number of crossings matters here, so sample indices stand in for times. The
    // positions must already be measured from their mean, as crossingTimes takes the mean to be
    // zero.
    std::vector<double> indices(along.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<double>(i);
    return static_cast<int>(crossingTimes(along, indices).size());
}

std::optional<PendulumFit> fitPendulum(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                                       double noisePx)
{
    PendulumFit fit;
    fit.axis = principalAxis(samples);
    for (const MotionSample& s : samples)
        fit.along.push_back(alongAxis(fit.axis, s.centre));
    const std::vector<double> crossings = crossingTimes(fit.along, times);
    fit.crossings = static_cast<int>(crossings.size());
    // Three crossings span at least one full period. Ten samples keep the divisor n - kParameters
    // of the variance at five or more, and an empty track leaves here before its times are read.
    if (fit.crossings < 3 || samples.size() < static_cast<std::size_t>(2 * kParameters))
        return std::nullopt;

    // Crossings lie half a period apart: five of them from 0.4 s to 2.4 s enclose four intervals,
    // so 0.5 s each, a period of 1 s and omega = pi / 0.5.
    const double halfPeriod = (crossings.back() - crossings.front()) / (fit.crossings - 1);
    // With the origin at mid-span, a and b describe the swing there, and the decay factor is 1 at
    // the middle instead of at one end.
    const double origin = (times.front() + times.back()) / 2.0;
    const OscillationResiduals residuals(times, fit.along, origin);
    // The crossings can be a little uneven; starting from the best of three nearby
    // frequencies keeps the solver in the right valley.
    cv::Mat best;
    double bestSquares = 0.0;
    for (double factor : {0.95, 1.0, 1.05}) {
        cv::Mat p = initialGuess(times, fit.along, origin, factor * CV_PI / halfPeriod);
        cv::Ptr<cv::LMSolver> solver =
            cv::LMSolver::create(cv::makePtr<OscillationResiduals>(times, fit.along, origin), kMaxIterations);
        solver->run(p);
        const double squares = squaresOf(residuals, p);
        // A start that ended in NaN or infinity is passed over. Assigning a Mat shares its data,
        // which is fine here because initialGuess allocates a new one for each factor.
        if (std::isfinite(squares) && (best.empty() || squares < bestSquares)) {
            best = p;
            bestSquares = squares;
        }
    }
    // The solver does not constrain omega's sign, and the period divides by it; the negated test
    // also catches NaN.
    if (best.empty() || !(best.at<double>(4) > 0.0))
        return std::nullopt;

    fit.curve = Oscillation{origin, best.at<double>(0), best.at<double>(1), best.at<double>(2), best.at<double>(3),
                            best.at<double>(4)};
    const int n = static_cast<int>(samples.size());
    fit.rmsResidualPx = std::sqrt(bestSquares / n);
    const double omega = fit.curve.omega, gamma = fit.curve.gamma;
    fit.periodS = 2.0 * CV_PI / omega;
    const double amplitude0 = std::hypot(fit.curve.a, fit.curve.b);
    // The envelope at the first sample: tau is negative there, so with a positive gamma this is
    // larger than the mid-span amplitude.
    fit.amplitudePx = amplitude0 * std::exp(-gamma * (times.front() - origin));
    // The mean of the decaying envelope over the span.
    const double span = times.back() - times.front();
    // The envelope's integral divided by the span. For gamma = 0.1 over 10 s the factor is (1.649
    // - 0.607) / 1 = 1.042; near zero decay the quotient becomes 0 / 0, so its limit, 1, is used.
    fit.meanAmplitudePx = std::abs(gamma * span) < 1e-9
                              ? amplitude0
                              : amplitude0 * (std::exp(-gamma * (times.front() - origin)) -
                                              std::exp(-gamma * (times.back() - origin))) /
                                    (gamma * span);
    fit.dampingRatio = gamma / std::hypot(omega, gamma);
    if (gamma > 0.0)
        fit.decayTimeS = 1.0 / gamma;

    cv::Mat e, jacobian;
    residuals.compute(best, e, jacobian);
    cv::Mat covariance;
    // With DECOMP_SVD, invert returns the ratio of the smallest to the largest singular value, and
    // 0 for a singular matrix; the period's standard error is then not set.
    if (cv::invert(jacobian.t() * jacobian, covariance, cv::DECOMP_SVD) > 0.0) {
        const double variance = bestSquares / (n - kParameters);
        const double omegaStderr = std::sqrt(variance * covariance.at<double>(4, 4));
        // The slope of 2 pi / omega carries the error over: a 1 % error in omega becomes a 1 %
        // error in the period.
        fit.periodStderrS = 2.0 * CV_PI / (omega * omega) * omegaStderr;
    }
    placePivot(fit, samples, noisePx);
    return fit;
}

double pendulumGravity(const PendulumFit& fit, double lengthMetres, std::optional<double> metresPerPixel)
{
    // Zero stands for a small swing: with neither a fitted length nor a scale the series below is
    // 1 and no amplitude correction is made.
    double theta = 0.0;
    if (fit.lengthPx)
        theta = std::asin(std::min(1.0, fit.meanAmplitudePx / *fit.lengthPx));
    else if (metresPerPixel)
        theta = std::asin(std::min(1.0, fit.meanAmplitudePx * *metresPerPixel / lengthMetres));
    // Damping slows the oscillation, so the undamped frequency is restored as sqrt(omega^2 +
    // gamma^2) before the pendulum formula is applied.
    const double omega0 = std::hypot(fit.curve.omega, fit.curve.gamma);
    const double undamped = 2.0 * CV_PI / omega0;
    // The period's growth with amplitude, theta in radians: 0.5 gives about 1.0158. Since gravity
    // goes with the inverse square of the period, dividing this out raises the result by about 3.2
    // %.
    const double series = 1.0 + theta * theta / 16.0 + 11.0 * std::pow(theta, 4) / 3072.0;
    const double small = undamped / series;
    // From T = 2 pi sqrt(L / g): a length of 1 m and a corrected period of 2 s give about 9.87
    // m/s^2.
    return 4.0 * CV_PI * CV_PI * lengthMetres / (small * small);
}

} // namespace bt
