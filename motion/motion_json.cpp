/*
 * Turns a motion fit, or a whole analysis, into indented JSON text, and separately puts such text
 * on disk. Both text builders start from topLevel, which fills the shared fields; topLevel and
 * flightEntry then pass their fit to addFitFields, so the document and its flights use the same
 * keys for the same figures. Small helpers carry the rule for missing data: an empty optional or a
 * non-finite number becomes null, and a metric figure is null without a scale. Nothing is written
 * until a caller hands the finished text to writeMotionJson.
 */
#include "motion/motion_json.h"

#include "io/output_error.h"
#include "io/replacing_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace bt {

namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so both become null here, before the value enters the document.
json number(double value)
{
    return std::isfinite(value) ? json(value) : json(nullptr);
}

// Null has two causes here: an empty optional, and a value that is present but not finite, which
// the overload above catches.
json number(const std::optional<double>& value)
{
    return value ? number(*value) : json(nullptr);
}

// A missing point is a single null, but a non-finite coordinate nulls just its own element, so (3,
// NaN) gives [3, null]. The factor applies to both coordinates: (200, -400) at 0.005 gives [1,
// -2].
json pair(const std::optional<cv::Point2d>& value, double factor = 1.0)
{
    if (!value)
        return nullptr;
    return json::array({number(value->x * factor), number(value->y * factor)});
}

// Metres per pixel converts lengths, speeds and accelerations alike, because the time part of the
// unit is untouched: 400 px/s at 0.0025 m/px is 1 m/s. Both inputs must be present, otherwise the
// result is null.
json metric(const std::optional<double>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!pixels || !metresPerPixel)
        return nullptr;
    return number(*pixels * *metresPerPixel);
}

// The scale is checked here because pair takes a plain factor. Missing pixels are left to pair,
// which returns null for them.
json metricPair(const std::optional<cv::Point2d>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!metresPerPixel)
        return nullptr;
    return pair(pixels, *metresPerPixel);
}

// Constant, linear and squared coefficient, in that order. They apply to time measured from the
// fit's centre time, which addFitFields writes beside them, so a reader needs both.
json quadratic(const std::optional<Quadratic>& q)
{
    if (!q)
        return nullptr;
    return json::array({number(q->c0), number(q->c1), number(q->c2)});
}

// Video leaves the switch and shares the final return, which also covers a value outside the
// enumerators. With no default label, a compiler can warn when a new enumerator is not handled.
const char* timeSourceName(TimeSource source)
{
    switch (source) {
    case TimeSource::FrameRate:
        return "frame rate";
    case TimeSource::Frames:
        return "frames";
    case TimeSource::Video:
        break;
    }
    return "video";
}

// Returns json instead of a C string so that None can come out as null, not as text.
json scaleSourceName(ScaleSource source)
{
    switch (source) {
    case ScaleSource::BallDiameter:
        return "ball diameter";
    case ScaleSource::PixelsPerMetre:
        return "pixels per metre";
    case ScaleSource::None:
        break;
    }
    return nullptr;
}

// The figures of one fit, in pixels and, with a scale, in metres.
void addFitFields(json& document, const MotionFit& fit, const std::optional<double>& mpp)
{
    // Stays empty when the fit has no acceleration, which makes gravity_m_s2 null below instead of
    // zero.
    std::optional<double> accelerationY;
    if (fit.acceleration)
        accelerationY = fit.acceleration->y;
    document["acceleration_px_s2"] = pair(fit.acceleration);
    document["acceleration_y_stderr_px_s2"] = number(fit.accelerationYStderr);
    document["launch_speed_px_s"] = number(fit.launchSpeed);
    document["launch_angle_deg"] = number(fit.launchAngleDeg);
    document["mean_speed_px_s"] = number(fit.meanSpeed);
    document["rms_residual_px"] = number(fit.rmsResidual);
    document["first_position_px"] = pair(fit.firstPosition);
    document["last_position_px"] = pair(fit.lastPosition);
    document["first_velocity_px_s"] = pair(fit.firstVelocity);
    document["last_velocity_px_s"] = pair(fit.lastVelocity);
    // x(t) and y(t) as c0 + c1 (t - centre) + c2 (t - centre)^2.
    document["fit"] = {{"centre_time_s", fit.x ? number(fit.x->centreTime) : json(nullptr)},
                       {"x_px", quadratic(fit.x)},
                       {"y_px", quadratic(fit.y)}};
    // Gravity here is the y component of the acceleration alone, with its sign kept;
    // acceleration_m_s2 holds both components. The standard error is scaled by the same factor, so
    // the two can be compared directly.
    document["gravity_m_s2"] = metric(accelerationY, mpp);
    document["gravity_m_s2_stderr"] = metric(fit.accelerationYStderr, mpp);
    document["acceleration_m_s2"] = metricPair(fit.acceleration, mpp);
    document["launch_speed_m_s"] = metric(fit.launchSpeed, mpp);
    document["mean_speed_m_s"] = metric(fit.meanSpeed, mpp);
    document["rms_residual_m"] = metric(fit.rmsResidual, mpp);
    document["first_velocity_m_s"] = metricPair(fit.firstVelocity, mpp);
    document["last_velocity_m_s"] = metricPair(fit.lastVelocity, mpp);
}

// Builds the part common to both motionJsonText overloads; the analysis overload adds its own keys
// to the returned object. A key changed here changes in both documents.
json topLevel(const MotionFit& fit, const MotionScale& scale, const TrackReport& report, int frames)
{
    const std::optional<double>& mpp = scale.metresPerPixel;
    json document;
    document["points"] = fit.points;
    document["frames"] = frames;
    document["duration_s"] = number(fit.duration);
    // Both arms are wrapped in json because a frame number and nullptr have no common type for the
    // conditional operator.
    document["first_frame"] = fit.firstFrame ? json(*fit.firstFrame) : json(nullptr);
    document["last_frame"] = fit.lastFrame ? json(*fit.lastFrame) : json(nullptr);
    // front() on an empty vector is undefined, so the emptiness test has to come first.
    document["first_time_s"] = fit.times.empty() ? json(nullptr) : number(fit.times.front());
    document["time_source"] = timeSourceName(fit.timeSource);
    document["metres_per_pixel"] = number(mpp);
    document["scale_source"] = scaleSourceName(scale.source);
    document["ball_diameter_px"] = number(scale.ballDiameterPx);
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array. Adding an element of another shape would turn the whole value into an array.
    document["line"] = {{"slope", number(report.slope)},
                        {"intercept", number(report.intercept)},
                        {"r_squared", number(report.rSquared)}};
    addFitFields(document, fit, mpp);
    return document;
}

// Auto is reported as "flight", the same as Flight, so the text does not tell the two apart.
const char* modelName(MotionModel model)
{
    switch (model) {
    case MotionModel::Pendulum:
        return "pendulum";
    case MotionModel::Rolling:
        return "rolling";
    case MotionModel::Auto:
    case MotionModel::Flight:
        break;
    }
    return "flight";
}

// Like scaleSourceName, returns json so that an unknown surface is null and not a made-up name.
json surfaceName(Surface surface)
{
    switch (surface) {
    case Surface::Floor:
        return "floor";
    case Surface::Ceiling:
        return "ceiling";
    case Surface::Wall:
        return "wall";
    case Surface::Unknown:
        break;
    }
    return nullptr;
}

// One element of the "flights" array. The frame, time and fit keys match those of the top level,
// with last_time_s, starts_at_contact and ballistic added, so a reader can treat a flight much
// like the main fit.
json flightEntry(const Flight& flight, const std::optional<double>& mpp)
{
    const MotionFit& fit = flight.fit;
    json entry;
    entry["first_frame"] = fit.firstFrame ? json(*fit.firstFrame) : json(nullptr);
    entry["last_frame"] = fit.lastFrame ? json(*fit.lastFrame) : json(nullptr);
    // First and last time come from the same vector; with a single time they are equal, and with
    // none both are null.
    entry["first_time_s"] = fit.times.empty() ? json(nullptr) : number(fit.times.front());
    entry["last_time_s"] = fit.times.empty() ? json(nullptr) : number(fit.times.back());
    entry["points"] = fit.points;
    entry["starts_at_contact"] = flight.span.contactBefore;
    entry["ballistic"] = flight.ballistic;
    addFitFields(entry, fit, mpp);
    return entry;
}

json contactEntry(const Contact& contact, const std::optional<double>& mpp)
{
    // Speeds are the lengths of the velocity vectors: (300, -400) px/s gives 500 px/s, and at
    // 0.002 m/px metric turns that into 1 m/s.
    const double before = cv::norm(contact.velocityBefore), after = cv::norm(contact.velocityAfter);
    json entry;
    entry["frame"] = contact.frame;
    entry["time_s"] = number(contact.time);
    entry["speed_before_px_s"] = number(before);
    entry["speed_after_px_s"] = number(after);
    entry["speed_before_m_s"] = metric(before, mpp);
    entry["speed_after_m_s"] = metric(after, mpp);
    entry["velocity_before_px_s"] = pair(contact.velocityBefore);
    entry["velocity_after_px_s"] = pair(contact.velocityAfter);
    entry["surface"] = surfaceName(contact.surface);
    entry["restitution"] = number(contact.restitution);
    return entry;
}

// Null as a whole without a pendulum fit, so a reader tests the object once before looking at its
// fields. Inside it, single figures can still be null, such as the pivot and length when the arc
// is too flat to place them.
json pendulumEntry(const MotionAnalysis& analysis)
{
    if (!analysis.pendulum)
        return nullptr;
    const PendulumFit& fit = *analysis.pendulum;
    json entry;
    entry["period_s"] = number(fit.periodS);
    entry["period_stderr_s"] = number(fit.periodStderrS);
    entry["amplitude_px"] = number(fit.amplitudePx);
    entry["amplitude_deg"] = number(fit.amplitudeDeg);
    entry["damping_ratio"] = number(fit.dampingRatio);
    entry["decay_time_s"] = number(fit.decayTimeS);
    // Gravity is taken from the analysis, not from the fit, because it needs a length in metres
    // that the fit does not hold.
    entry["gravity_m_s2"] = number(analysis.pendulumGravity);
    entry["crossings"] = fit.crossings;
    entry["rms_residual_px"] = number(fit.rmsResidualPx);
    entry["pivot_px"] = fit.pivot ? pair(*fit.pivot) : json(nullptr);
    entry["length_px"] = number(fit.lengthPx);
    // A direction has no unit, so it is written without a scale and without a unit in its key.
    entry["swing_direction"] = json::array({number(fit.axis.direction.x), number(fit.axis.direction.y)});
    return entry;
}

// Null as a whole without a rolling fit. The pixel figures need no scale; deceleration_m_s2 and
// the coefficient do.
json rollingEntry(const MotionAnalysis& analysis)
{
    if (!analysis.rolling)
        return nullptr;
    const RollingFit& fit = *analysis.rolling;
    const std::optional<double>& mpp = analysis.scale.metresPerPixel;
    json entry;
    entry["deceleration_px_s2"] = number(fit.decelerationPx);
    entry["deceleration_stderr_px_s2"] = number(fit.decelerationStderrPx);
    entry["deceleration_m_s2"] = metric(fit.decelerationPx, mpp);
    // Deceleration in m/s2 divided by gravity, a number without unit. 200 px/s2 at 0.002 m/px is
    // 0.4 m/s2, or about 0.04 with gravity near 9.8.
    entry["coefficient"] = mpp ? number(fit.decelerationPx * *mpp / kStandardGravity) : json(nullptr);
    entry["first_frame"] = fit.firstFrame;
    entry["last_frame"] = fit.lastFrame;
    entry["rms_off_line_px"] = number(fit.rmsOffLinePx);
    entry["angle_from_horizontal_deg"] = number(fit.angleFromHorizontalDeg);
    return entry;
}

} // namespace

// The 2 is the indent width. Objects of this JSON type keep their keys sorted, so the output order
// does not follow the order of assignment.
std::string motionJsonText(const MotionFit& fit, const MotionScale& scale, const TrackReport& report, int frames)
{
    return topLevel(fit, scale, report, frames).dump(2) + "\n";
}

// The main fit goes through topLevel exactly as a lone fit would, so readers of the shorter
// document find the same keys here. dump throws if a string such as the reason is not valid UTF-8.
std::string motionJsonText(const MotionAnalysis& analysis, const TrackReport& report, int frames)
{
    const std::optional<double>& mpp = analysis.scale.metresPerPixel;
    json document = topLevel(analysis.main, analysis.scale, report, frames);
    document["model"] = modelName(analysis.model);
    document["model_reason"] = analysis.reason;
    document["track_points"] = analysis.samples.size();
    document["position_noise_px"] = number(analysis.noisePx);
    // The limits are written from the constants themselves, so the document follows when one of
    // them is changed.
    document["ballistic_test"] = {{"max_angle_from_down_deg", kBallisticAngleDeg},
                                  {"max_residual_over_noise", kBallisticResidualMultiple},
                                  {"min_points", kBallisticMinPoints}};
    // Starts as an explicit array because a default json is null; with no flights the document
    // then holds [] and a reader can loop over it unchecked. The contacts below do the same.
    json flights = json::array();
    for (const Flight& flight : analysis.flights)
        flights.push_back(flightEntry(flight, mpp));
    document["flights"] = flights;
    document["main_flight"] = analysis.mainFlight ? json(*analysis.mainFlight) : json(nullptr);
    json contacts = json::array();
    for (const Contact& contact : analysis.contacts)
        contacts.push_back(contactEntry(contact, mpp));
    document["contacts"] = contacts;
    // Both keys are present whichever model was chosen; the one without a fit is null.
    document["pendulum"] = pendulumEntry(analysis);
    document["rolling"] = rollingEntry(analysis);
    return document.dump(2) + "\n";
}


// Both failures reach the caller as the same exception, carrying the target's name.
void writeMotionJson(const std::string& text, const std::string& fileName)
{
    ReplacingFile file(fileName);
    if (!file.isOpen())
        throw OutputError(fileName);
    file.write(text);
    // Commit comes last, after the full text, since it is the step that puts the new content in
    // place under the target name.
    if (!file.commit())
        throw OutputError(fileName);
}

} // namespace bt
