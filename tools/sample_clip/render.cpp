#include "tools/sample_clip/render.h"

#include "tools/sample_clip/paths.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt::clip {
namespace {

// A grey slab standing upright, 2 x 4 half-sides, like an arm or a board moving past.
void drawSlab(cv::Mat& frame, cv::Point2d centre, double halfSide)
{
    const cv::Point2d half(halfSide, 2 * halfSide);
    cv::rectangle(frame, cv::Rect(cv::Point(centre - half), cv::Point(centre + half)), cv::Scalar(200, 200, 200),
                  cv::FILLED, cv::LINE_8);
}

} // namespace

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

void drawLitBall(cv::Mat& frame, cv::Point2d centre, double radius, double lightAngle)
{
    const cv::Vec3d base(30, 110, 235);
    const double ambient = 0.18;
    const double angle = lightAngle * CV_PI / 180.0;
    // Light from the given side, 45 degrees out of the picture towards the viewer.
    const cv::Vec3d light(std::cos(angle) * std::sqrt(0.5), -std::sin(angle) * std::sqrt(0.5), std::sqrt(0.5));
    const int x0 = std::max(0, int(std::floor(centre.x - radius - 1)));
    const int x1 = std::min(frame.cols - 1, int(std::ceil(centre.x + radius + 1)));
    const int y0 = std::max(0, int(std::floor(centre.y - radius - 1)));
    const int y1 = std::min(frame.rows - 1, int(std::ceil(centre.y + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        auto* row = frame.ptr<cv::Vec3b>(y);
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - centre.x;
            const double dy = y - centre.y;
            const double d = std::hypot(dx, dy);
            const double alpha = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (alpha <= 0)
                continue;
            // The sphere's surface normal under this pixel; on and past the rim it lies flat.
            const double s = std::min(d / radius, 1.0);
            const double scale = d > 0 ? s / d : 0.0;
            const cv::Vec3d normal(dx * scale, dy * scale, std::sqrt(std::max(0.0, 1 - s * s)));
            const double diffuse = std::max(0.0, normal.dot(light));
            const double shade = ambient + (1 - ambient) * diffuse;
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uchar>(row[x][c] * (1 - alpha) + base[c] * shade * alpha);
        }
    }
}

void drawBallAs(const ClipParams& p, cv::Mat& frame, cv::Point2d centre, double radius)
{
    if (p.lit)
        drawLitBall(frame, centre, radius, p.lightAngle);
    else
        drawBall(frame, centre, radius);
}

cv::Mat makeBackground(const ClipParams& p)
{
    if (p.plain)
        return cv::Mat(p.height, p.width, CV_8UC3, cv::Scalar(172, 178, 182));
    return makeScene(p.width, p.height);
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

// The frame at a time given in frames, before noise: the scene, the distractor, the
// ball and, in front of both, the occluder.
void renderScene(const ClipParams& p, const cv::Mat& scene, double frame, bool drawn, cv::Mat& out)
{
    scene.copyTo(out);
    if (p.distractor != Distractor::None && frame >= p.enter && frame <= p.exit + 0.5) {
        const cv::Point2d at = p.distractorFrom + (p.distractorTo - p.distractorFrom) * progress(p, frame);
        if (p.distractor == Distractor::Ball)
            drawBallAs(p, out, at, p.distractorSize);
        else
            drawSlab(out, at, p.distractorSize);
    }
    if (drawn)
        drawBallAs(p, out, p.path(p, frame), p.radius);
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

} // namespace bt::clip
