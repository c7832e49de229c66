/*
 * Turns the command's key=value strings into one ClipParams. parseKeyValues checks only shape and
 * key names and keeps the values as text; resolveParams then converts them through Keys, whose
 * typed reads end in parseDouble and parseInt. Assignments in resolveParams run in dependency
 * order, since later defaults are computed from fields already resolved, and most range checks
 * come at the end. Bad input in either step surfaces as a UsageError.
 */
#include "tools/sample_clip/params.h"

#include "tools/sample_clip/paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace bt::clip {
namespace {

// Accepts the text only if strtod consumes it to the end, so "12px" fails at the 'p'. The isfinite
// test is needed because strtod also reads "inf" and "nan" as valid numbers.
double parseDouble(const std::string& key, const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw UsageError("bad value for " + key + ": '" + text + "'");
    return value;
}

// Base 10 is fixed, so "010" is 10, while "0x10" and "2.5" stop early and throw. Where long is
// wider than int, the limits test must come before the cast, which would otherwise change the
// value.
int parseInt(const std::string& key, const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE
        || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw UsageError("bad integer for " + key + ": '" + text + "'");
    return static_cast<int>(value);
}

} // namespace

double Keys::number(const char* key, double fallback) const
{
    // The fallback covers an absent key only. A key given with nothing after the '=' goes to
    // parseDouble and throws.
    return has(key) ? parseDouble(key, values_.at(key)) : fallback;
}

int Keys::integer(const char* key, int fallback) const
{
    return has(key) ? parseInt(key, values_.at(key)) : fallback;
}

std::string Keys::text(const char* key, const std::string& fallback) const
{
    return has(key) ? values_.at(key) : fallback;
}

KeyValues parseKeyValues(const std::vector<std::string>& args)
{
    // A new key has to be listed here, even one that only a scene builder reads, such as "rest" or
    // "throws"; otherwise it is rejected before anything can read it.
    static const char* const known[] = {
        "width", "height", "frames", "fps", "radius", "enter", "exit", "ball",
        "x0", "x1", "slope", "intercept", "noise", "seed", "codec", "resize_at",
        "path", "launch_x", "launch_y", "vx", "vy", "gravity",
        "y0", "y1", "floor_y", "restitution", "pivot_x", "pivot_y", "length", "amplitude", "period",
        "blur", "distractor", "d_x0", "d_y0", "d_x1", "d_y1", "d_size",
        "occ_x", "occ_y", "occ_w", "occ_h", "flicker", "truth",
        "shading", "light", "background", "scene", "damping", "deceleration", "rest", "throws"};

    KeyValues values;
    for (const std::string& arg : args) {
        // Splits at the first '=', so a value may itself contain '='. An empty key is refused
        // here, but an empty value passes and is left to whoever reads it.
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("expected key=value, got '" + arg + "'");
        const std::string key = arg.substr(0, eq);
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            throw UsageError("unknown key '" + key + "'");
        // A repeated key overwrites the earlier one, so the last argument wins.
        values[key] = arg.substr(eq + 1);
    }
    return values;
}

// Several defaults depend on other keys (exit on frames, x0/x1 on width and
// radius, intercept on the frame size), so they are resolved after parsing.
ClipParams resolveParams(const KeyValues& values)
{
    const Keys keys(values);
    auto has = [&](const char* key) { return keys.has(key); };
    auto getInt = [&](const char* key, int fallback) { return keys.integer(key, fallback); };
    auto getDouble = [&](const char* key, double fallback) { return keys.number(key, fallback); };

    ClipParams p;
    p.width = getInt("width", p.width);
    p.height = getInt("height", p.height);
    p.frames = getInt("frames", p.frames);
    p.fps = getDouble("fps", p.fps);
    p.radius = getDouble("radius", p.radius);
    p.enter = getInt("enter", p.enter);
    // Needs the resolved frame count: 60 frames give 54. Short clips can put exit before enter,
    // which the paths treat as no progress.
    p.exit = getInt("exit", p.frames - 6);
    // With width 640 and radius 12, x0 is 606 and x1 is 34, so the default motion runs right to
    // left.
    p.x0 = getDouble("x0", p.width - 2 * p.radius - 10);
    p.x1 = getDouble("x1", 2 * p.radius + 10);
    p.slope = getDouble("slope", p.slope);
    // Makes the line pass through the frame's middle whatever the slope: 180 - 0.1 * 320 = 148,
    // and at x = 320 that gives y = 180.
    p.intercept = getDouble("intercept", p.height / 2.0 - p.slope * p.width / 2.0);
    p.path = pathNamed(has("path") ? values.at("path") : "line");
    // The default throw starts low on the right, peaks at height/4 and comes back to
    // the launch height on the left at `exit`, mirroring the line's x range.
    p.launch.x = getDouble("launch_x", p.width - 2 * p.radius - 10);
    p.launch.y = getDouble("launch_y", p.height - 2 * p.radius - 10);
    // Flight time in seconds, (54 - 5) / 25 = 1.96 by default. The floor of one frame keeps the
    // divisions below from meeting zero or a negative time when exit is not after enter.
    const double flight = std::max(p.exit - p.enter, 1) / p.fps;
    const double rise = p.launch.y - p.height / 4.0;
    p.velocity.x = getDouble("vx", (4 * p.radius + 20 - p.width) / flight);
    // For a flight T that rises by `rise` and returns to its start height, vy = -4 rise / T and g
    // = 8 rise / T^2. With rise 326 - 90 = 236 and T = 1.96 they are about -482 px/s and 491
    // px/s^2, negative being up in the image.
    p.velocity.y = getDouble("vy", -4 * rise / flight);
    p.gravity = getDouble("gravity", 8 * rise / (flight * flight));
    p.from = cv::Point2d(p.x0, getDouble("y0", p.height / 2.0));
    p.to = cv::Point2d(p.x1, getDouble("y1", p.height / 2.0));
    // Height of the ball's centre at contact, not of the floor surface: 344 for the defaults, with
    // the ball's lower edge at 356.
    p.floorY = getDouble("floor_y", p.height - p.radius - 4);
    p.restitution = getDouble("restitution", p.restitution);
    p.pivot = cv::Point2d(getDouble("pivot_x", p.width / 2.0), getDouble("pivot_y", 0.0));
    p.length = getDouble("length", p.height * 0.6);
    // The key is in degrees and the field in radians.
    p.amplitude = getDouble("amplitude", 30.0) * CV_PI / 180.0;
    p.period = getDouble("period", p.period);
    p.blur = getInt("blur", p.blur);
    const std::string distractor = has("distractor") ? values.at("distractor") : "none";
    const std::map<std::string, Distractor> distractors = {
        {"none", Distractor::None}, {"ball", Distractor::Ball}, {"slab", Distractor::Slab}};
    if (distractors.count(distractor) == 0)
        throw UsageError("unknown distractor '" + distractor + "'");
    p.distractor = distractors.at(distractor);
    // Starts at the ball's x1 and ends at its x0, so by default the distractor travels against the
    // ball.
    p.distractorFrom = cv::Point2d(getDouble("d_x0", p.x1), getDouble("d_y0", p.height / 2.0));
    p.distractorTo = cv::Point2d(getDouble("d_x1", p.x0), getDouble("d_y1", p.height / 2.0));
    p.distractorSize = getDouble("d_size", p.radius);
    // The zero default size makes an empty rectangle, which the renderers skip.
    p.occluder = cv::Rect(getInt("occ_x", 0), getInt("occ_y", 0), getInt("occ_w", 0), getInt("occ_h", 0));
    p.flicker = getDouble("flicker", p.flicker);
    const std::string truth = has("truth") ? values.at("truth") : "centres";
    if (truth != "centres" && truth != "labels")
        throw UsageError("truth must be centres or labels");
    p.labels = truth == "labels";
    p.noise = getDouble("noise", p.noise);
    p.seed = getInt("seed", p.seed);
    p.resizeAt = getInt("resize_at", p.resizeAt);
    if (has("codec"))
        p.codec = values.at("codec");
    const std::string shading = keys.text("shading", "flat");
    if (shading != "flat" && shading != "lit")
        throw UsageError("shading must be flat or lit");
    p.lit = shading == "lit";
    p.lightAngle = getDouble("light", p.lightAngle);
    const std::string background = keys.text("background", "textured");
    if (background != "textured" && background != "plain")
        throw UsageError("background must be textured or plain");
    p.plain = background == "plain";

    const int ball = getInt("ball", 1);
    if (ball != 0 && ball != 1)
        throw UsageError("ball must be 0 or 1");
    p.ball = ball == 1;

    // Odd sizes are accepted, but the FFmpeg writer crops them to even ones
    // (the last column/row goes), which leaves the ground truth valid.
    if (p.width < 8 || p.height < 8)
        throw UsageError("width and height must be at least 8");
    if (p.frames < 0)
        throw UsageError("frames must not be negative");
    // The paths divide by fps. The flight defaults above have already done so, but in floating
    // point, so a zero reaches this check.
    if (p.fps <= 0)
        throw UsageError("fps must be positive");
    if (p.radius <= 0)
        throw UsageError("radius must be positive");
    if (p.noise < 0)
        throw UsageError("noise must not be negative");
    // renderFrame averages over this many renders and divides by it; 1 means a single render
    // without blur.
    if (p.blur < 1)
        throw UsageError("blur must be at least 1");
    if (p.period <= 0 || p.restitution < 0 || p.restitution > 1 || p.flicker < 0 || p.flicker >= 1)
        throw UsageError("period must be positive, restitution within [0, 1], flicker within [0, 1)");
    if (p.occluder.width < 0 || p.occluder.height < 0)
        throw UsageError("occ_w and occ_h must not be negative");
    if (p.codec.size() != 4)
        throw UsageError("codec must be four characters, got '" + p.codec + "'");
    return p;
}

} // namespace bt::clip
