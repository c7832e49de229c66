#include "motion/flight_split.h"

#include "motion/quadratic_sums.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

constexpr int kMinFlightPoints = 3;
constexpr double kJumpZ = 5.0;

// Samples first..last with no gap: the same segment, few enough frames missing
// between neighbours and finite times.
std::vector<std::pair<int, int>> gapFreeRuns(const std::vector<MotionSample>& samples,
                                             const std::vector<double>& times, const std::vector<int>& segments,
                                             int missedFrames)
{
    std::vector<std::pair<int, int>> runs;
    const int n = static_cast<int>(samples.size());
    int start = 0;
    for (int i = 1; i <= n; ++i) {
        const bool cut = i == n || segments[i] != segments[i - 1] ||
                         samples[i].frameIndex - samples[i - 1].frameIndex - 1 > missedFrames ||
                         !std::isfinite(times[i]) || !std::isfinite(times[i - 1]);
        if (cut) {
            runs.push_back({start, i - 1});
            start = i;
        }
    }
    return runs;
}

class RunSplitter {
public:
    RunSplitter(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                const SplitOptions& options)
        : samples_(samples), times_(times), options_(options)
    {
    }

    // Contact starts within first..last, sorted.
    std::vector<int> contacts(int first, int last)
    {
        std::vector<int> found = hinted(first, last);
        // Splitting finds a contact where one quadratic fails, but while a stretch
        // still holds several contacts its best single split can fall between them;
        // so every contact is tested again between its neighbours, and the stretches
        // left are split again, until nothing changes.
        for (int round = 0; round < kMaxRounds; ++round) {
            const std::vector<int> before = found;
            found = prune(first, last, found);
            found = splitAll(first, last, found);
            found = prune(first, last, found);
            found = resolveShort(first, last, found);
            if (found == before)
                break;
        }
        return found;
    }

private:
    static constexpr int kMaxRounds = 10;
    static constexpr int kRefineReach = 2;

    // The hinted contacts, each refined to the best split near it.
    std::vector<int> hinted(int first, int last)
    {
        std::vector<int> found;
        for (int hint : options_.hintFrames) {
            const auto at = std::lower_bound(samples_.begin() + first, samples_.begin() + last + 1, hint,
                                             [](const MotionSample& s, int frame) { return s.frameIndex < frame; });
            const int index = static_cast<int>(at - samples_.begin());
            if (index > first && index <= last)
                found.push_back(index);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return prune(first, last, found);
    }

    // Each contact tested between its neighbours within reach of where it is, moved to
    // the best split there or dropped; repeated until every one stands.
    std::vector<int> prune(int first, int last, std::vector<int> found)
    {
        bool changed = true;
        while (changed) {
            changed = false;
            for (std::size_t j = 0; j < found.size(); ++j) {
                const int a = j == 0 ? first : found[j - 1];
                const int b = j + 1 == found.size() ? last : found[j + 1] - 1;
                const SplitTest test = testSplit(samples_, times_, a, b, found[j] - kRefineReach,
                                                 found[j] + kRefineReach, options_.noisePx);
                if (!test.contact) {
                    found.erase(found.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                    break;
                }
                if (test.index != found[j]) {
                    found[j] = test.index;
                    changed = true;
                }
            }
        }
        return found;
    }

    // The residual squares of the flights over the noise variance, plus the
    // change-point penalty for each contact.
    double penalisedCost(int first, int last, const std::vector<int>& found, double variance) const
    {
        const int n = last - first + 1;
        return squaresOf(first, last, found) / variance + static_cast<double>(found.size()) * 7.0 * std::log(2.0 * n);
    }

    // The residual squares of the flights the contacts cut first..last into.
    double squaresOf(int first, int last, const std::vector<int>& found) const
    {
        double squares = 0.0;
        int start = first;
        for (std::size_t j = 0; j <= found.size(); ++j) {
            const int end = j < found.size() ? found[j] - 1 : last;
            QuadraticSums sums((times_[start] + times_[end]) / 2.0, samples_[start].centre);
            for (int i = start; i <= end; ++i)
                sums.add(times_[i], samples_[i].centre);
            if (const std::optional<QuadraticPair> fit = sums.fit())
                squares += fit->squares;
            if (j < found.size())
                start = found[j];
        }
        return squares;
    }

    // A flight too short to be split on its own holds the contacts at its ends where
    // the search left them, not where they belong: near a bounce, three points can be
    // cut off and fitted exactly. Each such flight loses one of its contacts when that,
    // with its neighbours refined again, costs less.
    std::vector<int> resolveShort(int first, int last, std::vector<int> found)
    {
        const int n = last - first + 1;
        for (int attempt = 0; attempt < n; ++attempt) {
            bool changed = false;
            for (std::size_t j = 0; j <= found.size() && !changed; ++j) {
                const int start = j == 0 ? first : found[j - 1];
                const int end = j < found.size() ? found[j] - 1 : last;
                if (end - start + 1 >= 2 * kMinFlightPoints)
                    continue;
                // The noise as the points show it, or the flights' own scatter when larger.
                const int freedom = std::max(1, 2 * n - 6 * static_cast<int>(found.size() + 1));
                const double variance =
                    std::max(options_.noisePx * options_.noisePx, squaresOf(first, last, found) / freedom);
                std::vector<int> best = found;
                double bestCost = penalisedCost(first, last, found, variance);
                // Drop the contact at the flight's start (j - 1) or end (j).
                for (std::size_t drop : {j - 1, j}) {
                    if (drop >= found.size())
                        continue;
                    std::vector<int> fewer = found;
                    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(drop));
                    fewer = prune(first, last, fewer);
                    const double cost = penalisedCost(first, last, fewer, variance);
                    if (cost < bestCost) {
                        bestCost = cost;
                        best = fewer;
                    }
                }
                if (best != found) {
                    found = best;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
        return found;
    }

    // Every stretch between contacts split again by binary segmentation.
    std::vector<int> splitAll(int first, int last, const std::vector<int>& known)
    {
        std::vector<int> found = known;
        std::vector<std::pair<int, int>> pending;
        int start = first;
        for (int index : known) {
            pending.push_back({start, index - 1});
            start = index;
        }
        pending.push_back({start, last});
        while (!pending.empty()) {
            const auto [a, b] = pending.back();
            pending.pop_back();
            const SplitTest test = testSplit(samples_, times_, a, b, a, b + 1, options_.noisePx, false);
            if (!test.contact)
                continue;
            found.push_back(test.index);
            pending.push_back({a, test.index - 1});
            pending.push_back({test.index, b});
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    const std::vector<MotionSample>& samples_;
    const std::vector<double>& times_;
    const SplitOptions& options_;
};

} // namespace

SplitTest testSplit(const std::vector<MotionSample>& samples, const std::vector<double>& times, int first,
                    int last, int from, int to, double noisePx, bool ownScatter)
{
    SplitTest best;
    const int n = last - first + 1;
    from = std::max(from, first + kMinFlightPoints);
    to = std::min(to, last - kMinFlightPoints + 1);
    if (n < 2 * kMinFlightPoints || from > to)
        return best;

    const double origin = (times[first] + times[last]) / 2.0;
    const cv::Point2d centre = samples[first].centre;
    // Left sums for every prefix, right sums for every suffix.
    std::vector<QuadraticSums> left(n + 1, QuadraticSums(origin, centre));
    std::vector<QuadraticSums> right(n + 1, QuadraticSums(origin, centre));
    for (int i = 0; i < n; ++i) {
        left[i + 1] = left[i];
        left[i + 1].add(times[first + i], samples[first + i].centre);
    }
    for (int i = n - 1; i >= 0; --i) {
        right[i] = right[i + 1];
        right[i].add(times[first + i], samples[first + i].centre);
    }
    const std::optional<QuadraticPair> whole = left[n].fit();
    if (!whole)
        return best;

    double bestSquares = 0.0;
    bool found = false;
    std::optional<QuadraticPair> bestLeft, bestRight;
    for (int k = from; k <= to; ++k) {
        const std::optional<QuadraticPair> l = left[k - first].fit();
        const std::optional<QuadraticPair> r = right[k - first].fit();
        if (!l || !r)
            continue;
        const double squares = l->squares + r->squares;
        if (!found || squares < bestSquares) {
            found = true;
            bestSquares = squares;
            best.index = k;
            bestLeft = l;
            bestRight = r;
        }
    }
    if (!found)
        return best;

    // The noise as the points show it, or the two fits' own scatter when that is
    // larger: a path that no quadratic pair follows closely raises the bar.
    const int freedom = 2 * n - 12;
    double variance = noisePx * noisePx;
    if (ownScatter && freedom > 0)
        variance = std::max(variance, bestSquares / freedom);
    best.statistic = (whole->squares - bestSquares) / variance;
    best.threshold = 7.0 * std::log(2.0 * n);

    const double t = (times[best.index - 1] + times[best.index]) / 2.0;
    const cv::Point2d jump = velocityAt(*bestRight, t) - velocityAt(*bestLeft, t);
    const double jumpVariance =
        variance * (velocityVarianceFactor(*bestLeft, t) + velocityVarianceFactor(*bestRight, t));
    best.jumpZ = cv::norm(jump) / std::sqrt(2.0 * jumpVariance);
    best.contact = best.statistic > best.threshold && best.jumpZ > kJumpZ;
    return best;
}

std::vector<FlightSpan> splitFlights(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                                     const std::vector<int>& segments, const SplitOptions& options)
{
    std::vector<FlightSpan> flights;
    if (samples.empty())
        return flights;
    RunSplitter splitter(samples, times, options);
    for (const auto& [first, last] : gapFreeRuns(samples, times, segments, options.missedFrames)) {
        int start = first;
        bool contact = false;
        if (options.contacts) {
            for (int index : splitter.contacts(first, last)) {
                flights.push_back(FlightSpan{start, index - 1, contact});
                start = index;
                contact = true;
            }
        }
        flights.push_back(FlightSpan{start, last, contact});
    }
    return flights;
}

} // namespace bt
