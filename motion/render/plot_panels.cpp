/*
 * Renders panels of time series into one image through PLplot's in-memory device. drawPanels()
 * checks for the device, sets up the stream and colour table, and calls drawPanel() for each
 * panel, which finds its limits, draws the axes and then lays markers, curves and dots over each
 * other. Non-finite values are left out of both the limits and the drawing. The image is filled as
 * RGB and converted to OpenCV's BGR at the end.
 */
#include "motion/render/plot_panels.h"

#include "motion/render/flight_colours.h"

#include <opencv2/imgproc.hpp>

#include <plstream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace bt {

// The series hand their values to the library as they are.
static_assert(std::is_same<PLFLT, double>::value, "the plotting library is built with double precision");

namespace {

constexpr const char* kDevice = "memcairo";
constexpr int kWidth = 900;
constexpr int kHeight = 1000;
constexpr int kCurveSteps = 200;

bool deviceAvailable()
{
    // Asking the library to open a device it lacks makes it prompt on the console,
    // so the list is checked first.
    constexpr int kMaxDevices = 128;
    const char* menu[kMaxDevices];
    const char* names[kMaxDevices];
    const char** menuList = menu;
    const char** nameList = names;
    // Goes in as the capacity of both arrays and comes back as the number of devices found.
    int count = kMaxDevices;
    plgDevs(&menuList, &nameList, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(nameList[i], kDevice) == 0)
            return true;
    return false;
}

void extend(PLFLT& low, PLFLT& high, const std::vector<double>& values)
{
    for (PLFLT v : values) {
        // One infinite value would otherwise stretch the axis without bound.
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
    // Starts inverted, so the first finite value sets both ends. If none arrives, low stays above
    // high, which widen() recognises.
    tLow = inf, tHigh = -inf, vLow = inf, vHigh = -inf;
    extend(tLow, tHigh, panel.measured.t);
    extend(vLow, vHigh, panel.measured.v);
    for (const Series& series : panel.fitted) {
        extend(tLow, tHigh, series.t);
        extend(vLow, vHigh, series.v);
    }
    // The library refuses a window whose limits coincide, also to within rounding.
    auto widen = [](PLFLT& low, PLFLT& high) {
        // No finite value at all: uses 0 to 1, which the margin below turns into -0.05 to 1.05.
        if (!(low <= high)) {
            low = 0.0;
            high = 1.0;
        }
        const PLFLT size = std::max({1.0, std::abs(low), std::abs(high)});
        const bool flat = high - low < 1e-9 * size;
        // A range of 0 to 100 gains 5 at each end. A constant 200 counts as flat and gets 5 % of
        // its size instead, giving 190 to 210.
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
    // Drops t and v together so the pairs stay aligned; v must be at least as long as t.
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
    // Moves to the next subpage. The viewport and then the window must be set before anything is
    // drawn in data coordinates.
    pls.adv(0);
    pls.vsta();
    if (panel.downward)
        pls.wind(tLow, tHigh, vHigh, vLow);
    else
        pls.wind(tLow, tHigh, vLow, vHigh);
    pls.col0(PlotColour::Ink);
    pls.box("bcnstg", 0.0, 0, "bcnstvg", 0.0, 0);
    pls.lab("time (s)", panel.valueLabel.c_str(), panel.title.c_str());

    pls.col0(PlotColour::Marker);
    pls.lsty(2);
    for (PLFLT t : panel.markers) {
        if (!std::isfinite(t))
            continue;
        PLFLT ts[2] = {t, t};
        // Spans the whole window height. Marker times do not widen the limits, so a marker outside
        // the data's time range does not show.
        PLFLT vs[2] = {vLow, vHigh};
        pls.line(2, ts, vs);
    }
    // Back to solid lines, or the fitted curves would be broken like the markers.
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
    // Drawn last so that the dots stay visible on top of the curves.
    if (!measured.t.empty()) {
        pls.col0(PlotColour::Measured);
        pls.poin(static_cast<PLINT>(measured.t.size()), measured.t.data(), measured.v.data(), 17);
    }
}

} // namespace

cv::Mat drawPanels(const std::vector<Panel>& panels, int flights)
{
    if (!deviceAvailable())
        return cv::Mat();
    // A newly allocated matrix has no gaps between rows, which the device needs as it writes the
    // pixels as one block.
    cv::Mat rgb(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    {
        // The stream draws into `rgb` and is closed, the picture complete, at the end
        // of this block.
        plstream pls;
        pls.sdev(kDevice);
        // The device and its memory must be set before init(), and rgb must outlive the stream
        // that writes into it.
        pls.smem(kWidth, kHeight, rgb.data);
        pls.scol0(PlotColour::Background, 255, 255, 255);
        pls.scol0(PlotColour::Ink, 0, 0, 0);
        pls.scol0(PlotColour::Measured, 20, 90, 200);
        pls.scol0(PlotColour::Fitted, 220, 40, 30);
        pls.scol0(PlotColour::Marker, 230, 60, 60);
        pls.scol0(PlotColour::Envelope, 150, 150, 150);
        for (int i = 0; i < std::min(flights, kFlightColours); ++i) {
            const cv::Scalar bgr = flightColour(i);
            // The library takes red, green, blue, so the BGR scalar is read backwards: amber (0,
            // 215, 255) becomes 255, 215, 0.
            pls.scol0(PlotColour::FirstFlight + i, static_cast<PLINT>(bgr[2]), static_cast<PLINT>(bgr[1]),
                      static_cast<PLINT>(bgr[0]));
        }
        pls.init();
        // One column of three subpages, matching the three panels the plot builders return.
        pls.ssub(1, 3);
        pls.ssym(0.0, 1.4);
        for (const Panel& panel : panels)
            drawPanel(pls, panel);
    }
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

std::vector<double> curveTimes(double first, double last)
{
    std::vector<double> times;
    // The inclusive bound gives 201 times with both ends present; equal ends give the same time
    // 201 times.
    for (int step = 0; step <= kCurveSteps; ++step)
        times.push_back(first + (last - first) * step / kCurveSteps);
    return times;
}

} // namespace bt
