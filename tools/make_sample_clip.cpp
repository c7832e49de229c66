// make-sample-clip: writes a deterministic synthetic clip of a shaded ball
// crossing a static textured scene, plus its ground truth as OUT.csv.
//
//   make-sample-clip OUT [key=value ...]
//
// Keys and defaults:
//   width=640 height=360 frames=60 fps=25 radius=12
//   enter=5 exit=frames-6      first and last frame (inclusive) with the ball
//   ball=1                     ball=0 writes the scene only
//   x0=width-2*radius-10       centre x at `enter`, moving linearly to
//   x1=2*radius+10             centre x at `exit`
//   slope=0.1 intercept=height/2-slope*width/2   centre y = slope*x + intercept
//   path=line                  line (the keys above) or ballistic (the keys below)
//   launch_x=width-2*radius-10 launch_y=height-2*radius-10   centre at `enter`
//   vx vy                      launch velocity in px/s, image axes (y grows downward);
//                              by default the ball flies right to left, like the line,
//                              peaks at height/4 and is back at launch height at `exit`
//   gravity                    px/s^2 downward; default from the same peak
//   Ballistic centres use time (frame - enter) / fps.
//   path=straight              from (x0,y0) to (x1,y1) at a steady pace; y0=y1=height/2
//   path=bounce                ballistic, bouncing on the floor at floor_y=height-radius-4
//                              with restitution=0.8 of the vertical speed kept
//   path=pendulum              swinging from pivot_x=width/2 pivot_y=0 on length=height*0.6,
//                              amplitude=30 degrees, period=2 seconds
//   blur=1                     sub-frame renders averaged into each frame (motion blur
//                              over the whole frame interval)
//   distractor=none            ball: a second ball, slab: a grey slab (2 x 4 d_size),
//                              moving from (d_x0,d_y0) to (d_x1,d_y1) between enter and exit;
//                              d_size=radius
//   occ_x occ_y occ_w=0 occ_h  a grey occluder in front of the ball
//   flicker=0                  each frame's brightness scaled by 1 + flicker * u, u in [-1, 1]
//   truth=centres              centres: OUT.csv is frame,x,y for drawn frames; labels: one
//                              row per frame, frame,visible,x,y,r, visible when at least half
//                              of the ball shows
//   noise=0 seed=1             uniform per-pixel noise in [-noise, noise]
//   codec=FFV1                 any fourcc; FFV1 falls back to MJPG if refused
//   resize_at=-1               if >= 0, frames from there on are half size

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kProgram = "make-sample-clip";

// Thrown for anything the user can fix; main() turns it into one stderr line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ClipParams;
// The ball's centre on a frame where it is drawn.
using BallPath = cv::Point2d (*)(const ClipParams& p, double frame);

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
};

using KeyValues = std::map<std::string, std::string>;

// While probing and encoding, the video backends print to stderr, partly via
// plain fprintf that bypasses the OpenCV logger. The tool's contract is
// silence on success and one line on failure, so mute stderr around the
// writer. Setting OPENCV_LOG_LEVEL keeps everything visible for debugging.
class StderrMute {
public:
    StderrMute()
    {
        if (std::getenv("OPENCV_LOG_LEVEL"))
            return;
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devNull >= 0)
            ::dup2(devNull, STDERR_FILENO);
        if (devNull >= 0)
            ::close(devNull);
    }
    ~StderrMute()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrMute(const StderrMute&) = delete;
    StderrMute& operator=(const StderrMute&) = delete;

private:
    int saved_ = -1;
};

double parseDouble(const std::string& key, const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw UsageError("bad value for " + key + ": '" + text + "'");
    return value;
}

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

KeyValues parseKeyValues(int argc, char** argv)
{
    static const char* const known[] = {
        "width", "height", "frames", "fps", "radius", "enter", "exit", "ball",
        "x0", "x1", "slope", "intercept", "noise", "seed", "codec", "resize_at",
        "path", "launch_x", "launch_y", "vx", "vy", "gravity",
        "y0", "y1", "floor_y", "restitution", "pivot_x", "pivot_y", "length", "amplitude", "period",
        "blur", "distractor", "d_x0", "d_y0", "d_x1", "d_y1", "d_size",
        "occ_x", "occ_y", "occ_w", "occ_h", "flicker", "truth"};

    KeyValues values;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("expected key=value, got '" + arg + "'");
        const std::string key = arg.substr(0, eq);
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            throw UsageError("unknown key '" + key + "'");
        values[key] = arg.substr(eq + 1);
    }
    return values;
}

// Linear in x from x0 at `enter` to x1 at `exit`; y follows the line.
cv::Point2d linePath(const ClipParams& p, double frame)
{
    const double t = p.exit > p.enter ? double(frame - p.enter) / (p.exit - p.enter) : 0.0;
    const double x = p.x0 + (p.x1 - p.x0) * t;
    return {x, p.slope * x + p.intercept};
}

// Free flight from the launch point under constant downward gravity.
cv::Point2d ballisticPath(const ClipParams& p, double frame)
{
    const double t = (frame - p.enter) / p.fps;
    return {p.launch.x + p.velocity.x * t,
            p.launch.y + p.velocity.y * t + 0.5 * p.gravity * t * t};
}

// Fraction of the way from `enter` to `exit`.
double progress(const ClipParams& p, double frame)
{
    return p.exit > p.enter ? (frame - p.enter) / (p.exit - p.enter) : 0.0;
}

// From `from` to `to` at a steady pace, in any direction.
cv::Point2d straightPath(const ClipParams& p, double frame)
{
    return p.from + (p.to - p.from) * progress(p, frame);
}

// The ballistic flight, reflected off the floor with part of its vertical speed each time.
cv::Point2d bouncePath(const ClipParams& p, double frame)
{
    double t = (frame - p.enter) / p.fps;
    cv::Point2d start = p.launch;
    double vy = p.velocity.y;
    // At most a few dozen bounces: after that the ball rolls along the floor.
    for (int bounce = 0; bounce < 50; ++bounce) {
        // Time to reach the floor: start.y + vy t + g t^2 / 2 = floorY.
        const double a = 0.5 * p.gravity;
        const double c = start.y - p.floorY;
        const double disc = vy * vy - 4 * a * c;
        if (a <= 0 || disc < 0)
            break;
        const double impact = (-vy + std::sqrt(disc)) / (2 * a);
        if (impact <= 1e-9 || t <= impact)
            break;
        start = cv::Point2d(start.x + p.velocity.x * impact, p.floorY);
        vy = -p.restitution * (vy + p.gravity * impact);
        t -= impact;
    }
    const double y = std::min(p.floorY, start.y + vy * t + 0.5 * p.gravity * t * t);
    return {start.x + p.velocity.x * t, y};
}

// Swinging back and forth below the pivot.
cv::Point2d pendulumPath(const ClipParams& p, double frame)
{
    const double t = (frame - p.enter) / p.fps;
    const double angle = p.amplitude * std::cos(2 * CV_PI * t / p.period);
    return p.pivot + p.length * cv::Point2d(std::sin(angle), std::cos(angle));
}

// The path named by `path=`; a new path is one more function and one more entry.
BallPath pathNamed(const std::string& name)
{
    const std::map<std::string, BallPath> paths = {
        {"line", linePath},
        {"ballistic", ballisticPath},
        {"straight", straightPath},
        {"bounce", bouncePath},
        {"pendulum", pendulumPath},
    };
    const auto found = paths.find(name);
    if (found == paths.end())
        throw UsageError("unknown path '" + name + "'");
    return found->second;
}

// Several defaults depend on other keys (exit on frames, x0/x1 on width and
// radius, intercept on the frame size), so they are resolved after parsing.
ClipParams resolveParams(const KeyValues& values)
{
    auto has = [&](const char* key) { return values.count(key) != 0; };
    auto getInt = [&](const char* key, int fallback) {
        return has(key) ? parseInt(key, values.at(key)) : fallback;
    };
    auto getDouble = [&](const char* key, double fallback) {
        return has(key) ? parseDouble(key, values.at(key)) : fallback;
    };

    ClipParams p;
    p.width = getInt("width", p.width);
    p.height = getInt("height", p.height);
    p.frames = getInt("frames", p.frames);
    p.fps = getDouble("fps", p.fps);
    p.radius = getDouble("radius", p.radius);
    p.enter = getInt("enter", p.enter);
    p.exit = getInt("exit", p.frames - 6);
    p.x0 = getDouble("x0", p.width - 2 * p.radius - 10);
    p.x1 = getDouble("x1", 2 * p.radius + 10);
    p.slope = getDouble("slope", p.slope);
    p.intercept = getDouble("intercept", p.height / 2.0 - p.slope * p.width / 2.0);
    p.path = pathNamed(has("path") ? values.at("path") : "line");
    // The default throw starts low on the right, peaks at height/4 and comes back to
    // the launch height on the left at `exit`, mirroring the line's x range.
    p.launch.x = getDouble("launch_x", p.width - 2 * p.radius - 10);
    p.launch.y = getDouble("launch_y", p.height - 2 * p.radius - 10);
    const double flight = std::max(p.exit - p.enter, 1) / p.fps;
    const double rise = p.launch.y - p.height / 4.0;
    p.velocity.x = getDouble("vx", (4 * p.radius + 20 - p.width) / flight);
    p.velocity.y = getDouble("vy", -4 * rise / flight);
    p.gravity = getDouble("gravity", 8 * rise / (flight * flight));
    p.from = cv::Point2d(p.x0, getDouble("y0", p.height / 2.0));
    p.to = cv::Point2d(p.x1, getDouble("y1", p.height / 2.0));
    p.floorY = getDouble("floor_y", p.height - p.radius - 4);
    p.restitution = getDouble("restitution", p.restitution);
    p.pivot = cv::Point2d(getDouble("pivot_x", p.width / 2.0), getDouble("pivot_y", 0.0));
    p.length = getDouble("length", p.height * 0.6);
    p.amplitude = getDouble("amplitude", 30.0) * CV_PI / 180.0;
    p.period = getDouble("period", p.period);
    p.blur = getInt("blur", p.blur);
    const std::string distractor = has("distractor") ? values.at("distractor") : "none";
    const std::map<std::string, Distractor> distractors = {
        {"none", Distractor::None}, {"ball", Distractor::Ball}, {"slab", Distractor::Slab}};
    if (distractors.count(distractor) == 0)
        throw UsageError("unknown distractor '" + distractor + "'");
    p.distractor = distractors.at(distractor);
    p.distractorFrom = cv::Point2d(getDouble("d_x0", p.x1), getDouble("d_y0", p.height / 2.0));
    p.distractorTo = cv::Point2d(getDouble("d_x1", p.x0), getDouble("d_y1", p.height / 2.0));
    p.distractorSize = getDouble("d_size", p.radius);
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
    if (p.fps <= 0)
        throw UsageError("fps must be positive");
    if (p.radius <= 0)
        throw UsageError("radius must be positive");
    if (p.noise < 0)
        throw UsageError("noise must not be negative");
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

// Smooth dark gradient with a fixed scatter of mid/dark rectangles and lines.
// The pattern uses its own fixed seed so that changing the noise seed leaves
// the background untouched. Colours keep red low so the orange ball stands out.
cv::Mat makeScene(int width, int height)
{
    cv::Mat scene(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(55 + 45 * v),
                               cv::saturate_cast<uchar>(45 + 35 * u),
                               cv::saturate_cast<uchar>(30 + 20 * (u + v) / 2));
        }
    }

    cv::RNG rng(0x5eedu);
    const double area = double(width) * height / (640.0 * 360.0);
    const int rectCount = std::max(8, cvRound(40 * area));
    for (int i = 0; i < rectCount; ++i) {
        const int w = rng.uniform(width / 40 + 2, width / 6 + 3);
        const int h = rng.uniform(height / 40 + 2, height / 6 + 3);
        const cv::Point corner(rng.uniform(-w / 2, width), rng.uniform(-h / 2, height));
        const cv::Scalar colour(rng.uniform(40, 115), rng.uniform(30, 100), rng.uniform(15, 70));
        cv::rectangle(scene, cv::Rect(corner, cv::Size(w, h)), colour, cv::FILLED, cv::LINE_8);
    }
    const int lineCount = std::max(4, cvRound(15 * area));
    for (int i = 0; i < lineCount; ++i) {
        const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Scalar colour(rng.uniform(20, 90), rng.uniform(20, 80), rng.uniform(10, 50));
        cv::line(scene, a, b, colour, rng.uniform(1, 4), cv::LINE_8);
    }
    return scene;
}

// Per-pixel shading from the exact floating centre: a whitish core fading to
// an orange rim, with an anti-aliased edge. The ball is radially symmetric, so
// its centroid is the given centre to well under a tenth of a pixel.
void drawBall(cv::Mat& frame, cv::Point2d centre, double radius)
{
    const cv::Vec3d core(215, 240, 255);
    const cv::Vec3d rim(20, 115, 240);
    const int x0 = std::max(0, int(std::floor(centre.x - radius - 1)));
    const int x1 = std::min(frame.cols - 1, int(std::ceil(centre.x + radius + 1)));
    const int y0 = std::max(0, int(std::floor(centre.y - radius - 1)));
    const int y1 = std::min(frame.rows - 1, int(std::ceil(centre.y + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        auto* row = frame.ptr<cv::Vec3b>(y);
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x - centre.x, y - centre.y);
            const double alpha = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (alpha <= 0)
                continue;
            const double t = std::min(d / radius, 1.0);
            const double k = t * t;
            for (int c = 0; c < 3; ++c) {
                const double shade = core[c] * (1 - k) + rim[c] * k;
                row[x][c] = cv::saturate_cast<uchar>(row[x][c] * (1 - alpha) + shade * alpha);
            }
        }
    }
}

void addNoise(cv::Mat& frame, cv::RNG& rng, double amplitude)
{
    cv::Mat noise(frame.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::UNIFORM, -amplitude, amplitude);
    cv::Mat sum;
    frame.convertTo(sum, CV_32F);
    sum += noise;
    sum.convertTo(frame, CV_8U);
}

// A grey slab standing upright, 2 x 4 half-sides, like an arm or a board moving past.
void drawSlab(cv::Mat& frame, cv::Point2d centre, double halfSide)
{
    const cv::Point2d half(halfSide, 2 * halfSide);
    cv::rectangle(frame, cv::Rect(cv::Point(centre - half), cv::Point(centre + half)), cv::Scalar(200, 200, 200),
                  cv::FILLED, cv::LINE_8);
}

// The frame at a time given in frames, before noise: the scene, the distractor, the
// ball and, in front of both, the occluder.
void renderScene(const ClipParams& p, const cv::Mat& scene, double frame, bool drawn, cv::Mat& out)
{
    scene.copyTo(out);
    if (p.distractor != Distractor::None && frame >= p.enter && frame <= p.exit + 0.5) {
        const cv::Point2d at = p.distractorFrom + (p.distractorTo - p.distractorFrom) * progress(p, frame);
        if (p.distractor == Distractor::Ball)
            drawBall(out, at, p.distractorSize);
        else
            drawSlab(out, at, p.distractorSize);
    }
    if (drawn)
        drawBall(out, p.path(p, frame), p.radius);
    if (!p.occluder.empty())
        cv::rectangle(out, p.occluder, cv::Scalar(128, 128, 128), cv::FILLED, cv::LINE_8);
}

// Frame `f`; with blur, the mean of renders spread evenly over the frame's interval.
void renderFrame(const ClipParams& p, const cv::Mat& scene, int f, bool drawn, cv::Mat& frame)
{
    if (p.blur == 1) {
        renderScene(p, scene, f, drawn, frame);
        return;
    }
    cv::Mat sum = cv::Mat::zeros(scene.size(), CV_32FC3);
    cv::Mat render;
    for (int k = 0; k < p.blur; ++k) {
        renderScene(p, scene, f + (k + 0.5) / p.blur - 0.5, drawn, render);
        cv::accumulate(render, sum);
    }
    sum.convertTo(frame, CV_8U, 1.0 / p.blur);
}

// Share of the ball's disc inside the frame and not behind the occluder.
double visibleFraction(const ClipParams& p, cv::Point2d centre)
{
    int inside = 0;
    int shown = 0;
    const cv::Rect frameRect(0, 0, p.width, p.height);
    for (int y = int(std::floor(centre.y - p.radius)); y <= int(std::ceil(centre.y + p.radius)); ++y)
        for (int x = int(std::floor(centre.x - p.radius)); x <= int(std::ceil(centre.x + p.radius)); ++x) {
            if (std::hypot(x - centre.x, y - centre.y) > p.radius)
                continue;
            ++inside;
            const cv::Point pixel(x, y);
            if (frameRect.contains(pixel) && !p.occluder.contains(pixel))
                ++shown;
        }
    return inside > 0 ? double(shown) / inside : 0.0;
}

int fourccOf(const std::string& codec)
{
    return cv::VideoWriter::fourcc(codec[0], codec[1], codec[2], codec[3]);
}

cv::VideoWriter openWriter(const std::string& path, const ClipParams& p)
{
    const cv::Size size(p.width, p.height);
    cv::VideoWriter writer(path, fourccOf(p.codec), p.fps, size, true);
    // Not every FFmpeg build or container takes FFV1; MJPG nearly always works.
    if (!writer.isOpened() && p.codec == "FFV1")
        writer.open(path, fourccOf("MJPG"), p.fps, size, true);
    if (!writer.isOpened())
        throw UsageError("cannot open video writer for '" + path + "' with codec " + p.codec);
    return writer;
}

void writeClip(const std::string& path, const ClipParams& p)
{
    const StderrMute mute;
    // With frames=0 the writer is just opened and released. An empty AVI
    // reads back as a valid zero-frame clip; empty Matroska/MP4 files do not.
    cv::VideoWriter writer = openWriter(path, p);

    const std::string csvPath = path + ".csv";
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv)
        throw UsageError("cannot write '" + csvPath + "'");
    std::fprintf(csv, p.labels ? "frame,visible,x,y,r\n" : "frame,x,y\n");

    const cv::Mat scene = makeScene(p.width, p.height);
    const cv::Size half(p.width / 2, p.height / 2);
    cv::RNG noiseRng(static_cast<std::uint64_t>(p.seed));
    // Its own generator, so that flicker leaves the noise of a clip as it was.
    cv::RNG flickerRng(static_cast<std::uint64_t>(p.seed) * 7919u + 1u);
    cv::Mat frame;
    for (int f = 0; f < p.frames; ++f) {
        const bool drawn = p.ball && f >= p.enter && f <= p.exit;
        cv::Point2d centre = drawn ? p.path(p, f) : cv::Point2d();
        renderFrame(p, scene, f, drawn, frame);
        if (p.flicker > 0)
            frame.convertTo(frame, -1, 1.0 + p.flicker * flickerRng.uniform(-1.0, 1.0), 0.0);

        // Half-size frames test how a reader copes with a size change. Most
        // containers/codecs cannot hold such a stream: the FFmpeg writer
        // silently drops frames whose size differs from the one it was opened
        // with and OpenCV's own MJPEG writer rejects them, so these frames
        // usually never reach the file. The CSV still lists them, in
        // half-size coordinates, as they were sent.
        const bool resized = p.resizeAt >= 0 && f >= p.resizeAt;
        if (resized) {
            cv::Mat small;
            cv::resize(frame, small, half, 0, 0, cv::INTER_AREA);
            frame = small;
            // Area averaging keeps pixel centres at (i + 0.5) * scale - 0.5.
            centre.x = (centre.x + 0.5) * half.width / p.width - 0.5;
            centre.y = (centre.y + 0.5) * half.height / p.height - 0.5;
        }
        if (p.noise > 0)
            addNoise(frame, noiseRng, p.noise);

        try {
            writer.write(frame);
        } catch (const cv::Exception&) {
            if (!resized)
                throw;
        }
        if (p.labels) {
            if (drawn && visibleFraction(p, centre) >= 0.5)
                std::fprintf(csv, "%d,1,%.4f,%.4f,%.4f\n", f, centre.x, centre.y, p.radius);
            else
                std::fprintf(csv, "%d,0,,,\n", f);
        } else if (drawn) {
            std::fprintf(csv, "%d,%.4f,%.4f\n", f, centre.x, centre.y);
        }
    }
    writer.release();

    const bool csvFailed = std::ferror(csv) != 0;
    if (std::fclose(csv) != 0 || csvFailed)
        throw UsageError("cannot write '" + csvPath + "'");
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc < 2 || std::string(argv[1]).empty())
            throw UsageError("usage: make-sample-clip OUT [key=value ...]");
        if (std::string(argv[1]).find('=') != std::string::npos)
            throw UsageError("first argument must be the output path, got '" + std::string(argv[1]) + "'");
        writeClip(argv[1], resolveParams(parseKeyValues(argc, argv)));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 2;
    } catch (const cv::Exception& e) {
        std::string message = e.err;
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
        return 2;
    }
    return 0;
}
