// The sample-clip tool's parameters: the key=value arguments, checked and resolved
// into one record with every default filled in.
#pragma once

#include <opencv2/core/types.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt::clip {

// Thrown for anything the user can fix; the tool's main turns it into one stderr line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using KeyValues = std::map<std::string, std::string>;

struct ClipParams;

// The ball's centre at a time given in frames, on a frame where it is drawn.
using BallPath = cv::Point2d (*)(const ClipParams& p, double frame);

// Splits `key=value` arguments into a map; throws UsageError on a malformed or unknown key.
KeyValues parseKeyValues(const std::vector<std::string>& args);

// Resolves every value and default from the parsed keys; throws UsageError on a bad value.
ClipParams resolveParams(const KeyValues& values);

// Typed reads of the parsed keys, each with the value to take when the key is absent.
class Keys {
public:
    explicit Keys(const KeyValues& values) : values_(values) {}
    bool has(const char* key) const { return values_.count(key) != 0; }
    // Throws UsageError when the key is there but its value is no number (no integer).
    double number(const char* key, double fallback) const;
    int integer(const char* key, int fallback) const;
    std::string text(const char* key, const std::string& fallback) const;

private:
    const KeyValues& values_;
};

enum class Distractor { None, Ball, Slab };

struct ClipParams {
    int width = 640;
    int height = 360;
    int frames = 60;
    double fps = 25.0;
    double radius = 12.0;
    int enter = 5;
    int exit = 0;
    bool ball = true;
    double x0 = 0.0;
    double x1 = 0.0;
    double slope = 0.1;
    double intercept = 0.0;
    BallPath path = nullptr;
    cv::Point2d launch;
    cv::Point2d velocity;
    double gravity = 0.0;
    cv::Point2d from;        // straight path's end points
    cv::Point2d to;
    double floorY = 0.0;     // bounce
    double restitution = 0.8;
    cv::Point2d pivot;       // pendulum
    double length = 0.0;
    double amplitude = 0.0;  // radians
    double period = 2.0;     // seconds
    int blur = 1;
    Distractor distractor = Distractor::None;
    cv::Point2d distractorFrom;
    cv::Point2d distractorTo;
    double distractorSize = 0.0;
    cv::Rect occluder;
    double flicker = 0.0;
    bool labels = false;
    double noise = 0.0;
    int seed = 1;
    std::string codec = "FFV1";
    int resizeAt = -1;
    // The ball's look and the background; the defaults are the original flat ball and scene.
    bool lit = false;           // shading=lit: lit from one side, darker towards the rim
    double lightAngle = 135.0;  // degrees in the image, 0 from the right, 90 from above
    bool plain = false;         // background=plain: one even colour
};

} // namespace bt::clip
