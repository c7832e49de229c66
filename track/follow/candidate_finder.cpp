#include "track/follow/candidate_finder.h"

#include "motion/motion_scale.h"
#include "track/follow/ball_likeness.h"
#include "track/follow/crescent_circle.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bt {

namespace {

// The share of the ball's radius whose colour and change are measured: the rim mixes
// with the background.
constexpr float kInsideRadius = 0.6f;
// Round parts of one merged blob that become candidates, the widest first.
constexpr std::size_t kCoresPerBlob = 3;
// The ring around a ball starts this share of its diameter beyond its edge: the mask's
// own spread around the ball is not another mover.
constexpr float kSurroundGap = 0.25f;
// Circles across the ring.
constexpr int kRingCircles = 3;
// The outer ring reaches out to this many diameters from the centre: about as far as a
// hand's or an arm's width beyond a ball held in it.
constexpr float kOuterRingDiameters = 2.0f;
// A blob this solid is one thing; below it the ball may have merged with something.
constexpr double kMergedBelowSolidity = 0.85;
// A ball is solid: its core's disc lies on pixels the mask marks. A blob that merged the
// ball with strings, a net or lines drawn on the picture can enclose background, which
// filling its outline makes the deepest part; below this share of the deepest core's
// disc marked, the cores of the marked pixels alone are offered too. Too, not instead:
// a slow ball's inside, which the background model absorbed, is enclosed as well.
constexpr double kLeastMarkedCore = 0.5;
// A round part of a merged blob is less sure to be a ball than a whole round blob.
constexpr float kMergedPartScore = 0.6f;
// A blob covering more of the disc its convex side lies on is the ball itself, found by
// its core; less is a crescent the ball uncovered or covered since the frame before.
constexpr double kCrescentMostShare = 0.75;
// Solidity and width over length at which a blob counts as fully ball-like.
constexpr double kFullSolidity = 0.95;
constexpr double kFullElongation = 0.6;

// What moves in a ring around a candidate: each eighth's share in four bits, and the
// share of all of it.
struct RingSample {
    std::uint32_t sectors = 0;
    float share = 0.0f;
};

// The ring from `inner` out by `width` px around (`x`, `y`) on `mask`, sampled on a few
// circles in the directions of `ring`, each eighth on its own.
RingSample sampleRing(const cv::Mat& mask, const RingDirections& ring, float x, float y, float inner, float width)
{
    int inSector[kRingSectors] = {};
    int movingInSector[kRingSectors] = {};
    for (int circle = 0; circle < kRingCircles; ++circle) {
        const float radius = inner + width * (static_cast<float>(circle) + 0.5f) / static_cast<float>(kRingCircles);
        for (int k = 0; k < RingDirections::kCount; ++k) {
            const int px = cvRound(x + radius * ring.cos[k]);
            const int py = cvRound(y + radius * ring.sin[k]);
            if (px < 0 || py < 0 || px >= mask.cols || py >= mask.rows)
                continue;
            const int sector = k / RingDirections::kSamplesPerSector;
            ++inSector[sector];
            if (mask.at<std::uint8_t>(py, px))
                ++movingInSector[sector];
        }
    }
    int all = 0;
    int moving = 0;
    RingSample sample;
    for (int k = 0; k < kRingSectors; ++k) {
        all += inSector[k];
        moving += movingInSector[k];
        const double share = inSector[k] > 0 ? static_cast<double>(movingInSector[k]) / inSector[k] : 0.0;
        sample.sectors |= static_cast<std::uint32_t>(std::lround(15.0 * share)) << (4 * k);
    }
    sample.share = all > 0 ? static_cast<float>(moving) / static_cast<float>(all) : 0.0f;
    return sample;
}

// The inside of a candidate whose colour and change are measured, and its box in a
// frame of `frameSize`.
float insideRadius(const BallCandidate& candidate)
{
    return std::max(1.0f, kInsideRadius * candidate.diameter / 2.0f);
}

cv::Rect insideBox(const BallCandidate& candidate, cv::Size frameSize)
{
    const int r = cvCeil(insideRadius(candidate));
    return cv::Rect(cvRound(candidate.x) - r, cvRound(candidate.y) - r, 2 * r + 1, 2 * r + 1) &
           cv::Rect(cv::Point(), frameSize);
}

// The direction of a blob's long axis, radians, in [0, pi).
float axisAngle(const BlobShape& shape)
{
    const float angle = std::atan2(shape.axis.y, shape.axis.x);
    return angle < 0.0f ? angle + static_cast<float>(CV_PI) : angle;
}

// The share of `core`'s disc that `mask` marks.
double markedShare(const cv::Mat& mask, const BallCore& core)
{
    const int radius = std::max(1, cvRound(core.radius));
    const cv::Point centre(cvRound(core.centre.x), cvRound(core.centre.y));
    const cv::Rect box = cv::Rect(centre.x - radius, centre.y - radius, 2 * radius + 1, 2 * radius + 1) &
                         cv::Rect(0, 0, mask.cols, mask.rows);
    if (box.empty())
        return 0.0;
    cv::Mat disc = cv::Mat::zeros(box.size(), CV_8UC1);
    cv::circle(disc, centre - box.tl(), radius, cv::Scalar::all(255), cv::FILLED);
    const int inside = cv::countNonZero(disc);
    cv::bitwise_and(disc, mask(box), disc);
    return inside > 0 ? static_cast<double>(cv::countNonZero(disc)) / inside : 0.0;
}

float clamp01(double value)
{
    return static_cast<float>(std::min(1.0, std::max(0.0, value)));
}

} // namespace

float blobScore(double solidity, double elongation, const FollowOptions& options)
{
    const double solid = (solidity - options.minSolidity) / (kFullSolidity - options.minSolidity);
    const double round = (elongation - options.minElongation) / (kFullElongation - options.minElongation);
    return clamp01(solid) * clamp01(round);
}

cv::Rect measureBox(const BallCandidate& candidate, cv::Size frameSize)
{
    if (insideBox(candidate, frameSize).empty())
        return cv::Rect();
    // A few pixels looser than its width.
    const int loose = cvRound(candidate.diameter) + 6;
    return cv::Rect(cvRound(candidate.x) - loose / 2, cvRound(candidate.y) - loose / 2, loose, loose);
}

void takeMeasurement(BallCandidate& candidate, const BallMeasurement& measured)
{
    if (measured.ok && cv::norm(measured.centre - cv::Point2d(candidate.x, candidate.y)) < 0.5 * measured.diameter) {
        candidate.measuredX = static_cast<float>(measured.centre.x);
        candidate.measuredY = static_cast<float>(measured.centre.y);
        candidate.measuredDiameter = static_cast<float>(measured.diameter);
    }
}

RingDirections::RingDirections()
{
    for (int k = 0; k < kCount; ++k) {
        const double angle = 2.0 * CV_PI * (k + 0.5) / kCount;
        cos[k] = std::cos(angle);
        sin[k] = std::sin(angle);
    }
}

CandidateFinder::CandidateFinder(const TrackerSettings& settings, const FollowOptions& options)
    : settings_(settings), options_(options)
{
}

void CandidateFinder::addCrescentBall(const FrameDetection& detection, const Contour& contour, const BlobShape& shape,
                                      FrameCandidates& candidates)
{
    const std::optional<CrescentCircle> circle = crescentCircle(contour, kCrescentMostShare);
    if (!circle)
        return;
    // A blob cut by the frame's edge is the ball partly out of the picture, found by its
    // core: only a circle wholly inside the frame completes a crescent.
    const cv::Size frameSize = detection.frame.size();
    if (circle->centre.x - circle->radius < 0.0f || circle->centre.y - circle->radius < 0.0f ||
        circle->centre.x + circle->radius > static_cast<float>(frameSize.width - 1) ||
        circle->centre.y + circle->radius > static_cast<float>(frameSize.height - 1))
        return;
    const double ballArea = CV_PI * circle->radius * circle->radius;
    if (ballArea <= settings_.minContour || ballArea >= settings_.maxContour)
        return;
    BallCandidate candidate;
    candidate.x = circle->centre.x;
    candidate.y = circle->centre.y;
    candidate.diameter = 2.0f * circle->radius;
    candidate.length = candidate.diameter;
    candidate.angle = axisAngle(shape);
    candidate.solidity = static_cast<float>(shape.solidity);
    candidate.score = kMergedPartScore * blobScore(kFullSolidity, 1.0, options_);
    if (candidate.score <= 0.0f)
        return;
    measureInside(detection, candidate);
    candidates.push_back(candidate);
}

FrameCandidates CandidateFinder::find(const FrameDetection& detection)
{
    cores_.startFrame(detection.contours);
    return find(detection, cores_);
}

FrameCandidates CandidateFinder::find(const FrameDetection& detection, FrameCores& frameCores)
{
    FrameCandidates candidates;
    for (std::size_t index = 0; index < detection.contours.size(); ++index) {
        const Contour& contour = detection.contours[index];
        const double area = cv::contourArea(contour, false);
        if (area <= settings_.minContour || area >= settings_.maxContour)
            continue;
        const BlobShape shape = measureBlob(contour);
        if (shape.length <= 0.0f || shape.solidity <= 0.0)
            continue;
        std::vector<BallCore> cores = widestFirst(frameCores.inOrder(detection.contours, index));
        if (cores.empty())
            continue;
        const double elongation = shape.width / shape.length;
        const bool merged = shape.solidity < kMergedBelowSolidity;
        std::size_t parts = merged ? std::min(cores.size(), kCoresPerBlob) : 1;
        const cv::Mat& mask = detection.thresholdedMask;
        if (merged && !mask.empty() && markedShare(mask, cores.front()) < kLeastMarkedCore) {
            const std::vector<BallCore> marked = markedCores_.findAllMarked(contour, mask);
            cores.resize(parts);
            const std::size_t added = std::min(marked.size(), kCoresPerBlob);
            cores.insert(cores.end(), marked.begin(), marked.begin() + static_cast<std::ptrdiff_t>(added));
            parts = cores.size();
        }
        for (std::size_t i = 0; i < parts; ++i) {
            BallCandidate candidate;
            candidate.x = cores[i].centre.x;
            candidate.y = cores[i].centre.y;
            candidate.diameter = 2.0f * cores[i].radius;
            // A merged part is as round as its core; a whole blob is as long as it shows.
            candidate.length = merged ? candidate.diameter
                                      : std::max(candidate.diameter, shape.length - (shape.width - candidate.diameter));
            candidate.angle = axisAngle(shape);
            candidate.solidity = static_cast<float>(shape.solidity);
            // A part must be wide enough to be a ball of the allowed size on its own.
            const double partArea = CV_PI * cores[i].radius * cores[i].radius;
            if (merged && partArea <= settings_.minContour / 2.0)
                continue;
            candidate.score = merged ? kMergedPartScore * blobScore(kFullSolidity, 1.0, options_)
                                     : blobScore(shape.solidity, elongation, options_);
            if (candidate.score <= 0.0f)
                continue;
            measureInside(detection, candidate);
            candidates.push_back(candidate);
        }
        if (merged)
            addCrescentBall(detection, contour, shape, candidates);
    }
    const std::size_t keep = static_cast<std::size_t>(std::max(0, options_.candidatesPerFrame));
    if (candidates.size() > keep) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const BallCandidate& a, const BallCandidate& b) { return a.score > b.score; });
        candidates.resize(keep);
    }
    return candidates;
}

BallCandidate CandidateFinder::measure(const FrameDetection& detection, cv::Point2f centre, float diameter)
{
    BallCandidate candidate;
    candidate.x = centre.x;
    candidate.y = centre.y;
    candidate.diameter = diameter;
    candidate.length = diameter;
    candidate.solidity = 1.0f;
    measureInside(detection, candidate);
    return candidate;
}

void CandidateFinder::measureInside(const FrameDetection& detection, BallCandidate& candidate)
{
    const cv::Mat& frame = detection.frame;
    const float radius = insideRadius(candidate);
    const cv::Rect around = insideBox(candidate, frame.size());
    if (around.empty())
        return;
    const int side = cvRound(candidate.diameter);
    const cv::Rect box(cvRound(candidate.x) - side / 2, cvRound(candidate.y) - side / 2, side, side);
    if (const std::optional<double> extent = ballDiameterPx(detection.thresholdedMask, box, settings_.gauss))
        candidate.extent = static_cast<float>(*extent);
    disc_ = cv::Mat::zeros(around.size(), CV_8UC1);
    cv::circle(disc_, cv::Point(cvRound(candidate.x) - around.x, cvRound(candidate.y) - around.y), cvRound(radius),
               cv::Scalar::all(255), cv::FILLED, cv::LINE_8, 0);
    const cv::Scalar colour = cv::mean(frame(around), disc_);
    const int channels = std::min(3, frame.channels());
    for (int c = 0; c < 3; ++c)
        candidate.colour[c] = cv::saturate_cast<std::uint8_t>(colour[std::min(c, channels - 1)]);
    // How much of the inside the background model saw change (shadow counts half).
    if (detection.foregroundMask.size() == frame.size())
        candidate.motion = static_cast<float>(cv::mean(detection.foregroundMask(around), disc_)[0]);
    measureSurround(detection, candidate);
}

void CandidateFinder::measureSurround(const FrameDetection& detection, BallCandidate& candidate)
{
    // The ring from the ball's edge (its streak's, along the motion) out to one radius
    // beyond, where a ball flying free shows background and a part of a larger mover
    // shows the rest of it. Sampled on a few circles, each eighth on its own, so that the
    // path can leave out the ball's own trail behind it.
    const cv::Mat& mask = detection.thresholdedMask;
    if (mask.empty())
        return;
    const float inner = candidate.length / 2.0f + kSurroundGap * candidate.diameter;
    const float width = candidate.diameter / 2.0f;
    const RingSample ring = sampleRing(mask, ring_, candidate.x, candidate.y, inner, width);
    candidate.ringSectors = ring.sectors;
    candidate.surround = ring.share;
    // Beyond it, out to two diameters (a streak's length counted on its long side).
    const float outer = candidate.length / 2.0f + (kOuterRingDiameters - 0.5f) * candidate.diameter;
    candidate.outerSectors =
        sampleRing(mask, ring_, candidate.x, candidate.y, inner + width, std::max(1.0f, outer - inner - width))
            .sectors;
}

} // namespace bt
