/*
 * Runs the whole analysis of one track, from accepted points to flights, contacts, motion model
 * and scale. analyseMotion fills a single MotionAnalysis step by step, and the helpers read what
 * earlier steps stored in it, so the order matters: times and noise come first, then the swing
 * fit, which decides how the track is cut, then the flights, the model, the main flight and the
 * scale. A model named in the options bypasses chooseModel, but the flights are still cut and
 * fitted.
 */
#include "motion/motion_analysis.h"

#include "motion/position_noise.h"

#include <cmath>
#include <cstdio>

namespace bt {

namespace {

// Fewer points cannot tell one motion from another.
constexpr int kMinModelPoints = 6;
// A swing is a pendulum's when the oscillation follows it this closely, relative to
// its amplitude; a bouncing ball's |sine| leaves about 16%.
constexpr double kSwingResidualFraction = 0.05;
// A straight path this close to vertical is a fall, not a roll.
constexpr double kMaxRollingAngleDeg = 70.0;

// Both arguments are doubles, so counts are printed with %.0f. A pattern may use only the first,
// since printf ignores surplus arguments.
std::string format(const char* pattern, double a, double b = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The larger limit applies, so small swings are judged by noise and large ones by amplitude. With
// noise 0.5 px the first limit is 2 px: an amplitude of 100 px allows 5 px, one of 20 px still
// allows 2 px.
bool swings(const PendulumFit& fit, double noisePx)
{
    return fit.rmsResidualPx <= std::max(kBallisticResidualMultiple * noisePx,
                                         kSwingResidualFraction * fit.meanAmplitudePx);
}

// A roll is one long straight stretch: the longest flight holds at least half of the
// points, so a swing or a hand's motion cut into short straight pieces is none.
bool rolls(const RollingFit& fit, int points, int trackPoints, double noisePx)
{
    // Doubling the count avoids the rounding of an integer half: of 31 points, 16 are enough and
    // 15 are not.
    return points >= kMinModelPoints && 2 * points >= trackPoints &&
           fit.rmsOffLinePx <= kBallisticResidualMultiple * noisePx && fit.angleFromHorizontalDeg <= kMaxRollingAngleDeg;
}

// Returns an index even for an empty list, so callers must check that there is a flight first. The
// earliest of equally long flights wins.
int longestFlight(const std::vector<Flight>& flights)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(flights.size()); ++i)
        if (flights[i].fit.points > flights[best].fit.points)
            best = i;
    return best;
}

std::vector<MotionSample> part(const std::vector<MotionSample>& samples, const FlightSpan& span)
{
    return std::vector<MotionSample>(samples.begin() + span.first, samples.begin() + span.last + 1);
}

std::vector<double> part(const std::vector<double>& times, const FlightSpan& span)
{
    return std::vector<double>(times.begin() + span.first, times.begin() + span.last + 1);
}

// The flights of `analysis`, cut at contacts too unless `gapsOnly`.
void cutFlights(MotionAnalysis& analysis, const std::vector<int>& segments, const AnalysisOptions& options,
                bool gapsOnly)
{
    SplitOptions split;
    split.missedFrames = options.missedFrames;
    // analysis.noisePx is a distance over both coordinates, while the split expects the noise of
    // one coordinate, smaller by the square root of 2.
    split.noisePx = analysis.noisePx / std::sqrt(2.0);
    split.contacts = !gapsOnly;
    split.hintFrames = options.contactHints;
    const std::vector<FlightSpan> spans = splitFlights(analysis.samples, analysis.times, segments, split);
    analysis.flights = fitFlights(analysis.samples, analysis.times, analysis.timeSource, spans, analysis.noisePx);
}

// Picks the model and writes the reason for it. The swing is tested before the roll, so a track
// that meets both tests is a pendulum. It needs at least one flight, which the caller ensures.
MotionModel chooseModel(MotionAnalysis& analysis, std::optional<PendulumFit>& swing,
                        std::optional<RollingFit>& roll)
{
    const int n = static_cast<int>(analysis.samples.size());
    if (n < kMinModelPoints) {
        analysis.reason = format("Too few points (%.0f) to tell a swing or a roll from a flight.", n);
        return MotionModel::Flight;
    }
    if (swing && swings(*swing, analysis.noisePx)) {
        analysis.reason = format("The ball swings about a mean position, crossing it %.0f times, and a damped "
                                 "oscillation follows it within %.2g px.",
                                 swing->crossings, swing->rmsResidualPx);
        return MotionModel::Pendulum;
    }
    const Flight& longest = analysis.flights[longestFlight(analysis.flights)];
    if (roll && rolls(*roll, longest.fit.points, n, analysis.noisePx)) {
        analysis.reason = format("The ball keeps to a straight line (%.2g px RMS off it) %.0f degrees from the "
                                 "horizontal, so it rolls or slides.",
                                 roll->rmsOffLinePx, roll->angleFromHorizontalDeg);
        return MotionModel::Rolling;
    }
    // Held as a double because it goes through format; small counts are exact, so comparing with
    // 1.0 works.
    const double flights = static_cast<double>(analysis.flights.size());
    analysis.reason = format(flights == 1.0 ? "The track is %.0f flight; it neither swings about a mean position "
                                              "(%.0f crossings) nor keeps to a straight line."
                                            : "The track is %.0f flights between contacts and gaps; it neither "
                                              "swings about a mean position (%.0f crossings) nor keeps to a "
                                              "straight line.",
                             flights, swing ? swing->crossings : 0);
    return MotionModel::Flight;
}

MotionScale scaleOf(const std::vector<TrackPoint>& points, const MotionAnalysis& analysis,
                    const AnalysisOptions& options)
{
    // The main flight's points, else every point.
    int first = 0, last = static_cast<int>(points.size()) - 1;
    if (analysis.mainFlight) {
        first = analysis.flights[*analysis.mainFlight].span.first;
        last = analysis.flights[*analysis.mainFlight].span.last;
    }
    std::vector<double> measured, extents;
    for (int i = first; i <= last; ++i) {
        if (points[i].measuredDiameterPx)
            measured.push_back(*points[i].measuredDiameterPx);
        if (points[i].extentPx)
            extents.push_back(*points[i].extentPx);
    }
    // Measured diameters and mask extents are never mixed: a single measured diameter in the range
    // is enough to set all the extents aside.
    return motionScale(measured.empty() ? extents : measured, options.ballDiameterMetres, options.pixelsPerMetre);
}

} // namespace

MotionAnalysis analyseMotion(const std::vector<TrackPoint>& points, const MotionTiming& timing,
                             const AnalysisOptions& options)
{
    MotionAnalysis analysis;
    std::vector<int> segments;
    for (const TrackPoint& point : points) {
        analysis.samples.push_back(point.sample);
        segments.push_back(point.segment);
    }
    analysis.times = fitTimes(analysis.samples, timing, analysis.timeSource);
    // positionNoisePx is taken as one coordinate's noise; the factor turns it into the distance
    // that fits and flights are judged against.
    analysis.noisePx = std::sqrt(2.0) * positionNoisePx(analysis.samples);
    // Checking the first time is enough: fitTimes returns either finite times throughout or, with
    // an unknown rate, not-a-number throughout.
    const bool timed = !analysis.times.empty() && std::isfinite(analysis.times.front());

    std::optional<PendulumFit> swing;
    if (timed && options.model != MotionModel::Flight && options.model != MotionModel::Rolling)
        swing = fitPendulum(analysis.samples, analysis.times, analysis.noisePx);
    // The automatic case repeats chooseModel's pendulum test, point count included. The two must
    // agree, or the flights would be cut for a different model than the one reported.
    if (options.model == MotionModel::Pendulum ||
        (options.model == MotionModel::Auto && swing && points.size() >= kMinModelPoints &&
         swings(*swing, analysis.noisePx))) {
        // A ball on a string is never in free flight, and a string makes no contact.
        cutFlights(analysis, segments, options, true);
        // With both flags cleared mainFlight finds nothing, so a pendulum gets an empty main fit
        // and a scale taken from all points.
        for (Flight& flight : analysis.flights)
            flight.ballistic = flight.falls = false;
    } else {
        cutFlights(analysis, segments, options, false);
    }

    std::optional<RollingFit> roll;
    if (timed && !analysis.flights.empty()) {
        // The roll is fitted to the longest flight only, the same one whose point count
        // chooseModel checks.
        const FlightSpan& span = analysis.flights[longestFlight(analysis.flights)].span;
        roll = fitRolling(part(analysis.samples, span), part(analysis.times, span));
    }
    if (options.model == MotionModel::Auto) {
        analysis.model = analysis.flights.empty() ? MotionModel::Flight : chooseModel(analysis, swing, roll);
        if (analysis.flights.empty())
            analysis.reason = "No point was accepted, so there is no motion to describe.";
    } else {
        analysis.model = options.model;
        analysis.reason = "The \"motion model\" setting names it.";
    }
    // A pendulum named in the options can still lack a fit, for instance when the times are
    // unknown.
    if (analysis.model == MotionModel::Pendulum)
        analysis.pendulum = swing;
    if (analysis.model == MotionModel::Rolling)
        analysis.rolling = roll;

    analysis.contacts = findContacts(analysis.flights);
    // Must precede scaleOf, which reads the main flight to choose its points; the pendulum's
    // gravity in turn needs the scale.
    analysis.mainFlight = mainFlight(analysis.flights);
    analysis.main = analysis.mainFlight ? analysis.flights[*analysis.mainFlight].fit
                                        : fitMotionAt({}, {}, analysis.timeSource);
    analysis.scale = scaleOf(points, analysis, options);
    if (analysis.pendulum && options.pendulumLengthMetres)
        analysis.pendulumGravity =
            pendulumGravity(*analysis.pendulum, *options.pendulumLengthMetres, analysis.scale.metresPerPixel);
    return analysis;
}

} // namespace bt
