#include "motion/motion_json.h"

#include "io/output_error.h"
#include "io/replacing_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace bt {

namespace {

using nlohmann::json;

json number(double value)
{
    return std::isfinite(value) ? json(value) : json(nullptr);
}

json number(const std::optional<double>& value)
{
    return value ? number(*value) : json(nullptr);
}

json pair(const std::optional<cv::Point2d>& value, double factor = 1.0)
{
    if (!value)
        return nullptr;
    return json::array({number(value->x * factor), number(value->y * factor)});
}

json metric(const std::optional<double>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!pixels || !metresPerPixel)
        return nullptr;
    return number(*pixels * *metresPerPixel);
}

json metricPair(const std::optional<cv::Point2d>& pixels, const std::optional<double>& metresPerPixel)
{
    if (!metresPerPixel)
        return nullptr;
    return pair(pixels, *metresPerPixel);
}

json quadratic(const std::optional<Quadratic>& q)
{
    if (!q)
        return nullptr;
    return json::array({number(q->c0), number(q->c1), number(q->c2)});
}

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

} // namespace

std::string motionJsonText(const MotionFit& fit, const MotionScale& scale, const TrackReport& report, int frames)
{
    const std::optional<double>& mpp = scale.metresPerPixel;
    std::optional<double> accelerationY;
    if (fit.acceleration)
        accelerationY = fit.acceleration->y;

    json document;
    document["points"] = fit.points;
    document["frames"] = frames;
    document["duration_s"] = number(fit.duration);
    document["first_frame"] = fit.firstFrame ? json(*fit.firstFrame) : json(nullptr);
    document["last_frame"] = fit.lastFrame ? json(*fit.lastFrame) : json(nullptr);
    document["first_time_s"] = fit.times.empty() ? json(nullptr) : number(fit.times.front());
    document["time_source"] = timeSourceName(fit.timeSource);
    document["metres_per_pixel"] = number(mpp);
    document["scale_source"] = scaleSourceName(scale.source);
    document["ball_diameter_px"] = number(scale.ballDiameterPx);
    document["line"] = {{"slope", number(report.slope)},
                        {"intercept", number(report.intercept)},
                        {"r_squared", number(report.rSquared)}};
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
    document["gravity_m_s2"] = metric(accelerationY, mpp);
    document["gravity_m_s2_stderr"] = metric(fit.accelerationYStderr, mpp);
    document["acceleration_m_s2"] = metricPair(fit.acceleration, mpp);
    document["launch_speed_m_s"] = metric(fit.launchSpeed, mpp);
    document["mean_speed_m_s"] = metric(fit.meanSpeed, mpp);
    document["rms_residual_m"] = metric(fit.rmsResidual, mpp);
    document["first_velocity_m_s"] = metricPair(fit.firstVelocity, mpp);
    document["last_velocity_m_s"] = metricPair(fit.lastVelocity, mpp);
    return document.dump(2) + "\n";
}

void writeMotionJson(const std::string& text, const std::string& fileName)
{
    ReplacingFile file(fileName);
    if (!file.isOpen())
        throw OutputError(fileName);
    file.write(text);
    if (!file.commit())
        throw OutputError(fileName);
}

} // namespace bt
