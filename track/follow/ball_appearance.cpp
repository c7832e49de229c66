#include "track/follow/ball_appearance.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// The disc judged is the ball's inner part: its rim mixes with the background, and a
// centre off by a pixel or two keeps the disc inside the ball.
constexpr float kDiscRadii = 0.8f;
// The ring of background around the ball: beyond its blur and any shadow at its foot
// (half a radius out), not so far that it shows another part of the scene.
constexpr float kRingInnerRadii = 1.5f;
constexpr float kRingOuterRadii = 2.5f;
// Eight levels per colour channel: finer bins split one colour by noise and shading,
// coarser ones merge an orange ball with a brown floor.
constexpr int kColourBins = 8;
// A centre off by a pixel either way still finds the pattern.
constexpr int kPatternShift = 1;
// The ball's own colours are counted out to this many radii: a ball grown by more than
// half its size, or something larger of its colours, fills the whole disc.
constexpr float kExtentRadii = 1.6f;
// At least a quarter of the ball's area (half its radius) shows colours of its own.
constexpr double kMinOwnExtent = 0.5;

const int kChannels[] = {0, 1, 2};
const int kBins[] = {kColourBins, kColourBins, kColourBins};
const float kRange[] = {0.0f, 256.0f};
const float* const kRanges[] = {kRange, kRange, kRange};

// The square around `centre` reaching `reach` pixels out, and the integer centre in it.
cv::Rect squareAround(cv::Point2f centre, float reach)
{
    const int r = cvCeil(reach);
    return cv::Rect(cvRound(centre.x) - r, cvRound(centre.y) - r, 2 * r + 1, 2 * r + 1);
}

// The pixels of `image` between `inner` and `outer` pixels from `centre`, as a mask
// over the part of the square around it inside the image; `inside` is that part.
cv::Mat annulusMask(const cv::Mat& image, cv::Point2f centre, float inner, float outer, cv::Rect& inside)
{
    const cv::Rect square = squareAround(centre, outer);
    inside = square & cv::Rect(0, 0, image.cols, image.rows);
    cv::Mat mask = cv::Mat::zeros(inside.size(), CV_8UC1);
    if (inside.empty())
        return mask;
    const cv::Point at(cvRound(centre.x) - inside.x, cvRound(centre.y) - inside.y);
    cv::circle(mask, at, cvRound(outer), cv::Scalar::all(255), cv::FILLED, cv::LINE_8);
    if (inner > 0.0f)
        cv::circle(mask, at, cvRound(inner), cv::Scalar::all(0), cv::FILLED, cv::LINE_8);
    return mask;
}

cv::Mat colourHistogram(const cv::Mat& image, const cv::Rect& inside, const cv::Mat& mask)
{
    cv::Mat histogram;
    if (inside.empty() || cv::countNonZero(mask) == 0)
        return histogram;
    const cv::Mat patch = image(inside);
    cv::calcHist(&patch, 1, kChannels, mask, histogram, 3, kBins, const_cast<const float**>(kRanges), true, false);
    cv::normalize(histogram, histogram, 1.0, 0.0, cv::NORM_L1);
    return histogram;
}

// Overlap of two colour distributions: 1 for the same, 0 for none in common.
double overlap(const cv::Mat& a, const cv::Mat& b)
{
    if (a.empty() || b.empty())
        return 0.0;
    return 1.0 - cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA);
}

// The brightness of `image` in the square of `side` pixels centred on `at`, as floats;
// the parts outside the image repeat its edge.
cv::Mat brightness(const cv::Mat& image, cv::Point at, int side)
{
    const int half = side / 2;
    cv::Mat grey;
    cv::Mat patch;
    const cv::Rect square(at.x - half, at.y - half, side, side);
    const cv::Rect inside = square & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.empty())
        return cv::Mat::zeros(side, side, CV_32F);
    cv::copyMakeBorder(image(inside), patch, inside.y - square.y, square.br().y - inside.br().y,
                       inside.x - square.x, square.br().x - inside.br().x, cv::BORDER_REPLICATE);
    cv::cvtColor(patch, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(patch, CV_32F);
    return patch;
}

// Correlation of `a` and `b` over `mask`, their means taken off: 1 for the same pattern
// at any brightness and contrast, 0 where either is flat.
double maskedCorrelation(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask)
{
    const cv::Scalar meanA = cv::mean(a, mask);
    const cv::Scalar meanB = cv::mean(b, mask);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (int y = 0; y < a.rows; ++y) {
        const float* rowA = a.ptr<float>(y);
        const float* rowB = b.ptr<float>(y);
        const uchar* rowMask = mask.ptr<uchar>(y);
        for (int x = 0; x < a.cols; ++x) {
            if (!rowMask[x])
                continue;
            const double da = rowA[x] - meanA[0];
            const double db = rowB[x] - meanB[0];
            ab += da * db;
            aa += da * da;
            bb += db * db;
        }
    }
    // Below a grey level of spread the pattern is noise.
    const double pixels = std::max(1, cv::countNonZero(mask));
    if (aa < pixels || bb < pixels)
        return 0.0;
    return ab / std::sqrt(aa * bb);
}

} // namespace

void BallAppearance::learn(const cv::Mat& image, cv::Point2f centre, float radius)
{
    radius_ = radius;
    cv::Rect inside;
    const cv::Mat disc = annulusMask(image, centre, 0.0f, kDiscRadii * radius, inside);
    ballHistogram_ = colourHistogram(image, inside, disc);
    const cv::Mat ring = annulusMask(image, centre, kRingInnerRadii * radius, kRingOuterRadii * radius, inside);
    const cv::Mat backgroundHistogram = colourHistogram(image, inside, ring);
    ballAgainstBackground_ = overlap(ballHistogram_, backgroundHistogram);
    // A colour is the ball's own where the ball shows more of it than the background.
    ownColours_ = cv::Mat::zeros(3, kBins, CV_32F);
    if (!ballHistogram_.empty() && !backgroundHistogram.empty())
        ownColours_.setTo(255.0f, ballHistogram_ > backgroundHistogram);

    const int side = 2 * (cvCeil(kDiscRadii * radius) + kPatternShift) + 1;
    pattern_ = brightness(image, cv::Point(cvRound(centre.x), cvRound(centre.y)), side);
    patternMask_ = cv::Mat::zeros(side, side, CV_8UC1);
    cv::circle(patternMask_, cv::Point(side / 2, side / 2), cvRound(kDiscRadii * radius), cv::Scalar::all(255),
               cv::FILLED, cv::LINE_8);
    learnedExtent_ = extent(image, centre);
}

bool BallAppearance::distinct(double maxOverlap) const
{
    return ballAgainstBackground_ < maxOverlap && learnedExtent_ >= kMinOwnExtent * radius_;
}

PatchLikeness BallAppearance::judge(const cv::Mat& image, cv::Point2f centre) const
{
    PatchLikeness likeness;
    cv::Rect inside;
    const cv::Mat disc = annulusMask(image, centre, 0.0f, kDiscRadii * radius_, inside);
    const cv::Mat histogram = colourHistogram(image, inside, disc);
    likeness.ballColour = overlap(histogram, ballHistogram_);
    const cv::Mat ring = annulusMask(image, centre, kRingInnerRadii * radius_, kRingOuterRadii * radius_, inside);
    likeness.surroundColour = overlap(histogram, colourHistogram(image, inside, ring));

    likeness.pattern = bestPattern(image, centre, kPatternShift).second;
    likeness.size = learnedExtent_ > 0.0 ? extent(image, centre) / learnedExtent_ : 0.0;
    return likeness;
}

cv::Point2f BallAppearance::locate(const cv::Mat& image, cv::Point2f around, int reach) const
{
    return bestPattern(image, around, reach).first;
}

std::pair<cv::Point2f, double> BallAppearance::bestPattern(const cv::Mat& image, cv::Point2f around, int reach) const
{
    const int side = pattern_.rows;
    const cv::Point at(cvRound(around.x), cvRound(around.y));
    const cv::Mat patch = brightness(image, at, side + 2 * reach);
    auto correlationAt = [&](int dx, int dy) {
        return maskedCorrelation(patch(cv::Rect(reach + dx, reach + dy, side, side)), pattern_, patternMask_);
    };
    // The centre first, so that a tie keeps it.
    std::pair<cv::Point2f, double> best(cv::Point2f(at), correlationAt(0, 0));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const double correlation = correlationAt(dx, dy);
            if (correlation > best.second)
                best = {cv::Point2f(static_cast<float>(at.x + dx), static_cast<float>(at.y + dy)), correlation};
        }
    return best;
}

double BallAppearance::extent(const cv::Mat& image, cv::Point2f centre) const
{
    cv::Rect inside;
    return std::sqrt(cv::countNonZero(ownColourMask(image, centre, inside)) / CV_PI);
}

cv::Mat BallAppearance::ownColourMask(const cv::Mat& image, cv::Point2f centre, cv::Rect& inside) const
{
    const cv::Mat disc = annulusMask(image, centre, 0.0f, kExtentRadii * radius_, inside);
    cv::Mat own;
    if (inside.empty() || ownColours_.empty())
        return cv::Mat::zeros(inside.size(), CV_8UC1);
    const cv::Mat patch = image(inside);
    cv::calcBackProject(&patch, 1, kChannels, ownColours_, own, const_cast<const float**>(kRanges), 1.0, true);
    return own & disc;
}

} // namespace bt
