#include "motion/render/motion_plots.h"

#include <opencv2/imgcodecs.hpp>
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

// Palette entries set for the plots.
enum Colour { Background = 0, Ink = 1, Measured = 2, Fitted = 3 };

struct Series {
    std::vector<PLFLT> t;
    std::vector<PLFLT> v;
};

struct Panel {
    std::string title;
    std::string valueLabel;
    Series measured;
    Series fitted;
    bool downward = false; // image rows: larger values lower down, as in the picture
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
    extend(tLow, tHigh, panel.fitted.t);
    extend(vLow, vHigh, panel.measured.v);
    extend(vLow, vHigh, panel.fitted.v);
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

    const Series fitted = finite(panel.fitted);
    if (fitted.t.size() >= 2) {
        pls.col0(Fitted);
        pls.width(2.0);
        pls.line(static_cast<PLINT>(fitted.t.size()), fitted.t.data(), fitted.v.data());
        pls.width(1.0);
    }
    Series measured = finite(panel.measured);
    if (!measured.t.empty()) {
        pls.col0(Measured);
        pls.poin(static_cast<PLINT>(measured.t.size()), measured.t.data(), measured.v.data(), 17);
    }
}

std::vector<Panel> panels(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale)
{
    const double factor = scale.metresPerPixel ? *scale.metresPerPixel : 1.0;
    const std::string unit = scale.metresPerPixel ? "m" : "px";
    Panel x{"x(t): measured (dots), fitted quadratic (line)", "x (" + unit + ")", {}, {}, false};
    Panel y{"y(t): measured (dots), fitted quadratic (line)", "y (" + unit + ", downward)", {}, {}, true};
    Panel speed{"speed: between measured points (dots), from the fit (line)", "speed (" + unit + "/s)", {}, {}, false};

    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = fit.times[i];
        x.measured.t.push_back(t);
        x.measured.v.push_back(samples[i].centre.x * factor);
        y.measured.t.push_back(t);
        y.measured.v.push_back(samples[i].centre.y * factor);
        if (i > 0) {
            const double dt = t - fit.times[i - 1];
            speed.measured.t.push_back((t + fit.times[i - 1]) / 2.0);
            speed.measured.v.push_back(cv::norm(samples[i].centre - samples[i - 1].centre) * factor / dt);
        }
    }
    if (fit.x && fit.y && !fit.times.empty()) {
        const double first = fit.times.front();
        const double last = fit.times.back();
        for (int step = 0; step <= kCurveSteps; ++step) {
            const double t = first + (last - first) * step / kCurveSteps;
            x.fitted.t.push_back(t);
            x.fitted.v.push_back(valueAt(*fit.x, t) * factor);
            y.fitted.t.push_back(t);
            y.fitted.v.push_back(valueAt(*fit.y, t) * factor);
            speed.fitted.t.push_back(t);
            speed.fitted.v.push_back(std::hypot(slopeAt(*fit.x, t), slopeAt(*fit.y, t)) * factor);
        }
    }
    return {x, y, speed};
}

} // namespace

cv::Mat motionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale)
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
        pls.init();
        pls.ssub(1, 3);
        pls.ssym(0.0, 1.4);
        for (const Panel& panel : panels(samples, fit, scale))
            drawPanel(pls, panel);
    }
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

bool writeMotionPlots(const std::vector<MotionSample>& samples, const MotionFit& fit, const MotionScale& scale,
                      const std::string& fileName)
{
    const cv::Mat picture = motionPlots(samples, fit, scale);
    if (picture.empty())
        return false;
    try {
        return cv::imwrite(fileName, picture, std::vector<int>());
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace bt
