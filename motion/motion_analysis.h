// The whole motion analysis of one track: its flights and contacts, the main flight,
// the scale, which model describes the motion and that model's figures.
#pragma once

#include "motion/flights.h"
#include "motion/motion_fit.h"
#include "motion/motion_scale.h"
#include "motion/pendulum_fit.h"
#include "motion/rolling_fit.h"

#include <optional>
#include <string>
#include <vector>

namespace bt {

enum class MotionModel { Auto, Flight, Pendulum, Rolling };

// One accepted point as the analysis takes it.
struct TrackPoint {
    MotionSample sample;                    // its centre: sub-pixel where measured
    int segment = 0;                        // the unbroken run of the track it belongs to
    std::optional<double> measuredDiameterPx; // from the picture
    std::optional<double> extentPx;         // from the mask, used when no point was measured
};

struct AnalysisOptions {
    MotionModel model = MotionModel::Auto;
    int missedFrames = 5;
    std::vector<int> contactHints; // frames where another stage saw a contact
    std::optional<double> ballDiameterMetres;
    std::optional<double> pixelsPerMetre;
    std::optional<double> pendulumLengthMetres;
};

struct MotionAnalysis {
    std::vector<MotionSample> samples;
    std::vector<double> times;
    TimeSource timeSource = TimeSource::Video;
    double noisePx = 0.0; // how far a centre typically lies from the path, px (both coordinates)
    std::vector<Flight> flights;
    std::vector<Contact> contacts;
    std::optional<int> mainFlight;
    MotionFit main;       // the main flight's fit; a fit of no points without one
    MotionScale scale;
    MotionModel model = MotionModel::Flight; // never Auto
    std::string reason;   // one sentence: why this model
    std::optional<PendulumFit> pendulum;
    std::optional<double> pendulumGravity; // m/s^2, with a pendulum length
    std::optional<RollingFit> rolling;     // of the longest flight
};

// Analyses the points in order.
MotionAnalysis analyseMotion(const std::vector<TrackPoint>& points, const MotionTiming& timing,
                             const AnalysisOptions& options);

} // namespace bt
