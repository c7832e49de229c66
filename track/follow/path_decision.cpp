#include "track/follow/path_decision.h"

#include "track/follow/point_distance.h"
#include "track/follow/tracklets.h"
#include "track/follow/upper_median.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bt {

namespace {

// A tracklet linked across two things swaps within a few frames of where the other ends.
constexpr int kMaxOverlapFrames = 5;
// A contact hides the ball for at most this many frames around the change.
constexpr int kContactGapFrames = 3;
// Velocities that differ by less than this share of the speed (plus the gate's share
// of the diameter) are one smooth motion; more is a contact.
constexpr float kSmoothVelocityShare = 0.5f;
// How far a ball may go while unseen, as a share of its speed, beyond two diameters.
constexpr float kReachSpeedShare = 1.5f;
constexpr float kReachDiameters = 2.0f;
// Points of a segment at which its confidence is about two thirds of the way up.
constexpr float kConfidencePoints = 6.0f;
// What a tracklet passing the user's point is worth: more than any clip can outweigh.
constexpr double kHintValue = 1e9;
// The diameter given to the user's point when no candidate shows the ball's size near it.
constexpr float kHintDiameter = 20.0f;
// Frames either side of the user's point searched for the ball's size and colour, and how
// far from the point, in its diameters a frame away, a candidate may be the same ball.
constexpr int kHintSizeFrames = 5;
constexpr float kHintReachDiameters = 4.0f;

enum class Join { None, Break, Smooth, Contact };

struct JoinResult {
    Join kind = Join::Break;
    bool allowed = true; // false: the two cannot be one ball
    double worth = 0.0;
    int contactFrame = 0;
    cv::Point2f contactAt;
};

// Whether `b` from its point `from` on has the colour of the ball its chain last showed,
// `ball` (none: the chain has shown none yet). Runs that show no ball (a person's parts,
// judged implausible) must not lead the path, a little change of colour at a time, from
// the ball to something else. Its size may have changed through them: a ball coming
// toward the camera grows while the rules doubt it.
bool looksLikeTheBall(const Tracklet* ball, const Tracklet& b, std::size_t from, const ClipCandidates& clip,
                      const FollowOptions& options)
{
    return !ball || colourChange(candidateOf(clip, ball->points.back()), candidateOf(clip, b.points[from])) <=
                        options.maxColourChange;
}

// Joins `a` to `b` from its point `from` on, the first after `a`'s last frame; `ball` is
// the last run of `a`'s chain worth reporting.
JoinResult judgeJoin(const Tracklet& a, const Tracklet& b, std::size_t from, const Tracklet* ball,
                     const ClipCandidates& clip, const FollowOptions& options)
{
    JoinResult result;
    const BallCandidate& end = candidateOf(clip, a.points.back());
    const BallCandidate& start = candidateOf(clip, b.points[from]);
    const int startFrame = b.points[from].frame;
    const int gap = startFrame - a.lastFrame();
    const LocalMotion before = endMotion(a);
    const LocalMotion after = startMotion(b, from);
    const float speed = std::max(norm(before.velocityAt(a.lastFrame())), norm(after.velocityAt(startFrame)));
    const float diameter = std::max(a.diameter, b.diameter);
    const bool alike = looksAlike(a, end, b, start, options) && looksLikeTheBall(ball, b, from, clip, options);
    if (alike) {
        // Where the two motions come closest, against the gate there.
        float bestRatio = std::numeric_limits<float>::max();
        int bestFrame = a.lastFrame();
        for (int frame = a.lastFrame(); frame <= startFrame; ++frame) {
            const int ahead = std::max(frame - a.lastFrame(), startFrame - frame);
            const float ratio = distance(before.at(frame), after.at(frame)) / linkGate(diameter, speed, ahead, options);
            if (ratio < bestRatio) {
                bestRatio = ratio;
                bestFrame = frame;
            }
        }
        if (bestRatio <= 1.0f) {
            const float turn = norm(before.velocityAt(bestFrame) - after.velocityAt(bestFrame));
            const float smooth = kSmoothVelocityShare * speed + static_cast<float>(options.linkDiameterShare) * diameter;
            if (turn <= smooth) {
                result.kind = Join::Smooth;
                result.worth = options.joinBonus;
                return result;
            }
            if (gap <= kContactGapFrames) {
                result.kind = Join::Contact;
                result.worth = options.contactBonus;
                result.contactFrame = std::min(bestFrame, a.lastFrame());
                result.contactAt = before.at(bestFrame);
                return result;
            }
        }
    }
    // Not one motion: the ball was lost between. A jump no unseen ball could make
    // within the gap is not the same ball.
    const float reach = kReachSpeedShare * speed * static_cast<float>(gap) + kReachDiameters * diameter;
    result.kind = Join::Break;
    result.allowed = alike;
    result.worth = distance(a.centres.back().centre, b.centres[from].centre) > reach ? -options.joinBonus : 0.0;
    return result;
}

// Whether most of `tracklet`'s points are a learned detector's.
bool mostlyLearned(const Tracklet& tracklet, const ClipCandidates& clip)
{
    int learned = 0;
    for (const TrackletPoint& point : tracklet.points)
        learned += candidateOf(clip, point).source == CandidateSource::Learned ? 1 : 0;
    return 2 * learned > static_cast<int>(tracklet.points.size());
}

// Whether `a`, which ends inside `b`, holds the same ball as `b` on every frame both
// have a point on (one at least): their centres within half a ball of each other.
bool sameBallWhereBoth(const Tracklet& a, const Tracklet& b)
{
    const float near = 0.5f * std::max(a.diameter, b.diameter);
    int shared = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        while (j < b.points.size() && b.points[j].frame < a.points[i].frame)
            ++j;
        if (j == b.points.size())
            break;
        if (b.points[j].frame != a.points[i].frame)
            continue;
        if (distance(a.centres[i].centre, b.centres[j].centre) > near)
            return false;
        ++shared;
    }
    return shared > 0;
}

// Whether a ball of `diameter` centred at (`x`, `y`) is the one the user named: the
// named point lies within its radius.
bool holdsTheHint(const PathHints::BallAt& hint, float x, float y, float diameter)
{
    return distance(cv::Point2f(x, y), cv::Point2f(hint.x, hint.y)) <= diameter / 2.0f;
}

// Of the candidates on the user's frame that hold the user's point, the one centred
// nearest it: the user points at the ball's centre, and a larger blob around the ball (a
// hand holding it, the two merged) holds the point too. -1 for none.
int hintedCandidate(const ClipCandidates& clip, const PathHints::BallAt& hint)
{
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    const FrameCandidates& candidates = clip.frame(hint.frame);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const BallCandidate& c = candidates[i];
        const float d = distance(cv::Point2f(c.x, c.y), cv::Point2f(hint.x, hint.y));
        if (holdsTheHint(hint, c.x, c.y, c.diameter) && d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// Makes the user's point binding: the point of `tracklet` within the ball's radius of
// it is worth more than any clip can outweigh; a tracklet that holds the frame elsewhere
// (or misses it between two of its points) costs as much, unless cut after the frame.
// The user's word also settles what the rules could only judge: the tracklet through
// the point is the ball, however little like one its surroundings make it look (a hand
// around it, a line drawn over it), so its points count in full and are reported.
// `hinted` is the candidate on the user's frame the point names.
void weighHint(Tracklet& tracklet, const ClipCandidates& clip, const PathHints::BallAt& hint, int hinted,
               const FollowOptions& options)
{
    if (tracklet.firstFrame() > hint.frame || tracklet.lastFrame() < hint.frame)
        return;
    std::size_t lastUpTo = 0;
    for (std::size_t i = 0; i < tracklet.points.size(); ++i) {
        if (tracklet.points[i].frame > hint.frame)
            break;
        lastUpTo = i;
    }
    const TrackletPoint& point = tracklet.points[lastUpTo];
    const bool passes = point.frame == hint.frame && point.index == hinted;
    if (passes) {
        tracklet.plausibility = 1.0f;
        weighPoints(tracklet, clip, options);
    }
    tracklet.pointValues[lastUpTo] += static_cast<float>(passes ? kHintValue : -kHintValue);
}

// The path without the points at its segments' ends, and on either side of a segment's
// gaps, that show only part of the ball: entering or leaving the picture, going behind
// something or coming out, its blob is smaller than the segment's ball by more than a
// ball's size changes from frame to frame (or, blurred, its streak shorter than the
// segment's streak by as much), and its centre is not the ball's.
// `segmentStart` holds each segment's first point and, last, the number of points. The
// point on `userFrame`, where the user put the ball, stays.
BallPath withoutPartialEnds(const BallPath& path, const std::vector<std::size_t>& segmentStart,
                            const FollowOptions& options, int userFrame)
{
    BallPath kept;
    kept.frameCount = path.frameCount;
    kept.contacts = path.contacts;
    for (std::size_t s = 0; s + 1 < segmentStart.size(); ++s) {
        std::size_t first = segmentStart[s];
        std::size_t end = segmentStart[s + 1];
        std::vector<float> diameters;
        std::vector<float> lengths; // a streak's long side, never short of its width
        for (std::size_t i = first; i < end; ++i) {
            diameters.push_back(path.points[i].diameter);
            lengths.push_back(std::max(path.points[i].length, path.points[i].diameter));
        }
        const float partial = partialBelow(diameters, options);
        // A blurred ball's streak is as long as the ball and the way it went while the
        // shutter was open, which changes little from one frame to the next: a segment's
        // streak cut shorter than that shows part of the ball too.
        const bool streaks = upperMedian(lengths) > (1.0f + static_cast<float>(options.maxSizeChange)) *
                                                        upperMedian(diameters);
        const float partialStreak = partialBelow(lengths, options);
        const auto cut = [&](std::size_t i) {
            const PathPoint& point = path.points[i];
            const bool shorter = streaks && lengths[i - first] < partialStreak;
            return (point.diameter < partial || shorter) && point.frame != userFrame;
        };
        // The same where a segment's ball was lost for a frame or more: it went behind
        // something there, or came out. That is told from the background model's blobs; a
        // learned detector's box around a ball it sees again is no blob of what shows.
        const auto cutBesideGap = [&](std::size_t i) { return cut(i) && fromBackgroundModel(path.points[i].source); };
        std::vector<bool> dropped(end - first, false);
        for (std::size_t run = first; run < end;) {
            std::size_t runEnd = run + 1;
            while (runEnd < end && path.points[runEnd].frame == path.points[runEnd - 1].frame + 1)
                ++runEnd;
            for (std::size_t i = run; i < runEnd && (run == first ? cut(i) : cutBesideGap(i)); ++i)
                dropped[i - first] = true;
            for (std::size_t i = runEnd; i > run && (runEnd == end ? cut(i - 1) : cutBesideGap(i - 1)); --i)
                dropped[i - 1 - first] = true;
            run = runEnd;
        }
        for (std::size_t i = first; i < end; ++i)
            if (!dropped[i - first])
                kept.points.push_back(path.points[i]);
    }
    return kept;
}

} // namespace

ClipCandidates applyHints(const ClipCandidates& clip, const PathHints& hints)
{
    ClipCandidates hinted;
    hinted.setFrameRate(clip.frameRate());
    for (int frame = 0; frame < clip.frameCount(); ++frame) {
        FrameCandidates kept;
        for (const BallCandidate& c : clip.frame(frame)) {
            if (hints.area && !(c.x >= hints.area->x && c.x < hints.area->x + hints.area->width &&
                                c.y >= hints.area->y && c.y < hints.area->y + hints.area->height))
                continue;
            kept.push_back(c);
        }
        hinted.addFrame(kept);
    }
    if (!hints.ballAt || hints.ballAt->frame < 0 || hints.ballAt->frame >= clip.frameCount())
        return hinted;
    const PathHints::BallAt& at = *hints.ballAt;
    const cv::Point2f point(at.x, at.y);
    for (const BallCandidate& c : hinted.frame(at.frame))
        if (holdsTheHint(at, c.x, c.y, c.diameter))
            return hinted;
    // The ball's size and colour from the candidate nearest the point on the frames around it.
    BallCandidate given;
    given.diameter = kHintDiameter;
    float nearest = std::numeric_limits<float>::max();
    for (int frame = at.frame - kHintSizeFrames; frame <= at.frame + kHintSizeFrames; ++frame)
        for (const BallCandidate& c : hinted.frame(frame)) {
            const float d = distance(cv::Point2f(c.x, c.y), point);
            if (d < nearest && d < kHintReachDiameters * c.diameter * static_cast<float>(1 + std::abs(frame - at.frame))) {
                nearest = d;
                given = c;
            }
        }
    given.x = at.x;
    given.y = at.y;
    given.length = given.diameter;
    given.solidity = 1.0f;
    given.surround = 0.0f;
    given.ringSectors = 0;
    given.score = 1.0f;
    given.source = CandidateSource::Followed;
    hinted.addToFrame(at.frame, given);
    return hinted;
}

BallPath decidePath(const ClipCandidates& rawClip, const FollowOptions& options, const PathHints& hints)
{
    const ClipCandidates clip = applyHints(rawClip, hints);
    BallPath path;
    path.frameCount = clip.frameCount();
    std::vector<Tracklet> tracklets = buildTracklets(clip, options);
    if (hints.ballAt) {
        const int hinted = hintedCandidate(clip, *hints.ballAt);
        for (Tracklet& tracklet : tracklets)
            weighHint(tracklet, clip, *hints.ballAt, hinted, options);
    }
    // Runs mostly of a learned detector's candidates: it finds look-alikes of the ball
    // too, and two of its runs that meet on a few frames are not shown to be one ball's.
    std::vector<bool> learnedRun(tracklets.size());
    for (std::size_t t = 0; t < tracklets.size(); ++t)
        learnedRun[t] = mostlyLearned(tracklets[t], clip);
    // Where the background model lost the ball between two runs, what it found after may
    // be something else: a ball in the open shows on every frame, while runs of a
    // person's parts keep being lost. A learned detector's gaps are frames its network
    // missed the ball on, which say nothing of the kind.
    const auto lostBetween = [&](int a, std::size_t b) {
        return learnedRun[static_cast<std::size_t>(a)] || learnedRun[b] ? 0.0 : options.breakCost;
    };
    // What each tracklet is worth from each of its points on.
    std::vector<std::vector<double>> worthFrom(tracklets.size());
    for (std::size_t t = 0; t < tracklets.size(); ++t) {
        const std::vector<float>& values = tracklets[t].pointValues;
        worthFrom[t].assign(values.size() + 1, 0.0);
        for (std::size_t i = values.size(); i-- > 0;)
            worthFrom[t][i] = worthFrom[t][i + 1] + values[i];
    }

    // Tracklets in order of their last frame: every one a chain may come from is done first.
    std::vector<int> order(tracklets.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tracklets[a].lastFrame() < tracklets[b].lastFrame(); });
    std::vector<std::vector<int>> endingOn(static_cast<std::size_t>(std::max(1, clip.frameCount())));
    struct Choice {
        double best = 0.0;
        int parent = -1;       // the tracklet before, -1 for none
        std::size_t from = 0;  // the first of this tracklet's points on the path
        JoinResult join;
        int ball = -1;         // the chain's last tracklet worth reporting, -1 for none
    };
    std::vector<Choice> choices(tracklets.size());
    // The ball the chain ending in `a` last showed, for a tracklet following it.
    const auto ballOf = [&](int a) -> const Tracklet* {
        const int ball = choices[static_cast<std::size_t>(a)].ball;
        return ball >= 0 ? &tracklets[static_cast<std::size_t>(ball)] : nullptr;
    };
    // Chains worth something, by the frame they end on: the only ones a later tracklet may
    // follow after a long gap.
    std::vector<int> worthFollowing;
    const int bridge = std::max(1, options.bridgeFrames);
    int bestLast = -1;
    double bestValue = 0.0;
    for (std::size_t done = 0; done < order.size();) {
        // Tracklets ending on one frame cannot follow one another: judge them all, then record.
        const int frame = tracklets[static_cast<std::size_t>(order[done])].lastFrame();
        std::size_t group = done;
        while (group < order.size() && tracklets[static_cast<std::size_t>(order[group])].lastFrame() == frame)
            ++group;
        for (std::size_t k = done; k < group; ++k) {
            const std::size_t b = static_cast<std::size_t>(order[k]);
            const Tracklet& tracklet = tracklets[b];
            Choice choice;
            choice.best = worthFrom[b][0];
            // After a gap longer than a join bridges, any earlier chain whose ball looks alike,
            // less the cost of losing the ball.
            for (int a : worthFollowing) {
                const Tracklet& before = tracklets[static_cast<std::size_t>(a)];
                if (before.lastFrame() >= tracklet.firstFrame() - bridge)
                    break;
                const double value = choices[static_cast<std::size_t>(a)].best + worthFrom[b][0] - lostBetween(a, b);
                if (value > choice.best &&
                    looksAlike(before, candidateOf(clip, before.points.back()), tracklet,
                               candidateOf(clip, tracklet.points.front()), options) &&
                    looksLikeTheBall(ballOf(a), tracklet, 0, clip, options)) {
                    choice.best = value;
                    choice.parent = a;
                }
            }
            // A tracklet before it, ending in the gap a join may bridge or a few frames into
            // this one: a tracklet linked across two things is cut where the other ends.
            // Farther into this one only where the two hold the same ball on every frame
            // they share: the ball found twice (its blobs and its looks), not two things.
            const int overlapEnd = std::min(tracklet.firstFrame() + kMaxOverlapFrames, tracklet.lastFrame() - 1);
            std::size_t from = 0;
            for (int f = std::max(0, tracklet.firstFrame() - bridge); f < tracklet.lastFrame(); ++f) {
                while (from < tracklet.points.size() && tracklet.points[from].frame <= f)
                    ++from;
                if (tracklet.points.size() - from < 2)
                    break;
                for (int a : endingOn[static_cast<std::size_t>(f)]) {
                    if (f > overlapEnd &&
                        (learnedRun[static_cast<std::size_t>(a)] || learnedRun[b] ||
                         !sameBallWhereBoth(tracklets[static_cast<std::size_t>(a)], tracklet)))
                        continue;
                    const JoinResult j =
                        judgeJoin(tracklets[static_cast<std::size_t>(a)], tracklet, from, ballOf(a), clip, options);
                    if (!j.allowed)
                        continue;
                    // A join is evidence that two runs are one ball's, not evidence of a ball: it
                    // adds only between runs each worth reporting on its own, so that it cannot
                    // buy a doubtful run a place on the path.
                    const Choice& previous = choices[static_cast<std::size_t>(a)];
                    const bool bothWorth = worthFrom[static_cast<std::size_t>(a)][previous.from] > 0.0 &&
                                           worthFrom[b][from] > 0.0;
                    const double worth = (j.worth > 0.0 && !bothWorth ? 0.0 : j.worth) -
                                         (j.kind == Join::Break ? lostBetween(a, b) : 0.0);
                    const double value = previous.best + worth + worthFrom[b][from];
                    if (value > choice.best) {
                        choice = Choice{value, a, from, j};
                    }
                }
            }
            if (worthFrom[b][choice.from] > 0.0)
                choice.ball = static_cast<int>(b);
            else if (choice.parent >= 0)
                choice.ball = choices[static_cast<std::size_t>(choice.parent)].ball;
            choices[b] = choice;
            if (choice.best > bestValue) {
                bestValue = choice.best;
                bestLast = static_cast<int>(b);
            }
        }
        for (std::size_t k = done; k < group; ++k) {
            const int b = order[k];
            endingOn[static_cast<std::size_t>(frame)].push_back(b);
            if (choices[static_cast<std::size_t>(b)].best > 0.0)
                worthFollowing.push_back(b);
        }
        done = group;
    }

    // The chosen chain, first tracklet first.
    std::vector<int> chain;
    for (int t = bestLast; t >= 0; t = choices[static_cast<std::size_t>(t)].parent)
        chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    int segment = -1;
    std::vector<std::size_t> segmentStart;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Tracklet& tracklet = tracklets[static_cast<std::size_t>(chain[i])];
        const Choice& choice = choices[static_cast<std::size_t>(chain[i])];
        const JoinResult& join = choice.join;
        const bool continues = i > 0 && (join.kind == Join::Smooth || join.kind == Join::Contact);
        if (!continues) {
            ++segment;
            segmentStart.push_back(path.points.size());
        }
        if (i > 0 && join.kind == Join::Contact)
            path.contacts.push_back(PathContact{join.contactFrame, join.contactAt.x, join.contactAt.y});
        for (std::size_t k = choice.from; k < tracklet.points.size(); ++k) {
            const TrackletPoint& point = tracklet.points[k];
            const BallCandidate& c = candidateOf(clip, point);
            PathPoint p;
            p.frame = point.frame;
            p.x = c.x;
            p.y = c.y;
            p.diameter = c.diameter;
            p.length = c.length;
            p.angle = c.angle;
            p.extent = c.extent;
            p.measuredX = c.measuredX;
            p.measuredY = c.measuredY;
            p.measuredDiameter = c.measuredDiameter;
            p.segment = segment;
            p.source = c.source;
            p.swingOnly = tracklet.swingOnly;
            // For now the tracklet's own plausibility and the point's likeness; the
            // segment's length is folded in below.
            p.confidence = std::min(1.0f, std::max(c.score, c.source == CandidateSource::Followed ? 0.8f : 0.0f)) *
                           tracklet.plausibility;
            path.points.push_back(p);
        }
    }
    segmentStart.push_back(path.points.size());
    for (std::size_t s = 0; s + 1 < segmentStart.size(); ++s) {
        const float points = static_cast<float>(segmentStart[s + 1] - segmentStart[s]);
        const float length = 1.0f - std::exp(-points / kConfidencePoints);
        for (std::size_t i = segmentStart[s]; i < segmentStart[s + 1]; ++i)
            path.points[i].confidence = std::min(1.0f, std::max(0.0f, path.points[i].confidence * length));
    }
    // Where the user put the ball, it is there for certain.
    int userFrame = -1;
    if (hints.ballAt)
        for (PathPoint& point : path.points)
            if (point.frame == hints.ballAt->frame && holdsTheHint(*hints.ballAt, point.x, point.y, point.diameter)) {
                point.confidence = 1.0f;
                userFrame = point.frame;
            }
    return withoutPartialEnds(path, segmentStart, options, userFrame);
}

} // namespace bt
