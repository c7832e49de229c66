// A swing about a mean position: a damped oscillation fitted to the position along
// the swing by Levenberg-Marquardt (OpenCV's LMSolver), and what a pendulum's period
// and decay say.
#pragma once

#include "motion/motion_fit.h"
#include "motion/path_axis.h"

#include <optional>
#include <vector>

namespace bt {

// s(t) = c + exp(-gamma tau) (a cos(omega tau) + b sin(omega tau)), tau = t - origin.
struct Oscillation {
    double origin = 0.0;
    double c = 0.0, a = 0.0, b = 0.0;
    double gamma = 0.0; // 1/s, the amplitude's decay rate
    double omega = 0.0; // rad/s, the damped angular frequency
};

// The oscillation's value at time t.
double oscillationAt(const Oscillation& o, double t);

struct PendulumFit {
    PathAxis axis;              // the swing's direction
    std::vector<double> along;  // each sample's position along it, px
    Oscillation curve;
    int crossings = 0;          // times the swing crossed its mean
    double rmsResidualPx = 0.0; // along the swing
    double periodS = 0.0;       // the damped period, 2 pi / omega
    std::optional<double> periodStderrS;
    double amplitudePx = 0.0;   // at the first point
    double meanAmplitudePx = 0.0; // over the fitted span, for the finite-amplitude correction
    double dampingRatio = 0.0;  // gamma / omega0, omega0^2 = omega^2 + gamma^2
    std::optional<double> decayTimeS; // 1 / gamma, when the swing decays
    std::optional<cv::Point2d> pivot; // the centre of the arc, where it curves measurably
    std::optional<double> lengthPx;
    std::optional<double> amplitudeDeg;
};

// Times the positions cross their mean, counting a crossing only once the far side is
// reached by a fifth of the half range, so noise at the middle counts nothing.
int meanCrossings(const std::vector<double>& along);

// Fits the swing; nothing with fewer than three crossings (one period and a half) or
// when the solver fails. `noisePx` (a centre's distance noise) decides whether the
// arc curves enough to place the pivot.
std::optional<PendulumFit> fitPendulum(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                                       double noisePx);

// 4 pi^2 L / T0^2, T0 the undamped period corrected to small swings by the series
// T = T0 (1 + theta^2/16 + 11 theta^4/3072); theta from the pivot, else from the
// amplitude in metres over L, else taken as small.
double pendulumGravity(const PendulumFit& fit, double lengthMetres, std::optional<double> metresPerPixel);

} // namespace bt
