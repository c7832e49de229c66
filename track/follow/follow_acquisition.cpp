#include "track/follow/follow_acquisition.h"

#include "track/follow/point_distance.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// Frames of consistent motion a lock needs.
constexpr std::size_t kLockLength = 3;
// Two frames lock when only one pair of blobs moves together and both are clearly a
// ball: solid, and of nearly one width.
constexpr double kClearSolidity = 0.9;
constexpr float kClearWidthChange = 0.15f;
// Chains kept at once; a noisy frame could otherwise start hundreds.
constexpr std::size_t kMaxChains = 48;
// The farthest a ball moves between frames, in its own widths: a thrown ball at 30 fps.
constexpr float kMaxStepWidths = 5.0f;
// How far the third blob may lie from where the first two point, as a fraction of
// the step, and at least this fraction of the ball's width.
constexpr float kStepTolerance = 0.4f;
constexpr float kWidthTolerance = 0.6f;
// The ball's width changes little from frame to frame.
constexpr float kMaxWidthChange = 0.25f;
// Pixels a frame below which a chain is not taken for a moving ball.
constexpr float kMinSpeed = 1.0f;

cv::Point2f toFloat(cv::Point p)
{
    return cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Where the chain expects its next blob, and how far from there one may lie.
void expectNext(const std::vector<BlobShape>& chain, cv::Point2f& expected, float& reach)
{
    const BlobShape& last = chain.back();
    expected = toFloat(last.centre);
    if (chain.size() < 2) {
        reach = kMaxStepWidths * last.width;
        return;
    }
    const cv::Point2f step = toFloat(last.centre) - toFloat(chain[chain.size() - 2].centre);
    expected += step;
    reach = std::max(kStepTolerance * std::hypot(step.x, step.y), kWidthTolerance * last.width);
}

bool similarWidth(const BlobShape& a, const BlobShape& b)
{
    return std::abs(a.width - b.width) <= kMaxWidthChange * std::max(a.width, b.width);
}

// A still blob is the background model catching up, not a ball in flight.
bool isMoving(const std::vector<BlobShape>& chain)
{
    const cv::Point2f travel = toFloat(chain.back().centre) - toFloat(chain.front().centre);
    const float meanSpeed = std::hypot(travel.x, travel.y) / static_cast<float>(chain.size() - 1);
    return meanSpeed >= kMinSpeed;
}

// Long enough, and moving.
bool isConsistentMotion(const std::vector<BlobShape>& chain)
{
    return chain.size() >= kLockLength && isMoving(chain);
}

double meanArea(const std::vector<BlobShape>& chain)
{
    double sum = 0.0;
    for (const BlobShape& blob : chain)
        sum += blob.area;
    return sum / static_cast<double>(chain.size());
}

} // namespace

std::optional<BallLock> FollowAcquisition::add(const std::vector<BlobShape>& blobs, const TrackerSettings& settings)
{
    // Longer chains choose first: they have shown more of a ball's motion.
    std::stable_sort(chains_.begin(), chains_.end(),
                     [](const Chain& a, const Chain& b) { return a.size() > b.size(); });
    std::vector<bool> claimed(blobs.size(), false);
    std::vector<Chain> extended;
    for (Chain& chain : chains_) {
        cv::Point2f expected;
        float reach = 0.0f;
        expectNext(chain, expected, reach);
        int best = -1;
        float bestDistance = reach;
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            const float d = distance(toFloat(blobs[i].centre), expected);
            const BallExpectation motion{toFloat(blobs[i].centre) - toFloat(chain.back().centre)};
            if (!claimed[i] && d <= bestDistance && similarWidth(blobs[i], chain.back()) &&
                isBallLike(blobs[i], motion, settings)) {
                best = static_cast<int>(i);
                bestDistance = d;
            }
        }
        if (best == -1)
            continue;
        claimed[static_cast<std::size_t>(best)] = true;
        chain.push_back(blobs[static_cast<std::size_t>(best)]);
        if (chain.size() > kLockLength)
            chain.erase(chain.begin());
        extended.push_back(std::move(chain));
    }
    for (std::size_t i = 0; i < blobs.size() && extended.size() < kMaxChains; ++i)
        if (!claimed[i] && isBallLike(blobs[i], BallExpectation(), settings))
            extended.push_back(Chain{blobs[i]});
    chains_ = std::move(extended);

    // Of several balls found at once the largest is taken: the main ball is usually the
    // nearest one.
    const Chain* found = nullptr;
    for (const Chain& chain : chains_)
        if (isConsistentMotion(chain) && (!found || meanArea(chain) > meanArea(*found)))
            found = &chain;
    if (!found)
        found = loneClearPair();
    if (!found)
        return std::nullopt;
    float widthSum = 0.0f;
    for (const BlobShape& blob : *found)
        widthSum += blob.width;
    const cv::Point2f velocity = toFloat(found->back().centre) - toFloat((*found)[found->size() - 2].centre);
    return BallLock{found->back(), velocity, widthSum / static_cast<float>(found->size())};
}

const FollowAcquisition::Chain* FollowAcquisition::loneClearPair() const
{
    const Chain* pair = nullptr;
    for (const Chain& chain : chains_) {
        if (chain.size() < 2)
            continue;
        if (pair)
            return nullptr;
        pair = &chain;
    }
    if (!pair || !isMoving(*pair))
        return nullptr;
    for (const BlobShape& blob : *pair)
        if (blob.solidity < kClearSolidity)
            return nullptr;
    const float widthChange = std::abs((*pair)[0].width - (*pair)[1].width);
    return widthChange <= kClearWidthChange * std::max((*pair)[0].width, (*pair)[1].width) ? pair : nullptr;
}

} // namespace bt
