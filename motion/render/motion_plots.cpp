#include "motion/render/motion_plots.h"

#include "io/picture_file.h"
#include "motion/render/flight_colours.h"

#include <opencv2/imgproc.hpp>

#include <plstream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace bt {

namespace {

constexpr const char* kDevice = "memcairo";
constexpr int kWidth = 900;
constexpr int kHeight = 1000;
constexpr int kCurveSteps = 200;

// Palette entries set for the plots; the flights' colours follow from FirstFlight on.
enum Colour { Background = 0, Ink = 1, Measured = 2, Fitted = 3, Marker = 4, Envelope = 5, FirstFlight = 6 };
// The flights' colours repeat, as in the path picture.
constexpr int kFlightColours = 8;

struct Series {
    std::vector<PLFLT> t;
    std::vector<PLFLT> v;
    int colour = Fitted;
};

struct Panel {
    std::string title;
    std::string valueLabel;
    Series measured;
    std::vector<Series> fitted;
    std::vector<PLFLT> markers; // times drawn as vertical lines
    bool downward = false;      // image rows: larger values lower down, as in the picture
};

bool deviceAvailable()
{
    // Asking the library to open a device it lacks makes it prompt on the console,
    // so the list is checked first.
    constexpr int kMaxDevices = 128;
    const char* menu[kMaxDevices];
    const char* names[kMaxDevices];
    const char** menuList = menu;
    const char** nameList = names;
    int count = kMaxDevices;
    plgDevs(&menuList, &nameList, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(nameList[i], kDevice) == 0)
            return true;
    return false;
}

void extend(PLFLT& low, PLFLT& high, const std::vector<PLFLT>& values)
{
    for (PLFLT v : values) {
        if (!std::isfinite(v))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
}

// Finite limits with a margin; a flat or empty series gets a span of its own.
void limits(const Panel& panel, PLFLT& tLow, PLFLT& tHigh, PLFLT& vLow, PLFLT& vHigh)
{
    const PLFLT inf = std::numeric_limits<PLFLT>::infinity();
    tLow = inf, tHigh = -inf, vLow = inf, vHigh = -inf;
    extend(tLow, tHigh, panel.measured.t);
    extend(vLow, vHigh, panel.measured.v);
    for (const Series& series : panel.fitted) {
        extend(tLow, tHigh, series.t);
        extend(vLow, vHigh, series.v);
    }
    // The library refuses a window whose limits coincide, also to within rounding.
    auto widen = [](PLFLT& low, PLFLT& high) {
        if (!(low <= high)) {
            low = 0.0;
            high = 1.0;
        }
        const PLFLT size = std::max({1.0, std::abs(low), std::abs(high)});
        const bool flat = high - low < 1e-9 * size;
        const PLFLT margin = flat ? 0.05 * size : 0.05 * (high - low);
        low -= margin;
        high += margin;
    };
    widen(tLow, tHigh);
    widen(vLow, vHigh);
}

// Keeps only the pairs where both values are finite.
Series finite(const Series& series)
{
    Series kept;
    kept.colour = series.colour;
    for (std::size_t i = 0; i < series.t.size(); ++i) {
        if (std::isfinite(series.t[i]) && std::isfinite(series.v[i])) {
            kept.t.push_back(series.t[i]);
            kept.v.push_back(series.v[i]);
        }
    }
    return kept;
}

void drawPanel(plstream& pls, const Panel& panel)
{
    PLFLT tLow, tHigh, vLow, vHigh;
    limits(panel, tLow, tHigh, vLow, vHigh);
    pls.adv(0);
    pls.vsta();
    if (panel.downward)
        pls.wind(tLow, tHigh, vHigh, vLow);
    else
        pls.wind(tLow, tHigh, vLow, vHigh);
    pls.col0(Ink);
    pls.box("bcnstg", 0.0, 0, "bcnstvg", 0.0, 0);
    pls.lab("time (s)", panel.valueLabel.c_str(), panel.title.c_str());

    pls.col0(Marker);
    pls.lsty(2);
    for (PLFLT t : panel.markers) {
        if (!std::isfinite(t))
            continue;
        PLFLT ts[2] = {t, t};
        PLFLT vs[2] = {vLow, vHigh};
        pls.line(2, ts, vs);
    }
    pls.lsty(1);
    for (const Series& series : panel.fitted) {
        const Series curve = finite(series);
        if (curve.t.size() < 2)
            continue;
        pls.col0(curve.colour);
        pls.width(2.0);
        pls.line(static_cast<PLINT>(curve.t.size()), curve.t.data(), curve.v.data());
        pls.width(1.0);
    }
    Series measured = finite(panel.measured);
    if (!measured.t.empty()) {
        pls.col0(Measured);
        pls.poin(static_cast<PLINT>(measured.t.size()), measured.t.data(), measured.v.data(), 17);
    }
}

// Curve times over [first, last].
std::vector<double> curveTimes(double first, double last)
{
    std::vector<double> times;
    for (int step = 0; step <= kCurveSteps; ++step)
        times.push_back(first + (last - first) * step / kCurveSteps);
    return times;
}

// Measured speeds between neighbouring points, at the middle time.
Series measuredSpeed(const std::vector<MotionSample>& samples, const std::vector<double>& times, double factor)
{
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
    const double factor = scale.metresPerPixel ? *scale.metresPerPixel : 1.0;
    const std::string unit = scale.metresPerPixel ? "m" : "px";
    const char* line = fits.size() > 1 ? "fitted quadratic per flight (lines)" : "fitted quadratic (line)";
    Panel x{std::string("x(t): measured (dots), ") + line, "x (" + unit + ")", {}, {}, markers, false};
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
        if (!fit->x || !fit->y || fit->times.empty())
            continue;
        Series xs, ys, vs;
        xs.colour = ys.colour = vs.colour = colour;
        for (double t : curveTimes(fit->times.front(), fit->times.back())) {
            xs.t.push_back(t);
            xs.v.push_back(valueAt(*fit->x, t) * factor);
            ys.t.push_back(t);
            ys.v.push_back(valueAt(*fit->y, t) * factor);
            vs.t.push_back(t);
            vs.v.push_back(std::hypot(slopeAt(*fit->x, t), slopeAt(*fit->y, t)) * factor);
        }
        x.fitted.push_back(xs);
        y.fitted.push_back(ys);
        speed.fitted.push_back(vs);
    }
    return {x, y, speed};
}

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
        residual.measured.v.push_back(fit.along[i] - oscillationAt(fit.curve, t));
    }
    Series curve, envelopeHigh, envelopeLow, zero;
    envelopeHigh.colour = envelopeLow.colour = Envelope;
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
    zero.t = {analysis.times.front(), analysis.times.back()};
    zero.v = {0.0, 0.0};
    swing.fitted = {envelopeHigh, envelopeLow, curve};
    residual.fitted = {zero};
    Panel speed{"speed: between measured points (dots)", "speed (px/s)", {}, {}, {}, false};
    speed.measured = measuredSpeed(analysis.samples, analysis.times, 1.0);
    return {swing, residual, speed};
}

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

cv::Mat draw(const std::vector<Panel>& panels, int flights)
{
    if (!deviceAvailable())
        return cv::Mat();
    cv::Mat rgb(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    {
        // The stream draws into `rgb` and is closed, the picture complete, at the end
        // of this block.
        plstream pls;
        pls.sdev(kDevice);
        pls.smem(kWidth, kHeight, rgb.data);
        pls.scol0(Background, 255, 255, 255);
        pls.scol0(Ink, 0, 0, 0);
        pls.scol0(Measured, 20, 90, 200);
        pls.scol0(Fitted, 220, 40, 30);
        pls.scol0(Marker, 230, 60, 60);
        pls.scol0(Envelope, 150, 150, 150);
        for (int i = 0; i < std::min(flights, kFlightColours); ++i) {
            const cv::Scalar bgr = flightColour(i);
            pls.scol0(FirstFlight + i, static_cast<PLINT>(bgr[2]), static_cast<PLINT>(bgr[1]),
                      static_cast<PLINT>(bgr[0]));
        }
        pls.init();
        pls.ssub(1, 3);
        pls.ssym(0.0, 1.4);
        for (const Panel& panel : panels)
            drawPanel(pls, panel);
    }
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

bool writePicture(const cv::Mat& picture, const std::string& fileName)
{
    if (picture.empty())
        return false;
    return bt::writePicture(fileName, picture);
}

} // namespace

cv::Mat motionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale)
{
    return draw(flightPanels(samples, fit.times, {{&fit, Fitted}}, {}, scale), 0);
}

cv::Mat motionPlots(const MotionAnalysis& analysis)
{
    if (analysis.model == MotionModel::Pendulum && analysis.pendulum)
        return draw(pendulumPanels(analysis), 0);
    if (analysis.model == MotionModel::Rolling && analysis.rolling)
        return draw(rollingPanels(analysis), 0);
    std::vector<std::pair<const MotionFit*, int>> fits;
    const int flights = static_cast<int>(analysis.flights.size());
    for (int i = 0; i < flights; ++i)
        fits.push_back({&analysis.flights[i].fit, FirstFlight + i % kFlightColours});
    std::vector<double> markers;
    for (const Contact& contact : analysis.contacts)
        markers.push_back(contact.time);
    return draw(flightPanels(analysis.samples, analysis.times, fits, markers, analysis.scale), flights);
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
