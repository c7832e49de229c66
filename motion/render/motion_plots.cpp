/*
 * Turns a fit or a whole analysis into three panels of measured and fitted series over time, which
 * drawPanels() renders. The model picks the panel builder: flights show x, y and speed, a pendulum
 * its swing, residual and speed, a roll its position, speed and distance off the line. Samples and
 * times are parallel arrays throughout, so index i must mean the same frame in both. An empty
 * picture from drawPanels() passes through and makes the write functions return false.
 */
#include "motion/render/motion_plots.h"

#include "io/picture_file.h"
#include "motion/render/plot_panels.h"

#include <cmath>

namespace bt {

namespace {

// Measured speeds between neighbouring points, at the middle time.
Series measuredSpeed(const std::vector<MotionSample>& samples, const std::vector<double>& times, double factor)
{
    // Gives one value fewer than there are samples. A step of (3, 4) px in 0.04 s is 5 / 0.04 =
    // 125 px/s, or 1.25 m/s at a factor of 0.01. The norm drops the direction, so these speeds are
    // not negative.
    Series speed;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double dt = times[i] - times[i - 1];
        speed.t.push_back((times[i] + times[i - 1]) / 2.0);
        speed.v.push_back(cv::norm(samples[i].centre - samples[i - 1].centre) * factor / dt);
    }
    return speed;
}

// x, y and speed panels with one fitted curve for each fit, in its colour.
std::vector<Panel> flightPanels(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                                const std::vector<std::pair<const MotionFit*, int>>& fits,
                                const std::vector<double>& markers, const MotionScale& scale)
{
    // A factor of 1.0 keeps pixels, so the code below needs no second path; the unit label is
    // chosen by the same test.
    const double factor = scale.metresPerPixel ? *scale.metresPerPixel : 1.0;
    const std::string unit = scale.metresPerPixel ? "m" : "px";
    const char* line = fits.size() > 1 ? "fitted quadratic per flight (lines)" : "fitted quadratic (line)";
    Panel x{std::string("x(t): measured (dots), ") + line, "x (" + unit + ")", {}, {}, markers, false};
    // The final true turns this axis over, so that larger image y lies lower in the plot, as it
    // does in the picture.
    Panel y{std::string("y(t): measured (dots), ") + line, "y (" + unit + ", downward)", {}, {}, markers, true};
    Panel speed{"speed: between measured points (dots), from the fit (line)", "speed (" + unit + "/s)", {}, {},
                markers, false};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        x.measured.t.push_back(times[i]);
        x.measured.v.push_back(samples[i].centre.x * factor);
        y.measured.t.push_back(times[i]);
        y.measured.v.push_back(samples[i].centre.y * factor);
    }
    speed.measured = measuredSpeed(samples, times, factor);
    for (const auto& [fit, colour] : fits) {
        // An incomplete fit loses only its curves; the measured dots stay. The time check also
        // guards front() and back() below.
        if (!fit->x || !fit->y || fit->times.empty())
            continue;
        Series xs, ys, vs;
        xs.colour = ys.colour = vs.colour = colour;
        // Each curve covers only its own fit's times, so a flight's parabola is not extended past
        // its ends.
        for (double t : curveTimes(fit->times.front(), fit->times.back())) {
            xs.t.push_back(t);
            xs.v.push_back(valueAt(*fit->x, t) * factor);
            ys.t.push_back(t);
            ys.v.push_back(valueAt(*fit->y, t) * factor);
            vs.t.push_back(t);
            // Speed is the length of the two slopes together, which makes it comparable with the
            // measured norm.
            vs.v.push_back(std::hypot(slopeAt(*fit->x, t), slopeAt(*fit->y, t)) * factor);
        }
        x.fitted.push_back(xs);
        y.fitted.push_back(ys);
        speed.fitted.push_back(vs);
    }
    return {x, y, speed};
}

// Needs a pendulum fit, at least one time, and fit.along holding one position for each sample.
// Everything here stays in pixels, even when a scale is known.
std::vector<Panel> pendulumPanels(const MotionAnalysis& analysis)
{
    const PendulumFit& fit = *analysis.pendulum;
    Panel swing{"swing: position along the swing (dots), fitted damped oscillation (line)",
                "along the swing (px)", {}, {}, {}, false};
    Panel residual{"residual: measured minus fitted, along the swing", "residual (px)", {}, {}, {}, false};
    for (std::size_t i = 0; i < analysis.samples.size(); ++i) {
        const double t = analysis.times[i];
        swing.measured.t.push_back(t);
        swing.measured.v.push_back(fit.along[i]);
        residual.measured.t.push_back(t);
        // Both terms are distances along the swing, so motion across it does not show up in this
        // residual.
        residual.measured.v.push_back(fit.along[i] - oscillationAt(fit.curve, t));
    }
    Series curve, envelopeHigh, envelopeLow, zero;
    envelopeHigh.colour = envelopeLow.colour = PlotColour::Envelope;
    // The oscillation's size at the curve's origin: a = 3 and b = 4 give 5, so the envelope there
    // is c - 5 to c + 5 and closes in on c as time passes when gamma is positive.
    const double amplitude0 = std::hypot(fit.curve.a, fit.curve.b);
    for (double t : curveTimes(analysis.times.front(), analysis.times.back())) {
        curve.t.push_back(t);
        curve.v.push_back(oscillationAt(fit.curve, t));
        const double envelope = amplitude0 * std::exp(-fit.curve.gamma * (t - fit.curve.origin));
        envelopeHigh.t.push_back(t);
        envelopeHigh.v.push_back(fit.curve.c + envelope);
        envelopeLow.t.push_back(t);
        envelopeLow.v.push_back(fit.curve.c - envelope);
    }
    // Two points are enough for a straight reference line at zero.
    zero.t = {analysis.times.front(), analysis.times.back()};
    zero.v = {0.0, 0.0};
    // Curves are drawn in this order, so the oscillation ends up on top of its envelope.
    swing.fitted = {envelopeHigh, envelopeLow, curve};
    residual.fitted = {zero};
    Panel speed{"speed: between measured points (dots)", "speed (px/s)", {}, {}, {}, false};
    speed.measured = measuredSpeed(analysis.samples, analysis.times, 1.0);
    return {swing, residual, speed};
}

// Needs a rolling fit. Position and speed follow the scale, while the distance off the line stays
// in pixels.
std::vector<Panel> rollingPanels(const MotionAnalysis& analysis)
{
    const RollingFit& fit = *analysis.rolling;
    const double factor = analysis.scale.metresPerPixel ? *analysis.scale.metresPerPixel : 1.0;
    const std::string unit = analysis.scale.metresPerPixel ? "m" : "px";
    Panel along{"along the line: measured (dots), fitted quadratic (line)", "position (" + unit + ")", {}, {}, {},
                false};
    Panel speed{"speed along the line: between measured points (dots), from the fit (line)",
                "speed (" + unit + "/s)", {}, {}, {}, false};
    Panel off{"distance off the line", "across (px)", {}, {}, {}, false};
    const double first = fit.firstTime, last = fit.lastTime;
    std::vector<MotionSample> onLine;
    for (std::size_t i = 0; i < analysis.samples.size(); ++i) {
        const double t = analysis.times[i];
        // Leaves out samples before or after the roll, which the fitted line and quadratic do not
        // describe.
        if (t < first || t > last)
            continue;
        const cv::Point2d p = analysis.samples[i].centre;
        along.measured.t.push_back(t);
        along.measured.v.push_back(alongAxis(fit.line, p) * factor);
        off.measured.t.push_back(t);
        off.measured.v.push_back(acrossAxis(fit.line, p));
        onLine.push_back(analysis.samples[i]);
    }
    for (std::size_t i = 1; i < along.measured.t.size(); ++i) {
        const double dt = along.measured.t[i] - along.measured.t[i - 1];
        speed.measured.t.push_back((along.measured.t[i] + along.measured.t[i - 1]) / 2.0);
        // The positions are already scaled, so no factor is applied again. They are signed, so
        // motion back along the line gives a negative speed, matching the sign of slopeAt() below.
        speed.measured.v.push_back((along.measured.v[i] - along.measured.v[i - 1]) / dt);
    }
    Series position, velocity, zero;
    for (double t : curveTimes(first, last)) {
        position.t.push_back(t);
        position.v.push_back(valueAt(fit.along, t) * factor);
        velocity.t.push_back(t);
        velocity.v.push_back(slopeAt(fit.along, t) * factor);
    }
    zero.t = {first, last};
    zero.v = {0.0, 0.0};
    along.fitted = {position};
    speed.fitted = {velocity};
    off.fitted = {zero};
    return {along, speed, off};
}

// Takes its arguments in the opposite order to the function it calls. The bt:: prefix is needed:
// inside this namespace the plain name finds this helper and hides the other one.
bool writePicture(const cv::Mat& picture, const std::string& fileName)
{
    if (picture.empty())
        return false;
    return bt::writePicture(fileName, picture);
}

} // namespace

cv::Mat motionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale)
{
    // The fit's own times serve as the samples' times, so both must have equal length and order.
    // Passing 0 flights is enough because the curve uses the Fitted colour.
    return drawPanels(flightPanels(samples, fit.times, {{&fit, PlotColour::Fitted}}, {}, scale), 0);
}

cv::Mat motionPlots(const MotionAnalysis& analysis)
{
    if (analysis.model == MotionModel::Pendulum && analysis.pendulum)
        return drawPanels(pendulumPanels(analysis), 0);
    if (analysis.model == MotionModel::Rolling && analysis.rolling)
        return drawPanels(rollingPanels(analysis), 0);
    // Holds pointers into analysis.flights, which stay valid because the panels are built before
    // this function returns.
    std::vector<std::pair<const MotionFit*, int>> fits;
    const int flights = static_cast<int>(analysis.flights.size());
    for (int i = 0; i < flights; ++i)
        fits.push_back({&analysis.flights[i].fit, PlotColour::FirstFlight + i % kFlightColours});
    std::vector<double> markers;
    for (const Contact& contact : analysis.contacts)
        markers.push_back(contact.time);
    return drawPanels(flightPanels(analysis.samples, analysis.times, fits, markers, analysis.scale), flights);
}

bool writeMotionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale,
                      const std::string& fileName)
{
    return writePicture(motionPlots(samples, fit, scale), fileName);
}

bool writeMotionPlots(const MotionAnalysis& analysis, const std::string& fileName)
{
    return writePicture(motionPlots(analysis), fileName);
}

} // namespace bt
