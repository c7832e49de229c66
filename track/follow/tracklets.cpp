#include "track/follow/tracklets.h"

#include "track/follow/bounces.h"
#include "track/follow/frame_view.h"
#include "track/follow/point_distance.h"
#include "track/follow/upper_median.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// Points a motion is fitted over at a tracklet's end: enough to see the acceleration,
// few enough to follow a turning path.
constexpr std::size_t kFitPoints = 6;
// Frames either side of a point whose neighbours judge how smoothly it lies.
constexpr int kSmoothWindow = 4;
// The share of the speed by which a streak's centre may wander along it.
constexpr float kBlurWander = 0.1f;
// Points beyond the three any parabola fits at which a tracklet's motion is about two
// thirds proven.
constexpr float kProvenPoints = 3.0f;
// Points from which a tracklet's motion is known well enough to predict the frame before it.
constexpr std::size_t kLeastPointsForMotion = 3;
// The per-frame stage found its pick by the motion model; it is at least this ball-like.
constexpr float kFollowedScore = 0.8f;

// 1 up to `good`, falling to 0 at twice `good`.
float ramp(float value, float good)
{
    if (good <= 0.0f)
        return value <= 0.0f ? 1.0f : 0.0f;
    return std::min(1.0f, std::max(0.0f, 2.0f - value / good));
}

float pointScore(const BallCandidate& candidate)
{
    return candidate.source == CandidateSource::Followed ? std::max(candidate.score, kFollowedScore)
                                                         : candidate.score;
}

// The share of a ring (`sectors`) around point `i` that moves, leaving out the three
// eighths behind the ball, where its own trail and the background model's lag lie; all of
// `whole`, the share of all of it, when the ball does not move.
float shareAhead(const Tracklet& tracklet, std::size_t i, std::uint32_t sectors, float whole)
{
    const std::size_t n = tracklet.centres.size();
    const cv::Point2f step = tracklet.centres[std::min(i + 1, n - 1)].centre - tracklet.centres[i > 0 ? i - 1 : 0].centre;
    if (norm(step) <= 0.0f)
        return whole;
    double behind = std::atan2(-step.y, -step.x);
    if (behind < 0.0)
        behind += 2.0 * CV_PI;
    const double eighth = 2.0 * CV_PI / kRingSectors;
    const int centre = std::min(kRingSectors - 1, static_cast<int>(behind / eighth));
    float sum = 0.0f;
    int counted = 0;
    for (int k = 0; k < kRingSectors; ++k) {
        const int apart = std::min((k - centre + kRingSectors) % kRingSectors, (centre - k + kRingSectors) % kRingSectors);
        if (apart <= 1)
            continue;
        sum += sectorShare(sectors, k);
        ++counted;
    }
    return counted > 0 ? sum / static_cast<float>(counted) : whole;
}

float surroundAhead(const Tracklet& tracklet, std::size_t i, const BallCandidate& candidate)
{
    return shareAhead(tracklet, i, candidate.ringSectors, candidate.surround);
}

// The same for the outer ring.
float outerAhead(const Tracklet& tracklet, std::size_t i, const BallCandidate& candidate)
{
    float all = 0.0f;
    for (int k = 0; k < kRingSectors; ++k)
        all += outerShare(candidate, k);
    return shareAhead(tracklet, i, candidate.outerSectors, all / static_cast<float>(kRingSectors));
}

// The wobble a path shows at rest, px, and the points from which a tracklet's wobble is
// judged: fewer, across a bounce, fit no parabola well.
constexpr float kWobblePixels = 0.5f;
constexpr int kWobbleJudgedFrom = 7;
// How much farther a hopping ball strays up and down from a smooth path than sideways:
// its straying then lies within about 14 degrees of the plumb line.
constexpr float kHopUpright = 4.0f;
// The share of its sideways travel by which a run going one way ends farther along: the
// rest is its centre's jitter from frame to frame.
constexpr float kOneWayShare = 0.8f;
// Half of a disc changed, the change's scale being 0..255.
constexpr float kHalfChanged = 127.5f;
// The least extent of a slow smooth tracklet, in diameters: less stays in place.
constexpr float kSwingExtentDiameters = 0.5f;
// Points apart over which a tracklet's travel is measured for wandering.
constexpr std::size_t kTravelSteps = 3;
// Fewest partial views in a row at a run's end that are judged apart from it.
constexpr std::size_t kLeastPartialPoints = 2;
// Steps over which the ball's speed is averaged to tell whether it is at rest.
constexpr std::size_t kStillRunSteps = 5;

// A ball hopping along a floor keeps its horizontal motion through every contact; only
// its height changes sharply there. A hand, a head or leaves wobble both ways. So a run
// whose centre strays from a smooth path (by `across` sideways and `upright` up and down
// at its points) within a few degrees of the plumb line, no farther than a ball's jitter
// allows (`allowed`), and keeps its sideways motion as smooth as a ball's, one way, over
// a diameter or more, hops: it is judged by that sideways motion, and goes somewhere
// however short its hops. A net or a branch swaying comes back.
bool hopsAlongAFloor(const Tracklet& tracklet, const std::vector<float>& across, const std::vector<float>& upright,
                     float allowed, const FollowOptions& options)
{
    std::vector<float> sideways;
    float sidewaysTravel = 0.0f;
    for (std::size_t i = 1; i < tracklet.points.size(); ++i) {
        const float step = std::abs(tracklet.centres[i].centre.x - tracklet.centres[i - 1].centre.x);
        sidewaysTravel += step;
        sideways.push_back(step / static_cast<float>(tracklet.points[i].frame - tracklet.points[i - 1].frame));
    }
    const float acrossWobble = upperMedian(across);
    const float uprightWobble = upperMedian(upright);
    const float acrossAllowed = static_cast<float>(options.wobbleSpeedShare) * upperMedian(sideways) + kWobblePixels;
    const float acrossExtent = std::abs(tracklet.centres.back().centre.x - tracklet.centres.front().centre.x);
    return acrossWobble <= acrossAllowed && uprightWobble >= kHopUpright * acrossWobble && uprightWobble <= allowed &&
           acrossExtent >= tracklet.diameter && acrossExtent >= kOneWayShare * sidewaysTravel;
}

struct Link {
    float cost;
    std::size_t tracklet;
    std::size_t candidate;
};

// Cuts `tracklet` where the ball comes to rest or starts from rest (a run of steps slower
// than the rest speed), so that a stretch at rest is judged on its own.
void splitAtRest(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options,
                 std::vector<Tracklet>& pieces)
{
    // A point is at rest when the ball strays less than the rest speed allows over the
    // steps around it: the centre's own noise does not add up over a few frames.
    const std::size_t n = tracklet.points.size();
    std::vector<bool> still(n, false);
    for (std::size_t i = kStillRunSteps; i < n; ++i) {
        const std::size_t j = i - kStillRunSteps;
        const float frames = static_cast<float>(tracklet.points[i].frame - tracklet.points[j].frame);
        float reach = 0.0f; // farthest from where the window starts: a swing's turn goes out and back
        for (std::size_t k = j + 1; k <= i; ++k)
            reach = std::max(reach, distance(tracklet.centres[k].centre, tracklet.centres[j].centre));
        const float speed = reach / frames;
        if (speed < static_cast<float>(options.restSpeedDiameters) * candidateOf(clip, tracklet.points[i]).diameter)
            for (std::size_t k = j; k <= i; ++k)
                still[k] = true;
    }
    // A ball long at rest is part of the model's background and only its look finds it:
    // a blob the model sees in its still place once its look is no longer found there is
    // the background the ball uncovered as it left (or something else changing there),
    // so it is judged apart. A ball come to rest is seen by the model first, until it is
    // absorbed, and where its look is found too it is still there.
    const auto byLook = [&](std::size_t i) {
        return candidateOf(clip, tracklet.points[i]).source == CandidateSource::Appearance;
    };
    const auto lookFound = [&](std::size_t i) {
        const BallCandidate& at = candidateOf(clip, tracklet.points[i]);
        for (const BallCandidate& c : clip.frame(tracklet.points[i].frame))
            if (c.source == CandidateSource::Appearance && std::hypot(c.x - at.x, c.y - at.y) <= at.diameter / 2.0f)
                return true;
        return false;
    };
    const auto leftBehind = [&](std::size_t i) { return byLook(i - 1) && !byLook(i) && !lookFound(i); };
    std::size_t from = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        if (i < n && still[i] == still[i - 1] && !(still[i] && leftBehind(i)))
            continue;
        pieces.push_back(pieceOf(tracklet, from, i));
        from = i;
    }
}

} // namespace

const BallCandidate& candidateOf(const ClipCandidates& clip, const TrackletPoint& point)
{
    return clip.frame(point.frame)[static_cast<std::size_t>(point.index)];
}

float sizeChange(float a, float b)
{
    return std::abs(a - b) / std::max({a, b, 1.0f});
}

float partialBelow(const std::vector<float>& diameters, const FollowOptions& options)
{
    return (1.0f - static_cast<float>(options.maxSizeChange)) * upperMedian(diameters);
}

float jitterAllowance(float diameter, float speed, const FollowOptions& options)
{
    return static_cast<float>(options.jitterDiameterShare) * diameter + 1.0f + kBlurWander * speed;
}

Tracklet pieceOf(const Tracklet& tracklet, std::size_t first, std::size_t last)
{
    Tracklet piece;
    piece.points.assign(tracklet.points.begin() + static_cast<std::ptrdiff_t>(first),
                        tracklet.points.begin() + static_cast<std::ptrdiff_t>(last));
    piece.centres.assign(tracklet.centres.begin() + static_cast<std::ptrdiff_t>(first),
                         tracklet.centres.begin() + static_cast<std::ptrdiff_t>(last));
    return piece;
}

float colourChange(const BallCandidate& a, const BallCandidate& b)
{
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a.colour[c]) - int(b.colour[c])));
    return static_cast<float>(largest);
}

float linkGate(float diameter, float speed, int framesAhead, const FollowOptions& options)
{
    const float ahead = static_cast<float>(std::max(1, framesAhead));
    const float still = static_cast<float>(options.linkPixels + options.linkDiameterShare * diameter);
    return still * (1.0f + 0.5f * (ahead - 1.0f)) + static_cast<float>(options.linkSpeedShare) * speed * ahead;
}

bool sameLook(const BallCandidate& a, const BallCandidate& b, const FollowOptions& options)
{
    return sizeChange(a.diameter, b.diameter) <= options.maxSizeChange &&
           colourChange(a, b) <= options.maxColourChange;
}

bool looksAlike(const Tracklet& a, const BallCandidate& end, const Tracklet& b, const BallCandidate& start,
                const FollowOptions& options)
{
    return sizeChange(a.diameter, b.diameter) <= options.maxSizeChange &&
           colourChange(end, start) <= options.maxColourChange;
}

LocalMotion endMotion(const Tracklet& tracklet)
{
    const std::size_t n = tracklet.centres.size();
    const std::size_t first = n > kFitPoints ? n - kFitPoints : 0;
    return fitLocalMotion(tracklet.centres, first, n, tracklet.lastFrame());
}

LocalMotion startMotion(const Tracklet& tracklet, std::size_t from)
{
    const std::size_t n = tracklet.centres.size();
    return fitLocalMotion(tracklet.centres, from, std::min(n, from + kFitPoints), tracklet.points[from].frame);
}

namespace {

// Whether judged `tracklet` falls freely over `freeFallPoints` or more, at an acceleration
// of at least `freeFallDiameters` of its ball's diameter a second squared; never where
// the clip's frame rate is unknown.
bool fallsLikeABall(const Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options)
{
    const double rate = clip.frameRate();
    if (rate <= 0.0 || static_cast<int>(tracklet.points.size()) < options.freeFallPoints)
        return false;
    const double perSecond = static_cast<double>(fallAcceleration(tracklet, options)) * rate * rate;
    return perSecond > 0.0 && perSecond >= options.freeFallDiameters * static_cast<double>(tracklet.diameter);
}

// A run's first and last points that show only part of its ball (entering the picture,
// the crescent a slow ball uncovered): smaller than its ball by more than a ball's size
// changes from frame to frame. The path reports none of them at a segment's ends, so they
// are judged apart from the whole views: counted with them, they would buy the run frames
// it does not report, from a run that has the whole ball there.
void splitPartialEnds(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options,
                      std::vector<Tracklet>& pieces)
{
    const std::size_t n = tracklet.points.size();
    std::vector<float> diameters;
    for (const TrackletPoint& point : tracklet.points)
        diameters.push_back(candidateOf(clip, point).diameter);
    const float partial = partialBelow(diameters, options);
    std::size_t first = 0;
    while (first < n && diameters[first] < partial)
        ++first;
    std::size_t last = n;
    while (last > first && diameters[last - 1] < partial)
        --last;
    // One smaller blob is the mask's own noise (a blob that lost an edge to the threshold);
    // a ball entering the picture or uncovering crescents shows part of itself for frames.
    if (first < kLeastPartialPoints)
        first = 0;
    if (n - last < kLeastPartialPoints)
        last = n;
    if (first == n || (first == 0 && last == n)) {
        pieces.push_back(std::move(tracklet));
        return;
    }
    if (first > 0)
        pieces.push_back(pieceOf(tracklet, 0, first));
    pieces.push_back(pieceOf(tracklet, first, last));
    if (last < n)
        pieces.push_back(pieceOf(tracklet, last, n));
}

// A tracklet begins where its first step could not be told from the others: with no
// speed known, the nearest candidate won, and the ball's own first frames may have gone
// to something beside it. Once a run's motion is known, the frame before it is predicted:
// a candidate there that no tracklet holds, within the jitter a ball's centre shows and
// of the run's size and colour, is where the ball was. Only runs worth reporting are led
// back, and each is judged again with what it gained.
void leadBack(std::vector<Tracklet>& tracklets, const ClipCandidates& clip, const FollowOptions& options)
{
    std::vector<std::vector<bool>> held(static_cast<std::size_t>(clip.frameCount()));
    for (int frame = 0; frame < clip.frameCount(); ++frame)
        held[static_cast<std::size_t>(frame)].assign(clip.frame(frame).size(), false);
    for (const Tracklet& tracklet : tracklets)
        for (const TrackletPoint& point : tracklet.points)
            held[static_cast<std::size_t>(point.frame)][static_cast<std::size_t>(point.index)] = true;
    for (Tracklet& tracklet : tracklets) {
        if (tracklet.value <= 0.0f || tracklet.points.size() < kLeastPointsForMotion)
            continue;
        const std::size_t before = tracklet.points.size();
        while (tracklet.firstFrame() > 0) {
            const int frame = tracklet.firstFrame() - 1;
            const BallCandidate& first = candidateOf(clip, tracklet.points.front());
            const LocalMotion motion = startMotion(tracklet);
            const cv::Point2f predicted = motion.at(frame);
            const float speed = norm(motion.velocityAt(tracklet.firstFrame()));
            const float allowed = jitterAllowance(first.diameter, speed, options);
            const FrameCandidates& candidates = clip.frame(frame);
            std::vector<bool>& taken = held[static_cast<std::size_t>(frame)];
            std::size_t nearest = candidates.size();
            float nearestDistance = allowed;
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                const BallCandidate& candidate = candidates[j];
                const float d = distance(cv::Point2f(candidate.x, candidate.y), predicted);
                if (taken[j] || d > nearestDistance || !sameLook(candidate, first, options))
                    continue;
                nearest = j;
                nearestDistance = d;
            }
            if (nearest == candidates.size())
                break;
            taken[nearest] = true;
            const BallCandidate& candidate = candidates[nearest];
            tracklet.points.insert(tracklet.points.begin(), TrackletPoint{frame, static_cast<int>(nearest)});
            tracklet.centres.insert(tracklet.centres.begin(), TimedPoint{frame, cv::Point2f(candidate.x, candidate.y)});
        }
        if (tracklet.points.size() > before)
            judgeTracklet(tracklet, clip, options);
    }
}

} // namespace

std::vector<Tracklet> buildTracklets(const ClipCandidates& clip, const FollowOptions& options)
{
    std::vector<Tracklet> open;
    std::vector<Tracklet> done;
    std::vector<Link> links;
    for (int frame = 0; frame < clip.frameCount(); ++frame) {
        // A tracklet that has missed more frames than allowed is over.
        for (std::size_t k = 0; k < open.size();) {
            if (open[k].lastFrame() < frame - 1 - options.linkGapFrames) {
                done.push_back(std::move(open[k]));
                open[k] = std::move(open.back());
                open.pop_back();
            } else {
                ++k;
            }
        }
        const FrameCandidates& candidates = clip.frame(frame);
        links.clear();
        for (std::size_t k = 0; k < open.size(); ++k) {
            const Tracklet& tracklet = open[k];
            const BallCandidate& last = candidateOf(clip, tracklet.points.back());
            cv::Point2f predicted = tracklet.centres.back().centre;
            float gate = static_cast<float>(options.firstStepDiameters) * last.diameter;
            if (tracklet.points.size() >= 2) {
                const LocalMotion motion = endMotion(tracklet);
                predicted = motion.at(frame);
                gate = linkGate(last.diameter, norm(motion.velocityAt(tracklet.lastFrame())),
                                frame - tracklet.lastFrame(), options);
            }
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                const BallCandidate& candidate = candidates[j];
                const float d = distance(cv::Point2f(candidate.x, candidate.y), predicted);
                if (d > gate || !sameLook(candidate, last, options))
                    continue;
                links.push_back(Link{d / gate, k, j});
            }
        }
        // The closest fits first: each tracklet takes one candidate, each candidate joins one.
        std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.cost < b.cost; });
        std::vector<bool> trackletTaken(open.size(), false);
        std::vector<bool> candidateTaken(candidates.size(), false);
        for (const Link& link : links) {
            if (trackletTaken[link.tracklet] || candidateTaken[link.candidate])
                continue;
            trackletTaken[link.tracklet] = true;
            candidateTaken[link.candidate] = true;
            Tracklet& tracklet = open[link.tracklet];
            const BallCandidate& candidate = candidates[link.candidate];
            tracklet.points.push_back(TrackletPoint{frame, static_cast<int>(link.candidate)});
            tracklet.centres.push_back(TimedPoint{frame, cv::Point2f(candidate.x, candidate.y)});
        }
        for (std::size_t j = 0; j < candidates.size(); ++j) {
            if (candidateTaken[j])
                continue;
            Tracklet tracklet;
            tracklet.points.push_back(TrackletPoint{frame, static_cast<int>(j)});
            tracklet.centres.push_back(TimedPoint{frame, cv::Point2f(candidates[j].x, candidates[j].y)});
            open.push_back(std::move(tracklet));
        }
    }
    for (Tracklet& tracklet : open)
        done.push_back(std::move(tracklet));

    std::vector<Tracklet> flights;
    for (Tracklet& tracklet : done) {
        std::vector<Tracklet> pieces = flightsOf(tracklet, clip, options);
        if (pieces.empty())
            flights.push_back(std::move(tracklet));
        for (Tracklet& piece : pieces)
            flights.push_back(std::move(piece));
    }
    std::vector<Tracklet> pieces;
    for (Tracklet& tracklet : flights)
        splitAtRest(tracklet, clip, options, pieces);
    std::vector<Tracklet> wholes;
    for (Tracklet& tracklet : pieces)
        splitPartialEnds(tracklet, clip, options, wholes);
    std::vector<Tracklet> kept;
    for (Tracklet& tracklet : wholes) {
        if (static_cast<int>(tracklet.points.size()) < std::max(1, options.minTrackletPoints))
            continue;
        judgeTracklet(tracklet, clip, options);
        kept.push_back(std::move(tracklet));
    }
    leadBack(kept, clip, options);
    std::sort(kept.begin(), kept.end(), [](const Tracklet& a, const Tracklet& b) {
        return a.firstFrame() != b.firstFrame() ? a.firstFrame() < b.firstFrame() : a.lastFrame() < b.lastFrame();
    });
    believeBounces(kept, clip, options);
    return kept;
}

void judgeTracklet(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options)
{
    const std::size_t n = tracklet.points.size();
    std::vector<float> diameters;
    std::vector<float> changes;
    std::vector<float> speeds;
    std::vector<float> surrounds;
    std::vector<float> outers; // of the candidates measured on the mask alone
    int foreground = 0;
    int learned = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const BallCandidate& candidate = candidateOf(clip, tracklet.points[i]);
        diameters.push_back(candidate.diameter);
        learned += candidate.source == CandidateSource::Learned ? 1 : 0;
        surrounds.push_back(surroundAhead(tracklet, i, candidate));
        if (candidate.source != CandidateSource::Appearance) {
            ++foreground;
            changes.push_back(candidate.motion);
            outers.push_back(outerAhead(tracklet, i, candidate));
        }
        if (i > 0)
            speeds.push_back(distance(tracklet.centres[i].centre, tracklet.centres[i - 1].centre) /
                             static_cast<float>(tracklet.points[i].frame - tracklet.points[i - 1].frame));
    }
    const float diameter = upperMedian(diameters);
    tracklet.diameter = diameter;
    std::vector<float> deviations;
    for (float d : diameters)
        deviations.push_back(std::abs(d - diameter));
    const float spread = upperMedian(deviations) / std::max(diameter, 1.0f);
    const float sizePlausibility = ramp(spread, static_cast<float>(options.sizeSpread));

    // Each point against the motion its neighbours fit without it.
    std::vector<float> residuals;
    std::vector<float> across;   // their horizontal parts
    std::vector<float> upright;  // and their vertical parts
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<TimedPoint> neighbours;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && std::abs(tracklet.points[j].frame - tracklet.points[i].frame) <= kSmoothWindow)
                neighbours.push_back(tracklet.centres[j]);
        if (neighbours.size() < 3)
            continue;
        const LocalMotion fit = fitLocalMotion(neighbours, 0, neighbours.size(), tracklet.points[i].frame);
        residuals.push_back(distance(fit.position, tracklet.centres[i].centre));
        across.push_back(std::abs(fit.position.x - tracklet.centres[i].centre.x));
        upright.push_back(std::abs(fit.position.y - tracklet.centres[i].centre.y));
    }
    const float speed = upperMedian(speeds);
    const float scatter = upperMedian(residuals);
    const float change = upperMedian(changes);
    const float allowed = jitterAllowance(diameter, speed, options);
    const float jitterPlausibility = residuals.empty() ? 1.0f : ramp(scatter, allowed);
    // And against its own travel: a ball's path wobbles by a small share of how far it
    // goes in a frame; a hand, a head or a shoulder moving about wobbles as much as it goes.
    // The appearance pass finds the ball on a view scaled down to a few pixels' radius,
    // so its centres lie on that view's grid: a slow ball's wobble by half a step of it.
    const int byLook = static_cast<int>(n) - foreground;
    const float grid = 2 * byLook > static_cast<int>(n)
                           ? viewScaleFor(diameter / 2.0f, static_cast<float>(options.appearanceViewRadius))
                           : 0.0f;
    const float wobbleAllowed =
        std::max(static_cast<float>(options.wobbleSpeedShare) * speed, grid / 2.0f) + kWobblePixels;
    const bool judgedForWobble = !residuals.empty() && static_cast<int>(n) >= kWobbleJudgedFrom;
    const bool blobs = 2 * (foreground - learned) > static_cast<int>(n);
    const bool hops = judgedForWobble && blobs && hopsAlongAFloor(tracklet, across, upright, allowed, options);
    const float wobblePlausibility = !judgedForWobble || hops ? 1.0f : ramp(scatter, wobbleAllowed);

    // A foreground blob that creeps slower than a few hundredths of its own size a frame
    // hovers: the background model absorbs a ball that slow (its inside looks the same
    // from one frame to the next), and a ball at rest it does not see at all, so what it
    // keeps seeing there is something changing in place (leaves, a net, cloth, a person).
    cv::Point2f low = tracklet.centres.front().centre;
    cv::Point2f high = low;
    for (const TimedPoint& point : tracklet.centres) {
        low = cv::Point2f(std::min(low.x, point.centre.x), std::min(low.y, point.centre.y));
        high = cv::Point2f(std::max(high.x, point.centre.x), std::max(high.y, point.centre.y));
    }
    const float extent = std::max(high.x - low.x, high.y - low.y);
    const bool mostlyForeground = 2 * foreground > static_cast<int>(n);
    // The same for a foreground blob that wanders slowly about one spot: it goes nowhere,
    // as no ball in flight, rolling or swinging does. A blob's speed is taken over a few
    // frames, so that the mask's jitter from frame to frame does not pass for travel; a
    // learned detector's centres do not jitter with the mask, and keep their own steps.
    std::vector<float> travel;
    for (std::size_t i = 0; i + kTravelSteps < n; ++i)
        travel.push_back(distance(tracklet.centres[i + kTravelSteps].centre, tracklet.centres[i].centre) /
                         static_cast<float>(tracklet.points[i + kTravelSteps].frame - tracklet.points[i].frame));
    const float travelSpeed = travel.empty() || 2 * learned > static_cast<int>(n) ? speed : upperMedian(travel);
    const bool wanders = !hops && travelSpeed < static_cast<float>(options.wanderSpeedDiameters) * diameter &&
                         extent < static_cast<float>(options.wanderExtentDiameters) * diameter;
    // A slow run that moves as smoothly as a ball does (judged from enough points to
    // tell) across more than that is no shimmer in place: a ball rolling slowly over a
    // table, which the model has not yet taken into the background where it arrives.
    // Both are what the background model's blobs show; a learned detector's candidates
    // are judged by their own steps.
    const bool steady = blobs && judgedForWobble && scatter <= wobbleAllowed;
    const bool crosses = steady && extent >= static_cast<float>(options.wanderExtentDiameters) * diameter;
    const bool slow = !crosses && (speed < static_cast<float>(options.stillSpeedDiameters) * diameter || wanders);
    // Nor is one that moves smoothly and goes half its size while the model sees its
    // edges and not its inside (it covers its own colours from frame to frame): a slow
    // pendulum's bob. Leaves, a net or a shimmer jitter; a blob staying within half its
    // size changes in place. The path believes it only where it swings back.
    const bool swings = steady && change < kHalfChanged && extent >= kSwingExtentDiameters * diameter;
    tracklet.swingOnly = mostlyForeground && slow && swings;
    const bool hovers = mostlyForeground && slow && !swings;
    const float placePlausibility = hovers ? 0.0f : 1.0f;
    // A ball flies free: the ring around it is background. A part of a larger mover (an
    // arm, a body, a swinging net, leaves) has the rest of that mover around it.
    const float surround = upperMedian(surrounds);
    // Out to two diameters as well: a part of a hand, an arm or a body has the rest of it
    // there, while a ball in flight, rolling or swinging has the scene behind it.
    const float outer = upperMedian(outers);
    tracklet.measures = TrackletMeasures{spread, scatter, speed, extent, change, surround, outer};
    // Unless it falls freely for long, at a ball's gravity: nothing held by a hand or hung
    // from a rim falls so. Then what moves right around it (the ball's own trail merged
    // with lines drawn on the picture, a shadow passing) says nothing against it; farther
    // out, a body falling with its head in a jump still has the rest of it.
    const bool fallsFreely = fallsLikeABall(tracklet, clip, options);
    const float freePlausibility = fallsFreely ? 1.0f : ramp(surround, static_cast<float>(options.surroundShare));
    const float clearPlausibility = ramp(outer, static_cast<float>(options.outerSurroundShare));
    // Three points always fit a parabola: a short tracklet has shown little of a ball's motion.
    const float lengthPlausibility =
        1.0f - std::exp(-static_cast<float>(std::max(0, static_cast<int>(n) - 2)) / kProvenPoints);

    tracklet.lookPlausibility = sizePlausibility * freePlausibility * clearPlausibility;
    tracklet.plausibility =
        tracklet.lookPlausibility * jitterPlausibility * wobblePlausibility * placePlausibility * lengthPlausibility;
    weighPoints(tracklet, clip, options);
}

void weighPoints(Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options)
{
    double value = 0.0;
    tracklet.pointValues.clear();
    for (const TrackletPoint& point : tracklet.points) {
        const double worth = pointScore(candidateOf(clip, point)) * tracklet.plausibility - options.pointEvidence;
        tracklet.pointValues.push_back(static_cast<float>(worth));
        value += worth;
    }
    tracklet.value = value;
}

} // namespace bt
