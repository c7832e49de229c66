#include "detect/ball_measure.h"

#include "detect/pixel_groups.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bt {

namespace {

constexpr double kStep = 0.5;           // px between samples along a ray
constexpr int kMinRays = 24;
constexpr int kMaxRays = 72;
constexpr double kTukey = 4.685;        // Tukey's constant, in robust standard deviations
constexpr double kMinSpread = 0.25;     // px: edge points are never taken to be better than this
constexpr double kMinInliers = 0.4;     // share of the rays that must agree on the circle
constexpr int kIterations = 8;
// What a still ball's edges look like (measured on drawn balls, 10 to 60 px, lit from
// one side, on plain and textured backgrounds): the sharpest quarter at most 2.5 px wide,
// the circle within 1 px of three quarters of them, and no second harmonic above 0.3 px or 3%
// of the radius.
constexpr double kSharpWidth = 2.5;
constexpr double kBlurredSpread = 1.0;
constexpr double kMinCircleInliers = 0.75;
constexpr double kMaxHarmonicPx = 0.3;
constexpr double kMaxHarmonicShare = 0.03;

// The region's colour gradient, per channel.
struct Gradient {
    cv::Mat gx, gy; // CV_32FC(channels)
    cv::Mat colour; // the region as floating point, for the edges' crossings
    int channels = 1;
    cv::Point offset;
};

Gradient gradientOf(const cv::Mat& region, cv::Point offset)
{
    Gradient gradient;
    gradient.offset = offset;
    gradient.channels = region.channels();
    cv::Mat floating;
    region.convertTo(floating, CV_32F);
    gradient.colour = floating;
    // Central differences: smoothing along a curved edge would pull its peak inwards.
    cv::Sobel(floating, gradient.gx, CV_32F, 1, 0, 1, 0.5);
    cv::Sobel(floating, gradient.gy, CV_32F, 0, 1, 1, 0.5);
    return gradient;
}

// The colour gradient's component along `direction` at a point of the frame, bilinear
// between pixels: the norm over channels. Zero outside the region.
double radialDerivative(const Gradient& gradient, cv::Point2d p, cv::Point2d direction)
{
    const double x = p.x - gradient.offset.x, y = p.y - gradient.offset.y;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    if (x0 < 0 || y0 < 0 || x0 + 1 >= gradient.gx.cols || y0 + 1 >= gradient.gx.rows)
        return 0.0;
    const double fx = x - x0, fy = y - y0;
    const int n = gradient.channels;
    const float* x00 = gradient.gx.ptr<float>(y0) + x0 * n;
    const float* x10 = gradient.gx.ptr<float>(y0 + 1) + x0 * n;
    const float* y00 = gradient.gy.ptr<float>(y0) + x0 * n;
    const float* y10 = gradient.gy.ptr<float>(y0 + 1) + x0 * n;
    double sum = 0.0;
    for (int c = 0; c < n; ++c) {
        const double gx = (1 - fy) * ((1 - fx) * x00[c] + fx * x00[n + c]) + fy * ((1 - fx) * x10[c] + fx * x10[n + c]);
        const double gy = (1 - fy) * ((1 - fx) * y00[c] + fx * y00[n + c]) + fy * ((1 - fx) * y10[c] + fx * y10[n + c]);
        const double along = gx * direction.x + gy * direction.y;
        sum += along * along;
    }
    return std::sqrt(sum);
}

// The colour at a point of the frame, bilinear between pixels; false outside the region.
bool colourAt(const Gradient& gradient, cv::Point2d p, cv::Vec3d& colour)
{
    const double x = p.x - gradient.offset.x, y = p.y - gradient.offset.y;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    if (x0 < 0 || y0 < 0 || x0 + 1 >= gradient.colour.cols || y0 + 1 >= gradient.colour.rows)
        return false;
    const double fx = x - x0, fy = y - y0;
    const int n = gradient.channels;
    const float* r0 = gradient.colour.ptr<float>(y0) + x0 * n;
    const float* r1 = gradient.colour.ptr<float>(y0 + 1) + x0 * n;
    colour = cv::Vec3d(0, 0, 0);
    for (int c = 0; c < n && c < 3; ++c)
        colour[c] = (1 - fy) * ((1 - fx) * r0[c] + fx * r0[n + c]) + fy * ((1 - fx) * r1[c] + fx * r1[n + c]);
    return true;
}

// The colours either side of an edge that its crossing is placed between: `near` and
// `far` px inwards and outwards of `peak` along the ray.
struct EdgeSides {
    cv::Vec3d in1, in2, out1, out2; // near and far inside, near and far outside
};

bool sidesOf(const Gradient& gradient, cv::Point2d centre, cv::Point2d direction, double peak, double near,
             double far, EdgeSides& sides)
{
    return colourAt(gradient, centre + direction * (peak - near), sides.in1) &&
           colourAt(gradient, centre + direction * (peak - far), sides.in2) &&
           colourAt(gradient, centre + direction * (peak + near), sides.out1) &&
           colourAt(gradient, centre + direction * (peak + far), sides.out2);
}

// Light and shade scale the ball's colour: its brightness changes towards the shadowed
// side and the rim, its hue does not. The part of a colour across the ball's own colour
// (the inside's, seen as a direction from black) is therefore free of the shading and
// still carries the step to a background of another hue. Off (the whole colour kept)
// where that part is too small a share of the step to be read: a white ball on grey.
class ShadingFree {
public:
    explicit ShadingFree(const EdgeSides& sides)
    {
        const double length = std::sqrt(sides.in1.dot(sides.in1));
        if (length <= 0.0)
            return;
        ballColour_ = sides.in1 / length;
        const cv::Vec3d step = sides.out1 - sides.in1;
        const cv::Vec3d part = across(step);
        const double size = std::sqrt(part.dot(part));
        on_ = size >= kMinShare * std::sqrt(step.dot(step)) && size >= kMinStep;
    }

    bool on() const { return on_; }

    cv::Vec3d operator()(const cv::Vec3d& colour) const { return on_ ? across(colour) : colour; }

private:
    static constexpr double kMinShare = 0.3; // of the whole colour's step
    static constexpr double kMinStep = 10.0; // grey levels

    cv::Vec3d across(const cv::Vec3d& colour) const { return colour - ballColour_ * colour.dot(ballColour_); }

    cv::Vec3d ballColour_;
    bool on_ = false;
};

// Where the colour crosses halfway between the inside's and the outside's near `peak`
// on the ray. The inside and the outside are each followed by their trend just off the
// edge, so a ball that darkens towards its rim, or a graded background, does not move
// the crossing; the derivative's peak alone sits a little inside such an edge.
//
// Where the ball's hue differs from the background's, the crossing is read in the
// shading-free part of the colour, between colours 1.5 and 2.5 px off the peak. A small
// ball needs both. Its shading turns within the last pixel or two of its rim (the
// light's falloff steepens towards the rim, the shadowed side levels out at the ambient
// light), which on a radius of 5 px moves the colours 1 and 2 px inside by as much as
// the edge's own step on a dark background, and no straight trend through them follows
// it. And a point read bilinearly 1 px inside the peak still reaches rim pixels (the
// half-pixel ramp of the rim's coverage, plus the pixel the interpolation takes in).
// Elsewhere the whole colour is read between colours 1 and 2 px off, so that its
// trends are extrapolated over as little as may be.
double halfwayCrossing(const Gradient& gradient, cv::Point2d centre, cv::Point2d direction, double peak)
{
    constexpr double kNear = 1.0;
    constexpr double kFar = 2.0;
    constexpr double kShadingFreeNear = 1.5;
    constexpr double kShadingFreeFar = 2.5;
    constexpr double kFine = 0.25;
    double near = kShadingFreeNear, far = kShadingFreeFar;
    EdgeSides sides;
    if (!sidesOf(gradient, centre, direction, peak, near, far, sides))
        return peak;
    const ShadingFree shadingFree(sides);
    if (!shadingFree.on()) {
        near = kNear;
        far = kFar;
        if (!sidesOf(gradient, centre, direction, peak, near, far, sides))
            return peak;
    }
    const cv::Vec3d in1 = shadingFree(sides.in1), in2 = shadingFree(sides.in2);
    const cv::Vec3d out1 = shadingFree(sides.out1), out2 = shadingFree(sides.out2);
    const double from = peak - near, to = peak + near;
    double previous = 0.0;
    for (double s = from; s <= to + 1e-9; s += kFine) {
        // The two sides' colours extrapolated to s along their trends.
        const cv::Vec3d inside = in1 + (in1 - in2) * ((s - from) / (far - near));
        const cv::Vec3d outside = out1 + (out1 - out2) * ((to - s) / (far - near));
        const cv::Vec3d step = outside - inside;
        const double size = step.dot(step);
        cv::Vec3d here;
        if (size <= 0.0 || !colourAt(gradient, centre + direction * s, here))
            return peak;
        const double share = (shadingFree(here) - inside).dot(step) / size;
        if (share >= 0.5) {
            if (s <= from + 1e-9)
                return peak;
            return s - kFine * (share - 0.5) / std::max(share - previous, 1e-9);
        }
        previous = share;
    }
    return peak;
}

struct EdgePoint {
    cv::Point2d p;
    double strength = 0.0;
    double width = 0.0; // twice how far outwards the derivative stays above a fifth of its peak, px
    double angle = 0.0; // of the ray it was found on
};

struct Circle {
    cv::Point2d centre;
    double radius = 0.0;
};

// Signed distance of `p` from the circle, outside positive.
double distanceFromCircle(const Circle& o, cv::Point2d p)
{
    return cv::norm(p - o.centre) - o.radius;
}

// On each ray from the circle's centre, the edge near the circle: of the local maxima
// of the radial derivative within `reach` of it, the strongest once weighed by
// nearness, then placed at its halfway crossing. Each edge keeps its width.
std::vector<EdgePoint> castRays(const Gradient& gradient, const Circle& circle, double reach)
{
    const int rays =
        std::clamp(static_cast<int>(std::lround(2.0 * CV_PI * circle.radius / 2.0)), kMinRays, kMaxRays);
    std::vector<EdgePoint> edges;
    std::vector<double> profile;
    const double inner = std::max(1.0, circle.radius - reach);
    const double outer = circle.radius + reach;
    const int samples = static_cast<int>(std::ceil((outer - inner) / kStep)) + 1;
    profile.assign(static_cast<std::size_t>(samples), 0.0);
    for (int ray = 0; ray < rays; ++ray) {
        const double angle = 2.0 * CV_PI * ray / rays;
        const cv::Point2d direction(std::cos(angle), std::sin(angle));
        for (int i = 0; i < samples; ++i)
            profile[i] = radialDerivative(gradient, circle.centre + direction * (inner + i * kStep), direction);
        int best = -1;
        double bestScore = 0.0;
        for (int i = 1; i + 1 < samples; ++i) {
            if (profile[i] < profile[i - 1] || profile[i] < profile[i + 1] || profile[i] <= 0.0)
                continue;
            const double off = (inner + i * kStep - circle.radius) / (0.6 * reach);
            const double score = profile[i] * std::exp(-0.5 * off * off);
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best < 0)
            continue;
        // How far outwards of the peak the derivative stays above a fifth of it: blur
        // spreads an edge both ways, shading towards the rim only inwards.
        int high = best;
        while (high + 1 < samples && profile[high + 1] > 0.2 * profile[best])
            ++high;
        const double a = profile[best - 1], b = profile[best], c = profile[best + 1];
        const double denominator = a - 2.0 * b + c;
        const double shift = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        const double peak = inner + (best + std::clamp(shift, -0.5, 0.5)) * kStep;
        const double r = halfwayCrossing(gradient, circle.centre, direction, peak);
        edges.push_back(EdgePoint{circle.centre + direction * r, b, 2.0 * (high - best) * kStep, angle});
    }
    return edges;
}

// Weighted distances of the edge points from a circle (x, y, radius), for the solver.
class CircleResiduals : public cv::LMSolver::Callback {
public:
    CircleResiduals(const std::vector<EdgePoint>& edges, const std::vector<double>& weights)
        : edges_(edges), weights_(weights)
    {
    }

    bool compute(cv::InputArray param, cv::OutputArray err, cv::OutputArray jacobian) const override
    {
        const cv::Mat p = param.getMat();
        const cv::Point2d centre(p.at<double>(0), p.at<double>(1));
        const double radius = p.at<double>(2);
        const int n = static_cast<int>(edges_.size());
        err.create(n, 1, CV_64F);
        cv::Mat e = err.getMat();
        cv::Mat j;
        if (jacobian.needed()) {
            jacobian.create(n, 3, CV_64F);
            j = jacobian.getMat();
        }
        for (int i = 0; i < n; ++i) {
            const double w = std::sqrt(weights_[i]);
            const cv::Point2d d = edges_[i].p - centre;
            const double distance = std::max(cv::norm(d), 1e-9);
            e.at<double>(i) = w * (distance - radius);
            if (!j.empty()) {
                j.at<double>(i, 0) = -w * d.x / distance;
                j.at<double>(i, 1) = -w * d.y / distance;
                j.at<double>(i, 2) = -w;
            }
        }
        return true;
    }

private:
    const std::vector<EdgePoint>& edges_;
    const std::vector<double>& weights_;
};

double median(std::vector<double> values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[middle];
}

struct Fit {
    Circle circle;
    double inlierShare = 0.0;
    double spread = 0.0; // robust deviation of the edge points from the circle, px
};

// The circle through the edge points by iteratively reweighted least squares, each
// point weighing its edge strength times Tukey's biweight of its distance from the
// circle in robust deviations; the solver is OpenCV's Levenberg-Marquardt.
bool robustFit(const std::vector<EdgePoint>& edges, Circle start, Fit& fit)
{
    if (edges.size() < 6)
        return false;
    Circle o = start;
    std::vector<double> weights(edges.size());
    double threshold = 0.0, spread = 0.0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        std::vector<double> magnitudes(edges.size());
        for (std::size_t i = 0; i < edges.size(); ++i)
            magnitudes[i] = std::abs(distanceFromCircle(o, edges[i].p));
        spread = std::max(kMinSpread, 1.4826 * median(magnitudes));
        threshold = kTukey * spread;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const double u = magnitudes[i] / threshold;
            weights[i] = u < 1.0 ? edges[i].strength * (1 - u * u) * (1 - u * u) : 0.0;
        }
        cv::Mat p = (cv::Mat_<double>(3, 1) << o.centre.x, o.centre.y, o.radius);
        cv::LMSolver::create(cv::makePtr<CircleResiduals>(edges, weights), 20)->run(p);
        const Circle next{cv::Point2d(p.at<double>(0), p.at<double>(1)), p.at<double>(2)};
        if (!(next.radius > 0.0) || !std::isfinite(next.radius) || !std::isfinite(next.centre.x) ||
            !std::isfinite(next.centre.y))
            return false;
        const double moved = cv::norm(next.centre - o.centre) + std::abs(next.radius - o.radius);
        o = next;
        if (moved < 1e-3 && iteration > 1)
            break;
    }
    int inliers = 0;
    for (const EdgePoint& edge : edges)
        if (std::abs(distanceFromCircle(o, edge.p)) < threshold)
            ++inliers;
    fit.circle = o;
    fit.spread = spread;
    fit.inlierShare = static_cast<double>(inliers) / static_cast<double>(edges.size());
    return true;
}

// Whether the edges are a still ball's: a ball that moved during the exposure leaves
// its edges wide (the sharpest quarter of them wider than kSharpWidth), the circle
// off them, or its faded ends short of the circle on two opposite sides (a second
// harmonic of the distances); its halfway outline lies inside the ball.
bool sharpBall(const std::vector<EdgePoint>& edges, const Fit& fit)
{
    std::vector<double> widths;
    double c2 = 0.0, s2 = 0.0;
    int counted = 0;
    for (const EdgePoint& e : edges) {
        widths.push_back(e.width);
        const double off = distanceFromCircle(fit.circle, e.p);
        // Background edges the fit left out say nothing of the ball's shape.
        if (std::abs(off) >= kTukey * fit.spread)
            continue;
        ++counted;
        const double angle = std::atan2(e.p.y - fit.circle.centre.y, e.p.x - fit.circle.centre.x);
        c2 += off * std::cos(2.0 * angle);
        s2 += off * std::sin(2.0 * angle);
    }
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 4, widths.end());
    const double sharpest = widths[widths.size() / 4];
    const double harmonic = 2.0 * std::hypot(c2, s2) / std::max(1, counted);
    return sharpest <= kSharpWidth && fit.spread <= kBlurredSpread && fit.inlierShare >= kMinCircleInliers &&
           harmonic <= std::max(kMaxHarmonicPx, kMaxHarmonicShare * fit.circle.radius);
}

// A first circle from the colours alone: the pixels that differ from the region's
// border more than Otsu's threshold, the blob of them nearest the box's centre, its
// centroid and the radius its second moment across its long axis gives. Nothing when
// no such blob is found.
bool circleFromColours(const cv::Mat& floating, cv::Point2d boxCentre, Circle& outline)
{
    const int channels = floating.channels();
    // The border's median colour, channel by channel.
    cv::Scalar background;
    std::vector<float> values;
    for (int c = 0; c < channels; ++c) {
        values.clear();
        for (int y = 0; y < floating.rows; ++y) {
            const float* row = floating.ptr<float>(y);
            const int step = y == 0 || y == floating.rows - 1 ? 1 : floating.cols - 1;
            for (int x = 0; x < floating.cols; x += step)
                values.push_back(row[x * channels + c]);
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        background[c] = values[values.size() / 2];
    }
    cv::Mat difference, squares, summed, distance;
    cv::subtract(floating, background, difference);
    cv::multiply(difference, difference, squares);
    cv::transform(squares, summed, cv::Mat(1, channels, CV_32F, cv::Scalar(1.0)));
    cv::sqrt(summed, summed);
    summed.convertTo(distance, CV_8U);
    cv::Mat mask, labels;
    cv::threshold(distance, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const std::vector<PixelGroup> groups = labelPixelGroups(mask, labels);
    int best = 0;
    double bestDistance = 0.0;
    for (std::size_t label = 1; label < groups.size(); ++label) {
        const double d = cv::norm(groups[label].centroid - boxCentre) / std::sqrt(groups[label].area);
        if (best == 0 || d < bestDistance) {
            best = static_cast<int>(label);
            bestDistance = d;
        }
    }
    if (best == 0 || groups[static_cast<std::size_t>(best)].area < 8)
        return false;
    const cv::Moments m = cv::moments(labels == best, true);
    const double xx = m.mu20 / m.m00, yy = m.mu02 / m.m00, xy = m.mu11 / m.m00;
    const double common = std::sqrt(std::max(0.0, (xx - yy) * (xx - yy) / 4.0 + xy * xy));
    const double major = (xx + yy) / 2.0 + common, minor = (xx + yy) / 2.0 - common;
    // A disc of radius r has a second moment of r^2 / 4 about any axis.
    (void)major;
    outline.centre = cv::Point2d(m.m10 / m.m00, m.m01 / m.m00);
    outline.radius = 2.0 * std::sqrt(std::max(minor, 0.25));
    return true;
}

} // namespace

cv::Rect ballMeasureRegion(cv::Size frameSize, const cv::Rect& approximateBox)
{
    if (approximateBox.width <= 0 || approximateBox.height <= 0)
        return cv::Rect();
    const double boxRadius = 0.5 * std::min(approximateBox.width, approximateBox.height);
    const int pad = static_cast<int>(std::ceil(std::max(4.0, 0.5 * boxRadius + 3.0)));
    const cv::Rect region = cv::Rect(approximateBox.x - pad, approximateBox.y - pad, approximateBox.width + 2 * pad,
                                     approximateBox.height + 2 * pad) &
                            cv::Rect(cv::Point(), frameSize);
    if (region.width < 6 || region.height < 6)
        return cv::Rect();
    return region;
}

BallMeasurement measureBall(const cv::Mat& frame, const cv::Rect& approximateBox)
{
    if (frame.empty())
        return BallMeasurement();
    const cv::Rect region = ballMeasureRegion(frame.size(), approximateBox);
    if (region.empty())
        return BallMeasurement();
    return measureBallInRegion(frame(region), region.tl(), approximateBox);
}

BallMeasurement measureBallInRegion(const cv::Mat& pixels, cv::Point origin, const cv::Rect& approximateBox)
{
    BallMeasurement measurement;
    const cv::Rect region(origin, pixels.size());
    if (pixels.empty() || approximateBox.width <= 0 || approximateBox.height <= 0)
        return measurement;
    const double boxRadius = 0.5 * std::min(approximateBox.width, approximateBox.height);
    const Gradient gradient = gradientOf(pixels, region.tl());
    const cv::Point2d boxCentre(approximateBox.x + approximateBox.width / 2.0,
                                approximateBox.y + approximateBox.height / 2.0);

    Circle start{boxCentre, boxRadius};
    Circle coloured;
    if (circleFromColours(gradient.colour, boxCentre - cv::Point2d(region.tl()), coloured)) {
        coloured.centre += cv::Point2d(region.tl());
        if (coloured.radius > 0.3 * boxRadius && coloured.radius < 1.5 * boxRadius)
            start = coloured;
    }
    Fit fit;
    Circle circle = start;
    std::vector<EdgePoint> edges;
    for (int pass = 0; pass < 2; ++pass) {
        const double reach = std::max(2.0, 0.35 * circle.radius) + 1.0;
        edges = castRays(gradient, circle, reach);
        if (!robustFit(edges, circle, fit))
            return measurement;
        circle = fit.circle;
    }
    if (!sharpBall(edges, fit))
        return measurement;
    const double radius = fit.circle.radius;
    const bool plausible = radius >= 1.5 && radius > 0.25 * boxRadius && radius < 1.8 * boxRadius &&
                           fit.inlierShare >= kMinInliers &&
                           region.contains(cv::Point(cvRound(fit.circle.centre.x), cvRound(fit.circle.centre.y)));
    if (!plausible)
        return measurement;
    measurement.centre = fit.circle.centre;
    measurement.diameter = 2.0 * radius;
    measurement.ok = true;
    return measurement;
}

} // namespace bt
