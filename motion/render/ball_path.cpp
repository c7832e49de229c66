#include "motion/render/ball_path.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace bt {

namespace {

const cv::Scalar kDotColour(255, 255, 0);     // cyan
const cv::Scalar kParabolaColour(0, 215, 255); // amber
const cv::Scalar kLineColour(0, 0, 255);       // red, as on the trail
const cv::Scalar kTextColour(255, 255, 255);
constexpr int kCurveSteps = 200;
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;

// Far outside the frame the drawing functions' fixed-point arithmetic overflows.
bool drawable(cv::Point2d p)
{
    constexpr double kLimit = 1e6;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kLimit && std::abs(p.y) < kLimit;
}

// Sub-pixel drawing keeps the parabola smooth.
constexpr int kShift = 4;
cv::Point fixedPoint(cv::Point2d p)
{
    return cv::Point(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
}

void drawParabola(cv::Mat& picture, const MotionFit& fit)
{
    if (!fit.x || !fit.y || fit.times.empty())
        return;
    const double first = fit.times.front();
    const double last = fit.times.back();
    std::vector<cv::Point> curve;
    for (int step = 0; step <= kCurveSteps; ++step) {
        const double t = first + (last - first) * step / kCurveSteps;
        const cv::Point2d p(valueAt(*fit.x, t), valueAt(*fit.y, t));
        if (drawable(p))
            curve.push_back(fixedPoint(p));
    }
    cv::polylines(picture, curve, false, kParabolaColour, 2, cv::LINE_AA, kShift);
}

void drawReportLine(cv::Mat& picture, const std::vector<MotionSample>& samples, const TrackReport& report)
{
    if (samples.empty())
        return;
    double low = samples.front().centre.x, high = low;
    for (const MotionSample& sample : samples) {
        low = std::min(low, sample.centre.x);
        high = std::max(high, sample.centre.x);
    }
    const cv::Point2d a(low, report.slope * low + report.intercept);
    const cv::Point2d b(high, report.slope * high + report.intercept);
    if (drawable(a) && drawable(b))
        cv::line(picture, fixedPoint(a), fixedPoint(b), kLineColour, 1, cv::LINE_AA, kShift);
}

std::string figure(const char* name, const std::optional<double>& value, const char* format, const char* unit)
{
    if (!value || !std::isfinite(*value))
        return std::string(name) + ": n/a";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return std::string(name) + ": " + text + " " + unit;
}

std::optional<double> scaled(const std::optional<double>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!pixels || !metresPerPixel)
        return pixels;
    return *pixels * *metresPerPixel;
}

struct LegendRow {
    std::string text;
    std::optional<cv::Scalar> key; // a colour swatch before the text
};

void drawLegend(cv::Mat& picture, const MotionFit& fit, const MotionScale& scale)
{
    const bool metric = scale.metresPerPixel.has_value();
    std::optional<double> gravity;
    if (fit.acceleration)
        gravity = fit.acceleration->y;
    const std::vector<LegendRow> rows = {
        {"accepted centres", kDotColour},
        {"fitted parabola", kParabolaColour},
        {"report line", kLineColour},
        {figure("launch speed", scaled(fit.launchSpeed, scale.metresPerPixel), "%.3g", metric ? "m/s" : "px/s"), {}},
        {figure("launch angle", fit.launchAngleDeg, "%.1f", "deg"), {}},
        {figure("gravity", scaled(gravity, scale.metresPerPixel), "%.3g", metric ? "m/s^2" : "px/s^2"), {}},
    };
    constexpr int kRowHeight = 18;
    constexpr int kMargin = 6;
    constexpr int kSwatch = 12;
    int width = 0;
    for (const LegendRow& row : rows) {
        int baseline = 0;
        width = std::max(width, cv::getTextSize(row.text, kFont, kFontScale, 1, &baseline).width);
    }
    const cv::Rect panel(kMargin, kMargin, width + kSwatch + 4 * kMargin,
                         static_cast<int>(rows.size()) * kRowHeight + 2 * kMargin);
    const cv::Rect inside = panel & cv::Rect(0, 0, picture.cols, picture.rows);
    if (!inside.empty()) {
        // Darken behind the text so it reads on any scene.
        cv::Mat behind = picture(inside);
        behind *= 0.35;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int baselineY = panel.y + kMargin + static_cast<int>(i + 1) * kRowHeight - 5;
        const int textX = panel.x + kMargin + kSwatch + kMargin;
        if (rows[i].key)
            cv::rectangle(picture, cv::Rect(panel.x + kMargin, baselineY - kSwatch + 1, kSwatch, kSwatch),
                          *rows[i].key, cv::FILLED, cv::LINE_8);
        cv::putText(picture, rows[i].text, cv::Point(textX, baselineY), kFont, kFontScale, kTextColour, 1,
                    cv::LINE_AA);
    }
}

} // namespace

cv::Mat ballPathPicture(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                        const MotionScale& scale, const TrackReport& report)
{
    cv::Mat picture = firstFrame.clone();
    drawReportLine(picture, samples, report);
    drawParabola(picture, fit);
    for (const MotionSample& sample : samples)
        if (drawable(sample.centre))
            cv::circle(picture, fixedPoint(sample.centre), 3 << kShift, kDotColour, cv::FILLED, cv::LINE_AA, kShift);
    drawLegend(picture, fit, scale);
    return picture;
}

bool writeBallPath(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                   const MotionScale& scale, const TrackReport& report, const std::string& fileName)
{
    if (firstFrame.empty())
        return false;
    try {
        return cv::imwrite(fileName, ballPathPicture(firstFrame, samples, fit, scale, report), std::vector<int>());
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace bt
