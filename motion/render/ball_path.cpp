/*
 * Draws a motion result onto a copy of the given frame and hands the picture to writePicture. One
 * pair of entry points takes a single fit, the other a whole analysis, whose model picks the
 * swing, the rolling line or the flights. Curves, lines and dots are computed in pixel
 * coordinates, tested by drawable() and converted by fixedPoint(); the scale affects only the
 * legend's figures. Later drawing covers earlier, so the order is report line, fit, dots, legend.
 */
#include "motion/render/ball_path.h"

#include "io/picture_file.h"
#include "motion/render/flight_colours.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace bt {

namespace {

// OpenCV scalars are in BGR order: (255, 255, 0) is full blue and green without red.
const cv::Scalar kDotColour(255, 255, 0);     // cyan
const cv::Scalar kParabolaColour(0, 215, 255); // amber
const cv::Scalar kLineColour(0, 0, 255);       // red, as on the trail
const cv::Scalar kTextColour(255, 255, 255);
const cv::Scalar kContactColour(60, 60, 255);   // light red
constexpr int kCurveSteps = 200;
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;

// Far outside the frame the drawing functions' fixed-point arithmetic overflows.
bool drawable(cv::Point2d p)
{
    // With four fraction bits 1e6 becomes 1.6e7, well inside a 32-bit int. A larger kShift eats
    // into that room.
    constexpr double kLimit = 1e6;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kLimit && std::abs(p.y) < kLimit;
}

// Sub-pixel drawing keeps the parabola smooth.
constexpr int kShift = 4;
// Gives sixteenths of a pixel: 10.3 becomes 164.8 and rounds to 165. The drawing call must be
// passed the same kShift, or the shape lands 16 times too far out.
cv::Point fixedPoint(cv::Point2d p)
{
    return cv::Point(cvRound(p.x * (1 << kShift)), cvRound(p.y * (1 << kShift)));
}

// Samples the fit at 201 evenly spaced times from the first to the last entry of fit.times, so
// these must be in time order. Points that fail drawable() are left out and their neighbours
// joined directly.
void drawParabola(cv::Mat& picture, const MotionFit& fit, const cv::Scalar& colour = kParabolaColour)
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
    cv::polylines(picture, curve, false, colour, 2, cv::LINE_AA, kShift);
}

void drawReportLine(cv::Mat& picture, const std::vector<MotionSample>& samples, const TrackReport& report)
{
    if (samples.empty())
        return;
    // Only the x range comes from the samples; the heights come from the report's slope and
    // intercept, in pixels. Centres that share one x shrink the line to a point.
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

// Formats one legend figure, such as "gravity: 9.81 m/s^2". The format must consume exactly one
// double. A missing or non-finite value reads "n/a" without a unit, so a failed fit still keeps
// its row.
std::string figure(const char* name, const std::optional<double>& value, const char* format, const char* unit)
{
    if (!value || !std::isfinite(*value))
        return std::string(name) + ": n/a";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return std::string(name) + ": " + text + " " + unit;
}

// Without a scale the pixel value passes through unchanged, so callers must choose the unit by the
// same test. At 0.01 m per pixel, 500 px/s becomes 5 m/s.
std::optional<double> scaled(const std::optional<double>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!pixels || !metresPerPixel)
        return pixels;
    return *pixels * *metresPerPixel;
}

// One line of the legend. A row without a key keeps its text at the same indent, so figures line
// up with the named colours.
struct LegendRow {
    std::string text;
    std::optional<cv::Scalar> key; // a colour swatch before the text
};

// Declared ahead because drawLegend() calls it before its definition.
void drawRows(cv::Mat& picture, const std::vector<LegendRow>& rows);

std::vector<LegendRow> flightFigures(const MotionFit& fit, const MotionScale& scale)
{
    const bool metric = scale.metresPerPixel.has_value();
    std::optional<double> gravity;
    // Image y grows downward, so a falling ball gives a positive figure here.
    if (fit.acceleration)
        gravity = fit.acceleration->y;
    // The angle is left unscaled because one factor for both axes does not change directions.
    return {
        {figure("launch speed", scaled(fit.launchSpeed, scale.metresPerPixel), "%.3g", metric ? "m/s" : "px/s"), {}},
        {figure("launch angle", fit.launchAngleDeg, "%.1f", "deg"), {}},
        {figure("gravity", scaled(gravity, scale.metresPerPixel), "%.3g", metric ? "m/s^2" : "px/s^2"), {}},
    };
}

void drawLegend(cv::Mat& picture, const MotionFit& fit, const MotionScale& scale)
{
    std::vector<LegendRow> rows = {
        {"accepted centres", kDotColour},
        {"fitted parabola", kParabolaColour},
        {"report line", kLineColour},
    };
    for (const LegendRow& row : flightFigures(fit, scale))
        rows.push_back(row);
    drawRows(picture, rows);
}

// Sizes the panel from the widest text, then places each row from the panel's corner. Six rows
// give a height of 6 * 18 + 12 = 120; the first baseline is at 6 + 6 + 18 - 5 = 25 and its swatch
// covers y 14 to 25.
void drawRows(cv::Mat& picture, const std::vector<LegendRow>& rows)
{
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
    // A region reaching outside the image would make picture(inside) throw, so the panel is
    // clipped to small frames first.
    const cv::Rect inside = panel & cv::Rect(0, 0, picture.cols, picture.rows);
    if (!inside.empty()) {
        // Darken behind the text so it reads on any scene.
        cv::Mat behind = picture(inside);
        // The sub-matrix shares its pixels with the picture, so this darkens the picture itself: a
        // value of 200 becomes 70.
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

void drawDots(cv::Mat& picture, const std::vector<MotionSample>& samples)
{
    // The radius is in the same fixed-point units as the centre, hence 3 << kShift for three
    // pixels.
    for (const MotionSample& sample : samples)
        if (drawable(sample.centre))
            cv::circle(picture, fixedPoint(sample.centre), 3 << kShift, kDotColour, cv::FILLED, cv::LINE_AA, kShift);
}

// A ring around where the two flights meet.
void drawContacts(cv::Mat& picture, const MotionAnalysis& analysis)
{
    for (const Contact& contact : analysis.contacts) {
        for (const Flight& flight : analysis.flights) {
            // Skips flights that end before the contact, so with flights in time order the first
            // one left is the flight leading up to it. The 1e-9 s slack keeps that flight when its
            // last time and the contact differ only by rounding.
            if (!flight.fit.x || flight.fit.times.empty() || contact.time > flight.fit.times.back() + 1e-9)
                continue;
            const cv::Point2d p(valueAt(*flight.fit.x, contact.time), valueAt(*flight.fit.y, contact.time));
            if (drawable(p)) {
                // A wider black ring goes underneath, leaving a dark edge on both sides of the
                // coloured one so it shows on bright scenes.
                cv::circle(picture, fixedPoint(p), 9 << kShift, cv::Scalar(0, 0, 0), 4, cv::LINE_AA, kShift);
                cv::circle(picture, fixedPoint(p), 9 << kShift, kContactColour, 2, cv::LINE_AA, kShift);
            }
            // Ends the search after the first matching flight, so a contact gets at most one ring.
            break;
        }
    }
}

// The arc the pendulum swings on, over the swing's range, and its pivot.
void drawSwing(cv::Mat& picture, const PendulumFit& fit)
{
    std::vector<cv::Point> curve;
    // These are iterators into fit.along, which must hold at least one value before they are
    // dereferenced below.
    const auto [low, high] = std::minmax_element(fit.along.begin(), fit.along.end());
    for (int step = 0; step <= kCurveSteps; ++step) {
        const double s = *low + (*high - *low) * step / kCurveSteps;
        cv::Point2d p = fit.axis.mean + s * fit.axis.direction;
        if (fit.pivot && fit.lengthPx) {
            // The point of the arc at that distance along the swing's chord.
            const cv::Point2d fromPivot = p - *fit.pivot;
            // Pushes the chord point out to the arc by giving its vector from the pivot the fitted
            // length: (30, 40) has length 50, so a length of 100 makes it (60, 80). Without a
            // pivot or length the straight chord is drawn.
            p = *fit.pivot + fromPivot * (*fit.lengthPx / cv::norm(fromPivot));
        }
        if (drawable(p))
            curve.push_back(fixedPoint(p));
    }
    cv::polylines(picture, curve, false, kParabolaColour, 2, cv::LINE_AA, kShift);
    // drawMarker takes no shift argument, so the pivot is rounded to whole pixels rather than
    // passed through fixedPoint().
    if (fit.pivot && drawable(*fit.pivot))
        cv::drawMarker(picture, cv::Point(cvRound(fit.pivot->x), cvRound(fit.pivot->y)), kParabolaColour,
                       cv::MARKER_CROSS, 14, 2, cv::LINE_AA);
}

void drawRollingLine(cv::Mat& picture, const MotionAnalysis& analysis)
{
    // The caller must have checked that the rolling fit exists. Each end is the fitted distance
    // along the line at the first or last rolling time, measured from the line's mean point.
    const RollingFit& fit = *analysis.rolling;
    const cv::Point2d a = fit.line.mean + valueAt(fit.along, fit.firstTime) * fit.line.direction;
    const cv::Point2d b = fit.line.mean + valueAt(fit.along, fit.lastTime) * fit.line.direction;
    if (drawable(a) && drawable(b))
        cv::line(picture, fixedPoint(a), fixedPoint(b), kParabolaColour, 2, cv::LINE_AA, kShift);
}

// Tests the model in the same order as ballPathPicture(), so the rows match what was drawn. A
// change to one choice must be made in the other, or the legend names shapes that are not there.
std::vector<LegendRow> analysisLegend(const MotionAnalysis& analysis)
{
    const MotionScale& scale = analysis.scale;
    const bool metric = scale.metresPerPixel.has_value();
    std::vector<LegendRow> rows = {{"accepted centres", kDotColour}};
    if (analysis.model == MotionModel::Pendulum && analysis.pendulum) {
        const PendulumFit& fit = *analysis.pendulum;
        rows.push_back({fit.pivot ? "swing arc and pivot" : "swing", kParabolaColour});
        rows.push_back({"report line", kLineColour});
        rows.push_back({figure("period", fit.periodS, "%.3f", "s"), {}});
        rows.push_back({figure("damping ratio", fit.dampingRatio, "%.3g", ""), {}});
        // This value is labelled in metres whatever the scale, unlike the other models' figures,
        // and so does not go through scaled().
        rows.push_back({figure("gravity", analysis.pendulumGravity, "%.3g", "m/s^2"), {}});
        return rows;
    }
    if (analysis.model == MotionModel::Rolling && analysis.rolling) {
        const RollingFit& fit = *analysis.rolling;
        rows.push_back({"rolling line", kParabolaColour});
        rows.push_back({"report line", kLineColour});
        rows.push_back({figure("deceleration", scaled(fit.decelerationPx, scale.metresPerPixel), "%.3g",
                               metric ? "m/s^2" : "px/s^2"),
                        {}});
        return rows;
    }
    // Limits the rows, not the drawing: with nine flights all nine curves are drawn, six are
    // listed and the next row reads "... 3 more flights".
    constexpr int kListedFlights = 6;
    const int flights = static_cast<int>(analysis.flights.size());
    for (int i = 0; i < std::min(flights, kListedFlights); ++i) {
        std::string name = "flight " + std::to_string(i + 1);
        // mainFlight is a zero-based index while the label counts from one. The main flight is
        // marked as such even when it is not ballistic.
        if (analysis.mainFlight && *analysis.mainFlight == i)
            name += " (main)";
        else if (!analysis.flights[i].ballistic)
            name += " (not ballistic)";
        rows.push_back({name, flightColour(i)});
    }
    if (flights > kListedFlights)
        rows.push_back({"... " + std::to_string(flights - kListedFlights) + " more flights", {}});
    if (!analysis.contacts.empty())
        rows.push_back({"contacts", kContactColour});
    rows.push_back({"report line", kLineColour});
    for (const LegendRow& row : flightFigures(analysis.main, scale))
        rows.push_back(row);
    return rows;
}

} // namespace

cv::Mat ballPathPicture(const cv::Mat& firstFrame, const MotionAnalysis& analysis, const TrackReport& report)
{
    // Copying a cv::Mat shares its pixels, so without clone() the drawing would alter the caller's
    // frame.
    cv::Mat picture = firstFrame.clone();
    drawReportLine(picture, analysis.samples, report);
    if (analysis.model == MotionModel::Pendulum && analysis.pendulum) {
        drawSwing(picture, *analysis.pendulum);
    } else if (analysis.model == MotionModel::Rolling && analysis.rolling) {
        drawRollingLine(picture, analysis);
    } else {
        // Also reached when the model is a pendulum or a roll but its fit is absent; whatever
        // flights exist are then drawn.
        for (std::size_t i = 0; i < analysis.flights.size(); ++i)
            drawParabola(picture, analysis.flights[i].fit, flightColour(static_cast<int>(i)));
        drawContacts(picture, analysis);
    }
    drawDots(picture, analysis.samples);
    drawRows(picture, analysisLegend(analysis));
    return picture;
}

bool writeBallPath(const cv::Mat& firstFrame, const MotionAnalysis& analysis, const TrackReport& report,
                   const std::string& fileName)
{
    // Checked before any drawing starts, so an absent frame is reported as false and no file is
    // written.
    if (firstFrame.empty())
        return false;
    return writePicture(fileName, ballPathPicture(firstFrame, analysis, report));
}

cv::Mat ballPathPicture(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                        const MotionScale& scale, const TrackReport& report)
{
    cv::Mat picture = firstFrame.clone();
    drawReportLine(picture, samples, report);
    drawParabola(picture, fit);
    drawDots(picture, samples);
    drawLegend(picture, fit, scale);
    return picture;
}

bool writeBallPath(const cv::Mat& firstFrame, const std::vector<MotionSample>& samples, const MotionFit& fit,
                   const MotionScale& scale, const TrackReport& report, const std::string& fileName)
{
    if (firstFrame.empty())
        return false;
    return writePicture(fileName, ballPathPicture(firstFrame, samples, fit, scale, report));
}

} // namespace bt
