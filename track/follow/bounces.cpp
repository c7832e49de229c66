#include "track/follow/bounces.h"

#include "track/follow/point_distance.h"

#include <algorithm>
#include <cmath>

namespace bt {

namespace {

// How much sharper than a swing's rounded bottom (1) a bounce turns: a V turns by about
// twice the speed either side within one frame.
constexpr float kBounceSharpness = 1.5f;
// How far from straight down a fall's acceleration may point: a camera held by hand is
// rarely level, and blur stretches the centre along the motion.
constexpr float kFallAngleDegrees = 25.0f;
// Standard errors beyond which an acceleration is told from none, and within which two
// are one.
constexpr float kMeasuredErrors = 3.0f;
// Frames a bounce may hide the ball around the floor.
constexpr int kBounceGapFrames = 3;

// A tracklet's whole run as one free flight: its parabola, how well the run's points lie
// on it, and how surely its acceleration is measured.
struct FlightFit {
    LocalMotion motion;
    float accelerationError = 0.0f; // standard error, px a frame squared
    float rms = 0.0f;               // px
};

// How far `tracklet`'s points lie from `motion`, px: the root of their mean square, over
// the points left beyond the `fitted` terms of each axis.
float rmsOff(const LocalMotion& motion, const Tracklet& tracklet, std::size_t fitted)
{
    float squares = 0.0f;
    for (const TimedPoint& point : tracklet.centres) {
        const cv::Point2f off = motion.at(point.frame) - point.centre;
        squares += off.dot(off);
    }
    return std::sqrt(squares / static_cast<float>(tracklet.centres.size() - fitted));
}

FlightFit fitFlight(const Tracklet& tracklet)
{
    FlightFit fit;
    const std::size_t n = tracklet.centres.size();
    const int about = tracklet.points[n / 2].frame;
    fit.motion = fitLocalMotion(tracklet.centres, 0, n, about);
    fit.rms = rmsOff(fit.motion, tracklet, 3);
    double sums[5] = {0, 0, 0, 0, 0}; // of the powers of the time about `about`
    for (const TimedPoint& point : tracklet.centres) {
        const double t = point.frame - about;
        double power = 1.0;
        for (double& sum : sums) {
            sum += power;
            power *= t;
        }
    }
    const cv::Matx33d normal(sums[0], sums[1], sums[2], sums[1], sums[2], sums[3], sums[2], sums[3], sums[4]);
    cv::Matx33d inverse;
    if (cv::invert(normal, inverse, cv::DECOMP_LU) == 0.0)
        return fit;
    // Each axis carries half the squared residual; the acceleration is twice the square's term.
    fit.accelerationError = 2.0f * fit.rms / std::sqrt(2.0f) * static_cast<float>(std::sqrt(inverse(2, 2)));
    return fit;
}

// `tracklet`'s run as a free flight under a known acceleration `gravity` (px a frame
// squared), as measured on a fall beside it: only where it starts and how fast.
FlightFit fitFlightUnder(const Tracklet& tracklet, cv::Point2f gravity, float gravityError)
{
    FlightFit fit;
    const std::size_t n = tracklet.centres.size();
    const int about = tracklet.points[n / 2].frame;
    std::vector<TimedPoint> lifted = tracklet.centres;
    for (TimedPoint& point : lifted) {
        const float t = static_cast<float>(point.frame - about);
        point.centre -= 0.5f * t * t * gravity;
    }
    fit.motion = fitLocalMotion(lifted, 0, n, about);
    fit.motion.acceleration = gravity;
    fit.rms = rmsOff(fit.motion, tracklet, 2);
    fit.accelerationError = gravityError;
    return fit;
}

// Whether two fitted accelerations are one, within their errors and the spread that
// perspective and blur give gravity from one flight to the next.
bool oneGravity(const FlightFit& a, const FlightFit& b, const FollowOptions& options)
{
    const float apart = norm(a.motion.acceleration - b.motion.acceleration);
    const float larger = std::max(norm(a.motion.acceleration), norm(b.motion.acceleration));
    return apart <= kMeasuredErrors * std::hypot(a.accelerationError, b.accelerationError) +
                        static_cast<float>(options.gravitySpread) * larger;
}

// Whether `fit` of `tracklet` is a fall: an acceleration told from none, within the fall
// angle of straight down, and points on the parabola within the jitter a ball shows.
bool falls(const FlightFit& fit, const Tracklet& tracklet, const FollowOptions& options)
{
    const cv::Point2f a = fit.motion.acceleration;
    const float angle = std::atan2(std::abs(a.x), a.y) * 180.0f / static_cast<float>(CV_PI);
    return a.y > 0.0f && angle <= kFallAngleDegrees && norm(a) > kMeasuredErrors * fit.accelerationError &&
           fit.rms <= jitterAllowance(tracklet.diameter, tracklet.measures.speed, options);
}

// Whether falls `a` and `b` (fitted as `before` and `after`) are one bounce: `b` starts
// within a few frames of `a`'s end, the ball of about one size and colour; their
// parabolas meet, the ball falling into the floor there and rising out of it, each faster
// than the centre's noise; and they show one gravity.
bool oneBounce(const Tracklet& a, const FlightFit& before, const Tracklet& b, const FlightFit& after,
               const ClipCandidates& clip, const FollowOptions& options)
{
    const int gap = b.firstFrame() - a.lastFrame();
    if (gap < 1 || gap > kBounceGapFrames ||
        !looksAlike(a, candidateOf(clip, a.points.back()), b, candidateOf(clip, b.points.front()), options))
        return false;
    const float diameter = std::max(a.diameter, b.diameter);
    const float noise = static_cast<float>(options.bounceSpeedDiameters) * diameter;
    const LocalMotion& fallen = before.motion;
    const LocalMotion& risen = after.motion;
    const float speed = std::max(norm(fallen.velocityAt(a.lastFrame())), norm(risen.velocityAt(b.firstFrame())));
    bool meet = false;
    for (int frame = a.lastFrame(); frame <= b.firstFrame() && !meet; ++frame) {
        const int ahead = std::max(frame - a.lastFrame(), b.firstFrame() - frame);
        meet = norm(fallen.at(frame) - risen.at(frame)) <= linkGate(diameter, speed, ahead, options) &&
               fallen.velocityAt(frame).y > noise && risen.velocityAt(frame).y < -noise;
    }
    return meet && oneGravity(before, after, options);
}

// Whether judged `tracklet` is a fall.
bool isFall(const Tracklet& tracklet, const FollowOptions& options)
{
    return fallAcceleration(tracklet, options) > 0.0f;
}

} // namespace

float fallAcceleration(const Tracklet& tracklet, const FollowOptions& options)
{
    // Four points at least: three always fit a parabola.
    if (tracklet.points.size() < 4)
        return 0.0f;
    const FlightFit fit = fitFlight(tracklet);
    return falls(fit, tracklet, options) ? norm(fit.motion.acceleration) : 0.0f;
}

// A ball under gravity alone never turns from falling to rising; where it does, something
// stopped it (a floor, a table, a hand), and the flights either side are judged apart,
// each by its own parabola. The ball there is the lowest of the two frames either side,
// its fall into that point and its rise out of it each faster than the centre's noise,
// and its turn sharp: a V, not the rounded bottom of a swing (which turns by about the
// speed either side).
std::vector<Tracklet> flightsOf(const Tracklet& tracklet, const ClipCandidates& clip, const FollowOptions& options)
{
    const std::size_t n = tracklet.points.size();
    const auto y = [&](std::size_t i) { return tracklet.centres[i].centre.y; };
    std::vector<Tracklet> pieces;
    std::size_t from = 0;
    for (std::size_t i = 2; i + 2 < n; ++i) {
        if (tracklet.points[i + 2].frame - tracklet.points[i - 2].frame != 4)
            continue;
        const float noise =
            static_cast<float>(options.bounceSpeedDiameters) * candidateOf(clip, tracklet.points[i]).diameter;
        const float fall = (y(i) - y(i - 2)) / 2.0f;
        const float rise = (y(i) - y(i + 2)) / 2.0f;
        const bool lowest = y(i) >= y(i - 1) && y(i) >= y(i + 1);
        const float turn = 2.0f * y(i) - y(i - 1) - y(i + 1);
        if (!lowest || fall <= noise || rise <= noise || turn < kBounceSharpness * (fall + rise) / 2.0f)
            continue;
        pieces.push_back(pieceOf(tracklet, from, i + 1));
        from = i + 1;
    }
    if (from == 0)
        return {};
    pieces.push_back(pieceOf(tracklet, from, n));
    // A cut judges two flights apart; where what lies on one side is no fall (the ball
    // rolls on after its last hop, or something else took over), the two stay one run.
    std::vector<Tracklet> flights;
    bool lastFalls = false;
    for (Tracklet& piece : pieces) {
        judgeTracklet(piece, clip, options);
        const bool pieceFalls = isFall(piece, options);
        if (!flights.empty() && !(lastFalls && pieceFalls)) {
            Tracklet& joined = flights.back();
            joined.points.insert(joined.points.end(), piece.points.begin(), piece.points.end());
            joined.centres.insert(joined.centres.end(), piece.centres.begin(), piece.centres.end());
            judgeTracklet(joined, clip, options);
            lastFalls = isFall(joined, options);
            continue;
        }
        flights.push_back(std::move(piece));
        lastFalls = pieceFalls;
    }
    if (flights.size() < 2)
        return {};
    return flights;
}

// Flights of a ball bouncing fast are a few frames each, too short for the motion checks
// to prove them one at a time; the same gravity on both sides of a bounce is that proof.
// Their look is judged as before.
void believeBounces(std::vector<Tracklet>& tracklets, const ClipCandidates& clip, const FollowOptions& options)
{
    std::vector<FlightFit> fits(tracklets.size());
    std::vector<bool> fall(tracklets.size(), false);
    for (std::size_t i = 0; i < tracklets.size(); ++i) {
        if (tracklets[i].points.size() < 4)
            continue;
        fits[i] = fitFlight(tracklets[i]);
        fall[i] = falls(fits[i], tracklets[i], options);
    }
    // The tracklets come by their first frame: those starting just after one ends lie together.
    std::vector<bool> bounces(tracklets.size(), false);
    // A flight too short or too rough to tell its acceleration from none by itself is one
    // where it agrees with the gravity of the fall on the other side of the bounce and lies
    // on a parabola of that gravity.
    const auto underGravityOf = [&](std::size_t flight, std::size_t fallen, FlightFit& fit) {
        if (tracklets[flight].points.size() < 4 || !oneGravity(fits[flight], fits[fallen], options))
            return false;
        fit = fitFlightUnder(tracklets[flight], fits[fallen].motion.acceleration, fits[fallen].accelerationError);
        return fit.rms <= jitterAllowance(tracklets[flight].diameter, tracklets[flight].measures.speed, options);
    };
    for (std::size_t i = 0; i < tracklets.size(); ++i) {
        const auto after = std::lower_bound(tracklets.begin(), tracklets.end(), tracklets[i].lastFrame() + 1,
                                            [](const Tracklet& t, int frame) { return t.firstFrame() < frame; });
        for (std::size_t j = static_cast<std::size_t>(after - tracklets.begin());
             j < tracklets.size() && tracklets[j].firstFrame() <= tracklets[i].lastFrame() + kBounceGapFrames; ++j) {
            FlightFit before = fits[i];
            FlightFit then = fits[j];
            const bool flights = (fall[i] && fall[j]) || (fall[i] && underGravityOf(j, i, then)) ||
                                 (fall[j] && underGravityOf(i, j, before));
            if (flights && oneBounce(tracklets[i], before, tracklets[j], then, clip, options)) {
                bounces[i] = true;
                bounces[j] = true;
            }
        }
    }
    for (std::size_t i = 0; i < tracklets.size(); ++i) {
        if (!bounces[i] || tracklets[i].plausibility >= tracklets[i].lookPlausibility)
            continue;
        tracklets[i].plausibility = tracklets[i].lookPlausibility;
        weighPoints(tracklets[i], clip, options);
    }
}

} // namespace bt
