/*
 * Builds a ball's path piece by piece and evaluates it at any time from closed formulas, so no
 * error builds up from frame to frame. The add functions append to the path, and the bounce
 * functions cut the last piece at an impact and append what follows, recording the contact between
 * the two. Impacts on the floor are solved as a quadratic, while circle contacts and exits are
 * searched for numerically. Pieces must be appended in time order, because the bounce and contact
 * functions work on the last one. Image y grows downwards, so gravity is positive.
 */
#include "tools/sample_clip/trajectory.h"

#include <opencv2/core.hpp>

#include <cmath>

namespace bt::clip {
namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

double swingAngle(const Swing& s, double tau)
{
    return s.amplitude * std::exp(-tau / decayTime(s)) * std::cos(2 * CV_PI * tau / s.period);
}

// First time in [from, to] at which `inside(t)` holds, found on a fine grid and then
// narrowed by bisection to well under a nanosecond; infinite if never.
template <typename Test>
double firstTime(double from, double to, Test inside)
{
    // A finite `to` is what ends the scan when the test never holds. Only the 1 ms samples are
    // tested, so it suits conditions that last longer than a step.
    const double step = 1e-3;
    double before = from;
    for (double t = from; t <= to + step; t += step) {
        const double at = std::min(t, to);
        if (inside(at)) {
            double lo = before;
            double hi = at;
            // Only possible at the first sample, where `before` is still `from`; later the
            // previous sample is known to have failed.
            if (inside(lo))
                return lo;
            // `lo` stays outside and `hi` inside, so the time returned is one at which the test
            // holds.
            for (int i = 0; i < 80; ++i) {
                const double mid = 0.5 * (lo + hi);
                (inside(mid) ? hi : lo) = mid;
            }
            return hi;
        }
        before = at;
        if (at >= to)
            break;
    }
    return kInfinity;
}

} // namespace

double decayTime(const Swing& swing)
{
    if (swing.damping <= 0)
        return kInfinity;
    // Damped angular frequency 2 pi / period; the natural one is that over sqrt(1 - zeta^2).
    const double natural = 2 * CV_PI / swing.period / std::sqrt(1 - swing.damping * swing.damping);
    return 1.0 / (swing.damping * natural);
}

cv::Point2d positionIn(const Piece& piece, double t)
{
    // `t` is not checked against the piece's range; velocityIn relies on that to sample just
    // before the start of a swing.
    const double tau = t - piece.start;
    if (piece.motion == Motion::Swing) {
        const double angle = swingAngle(piece.swing, tau);
        // Angle 0 hangs straight below the pivot and positive angles lean right: length 100 at 30
        // degrees is offset by (50, 86.6).
        return piece.swing.pivot + piece.swing.length * cv::Point2d(std::sin(angle), std::cos(angle));
    }
    return piece.p0 + piece.v0 * tau + 0.5 * tau * tau * piece.a;
}

cv::Point2d velocityIn(const Piece& piece, double t)
{
    const double tau = t - piece.start;
    if (piece.motion == Motion::Swing) {
        // Central difference: the swing is smooth, and this is only reported, never integrated.
        const double h = 1e-6;
        return (positionIn(piece, t + h) - positionIn(piece, t - h)) / (2 * h);
    }
    return piece.v0 + tau * piece.a;
}

int pieceAt(const Trajectory& path, double t)
{
    // The end is exclusive, so at a contact time the piece after it is the one found.
    for (std::size_t i = 0; i < path.pieces.size(); ++i)
        if (t >= path.pieces[i].start && t < path.pieces[i].end)
            return int(i);
    return -1;
}

void addRest(Trajectory& path, cv::Point2d at, double start, double end)
{
    Piece piece;
    piece.motion = Motion::Rest;
    piece.start = start;
    piece.end = end;
    piece.p0 = at;
    path.pieces.push_back(piece);
}

void addFlight(Trajectory& path, cv::Point2d p0, cv::Point2d v0, double gravity, double start, double end)
{
    Piece piece;
    piece.motion = Motion::Flight;
    piece.start = start;
    piece.end = end;
    piece.p0 = p0;
    piece.v0 = v0;
    piece.a = cv::Point2d(0, gravity);
    path.pieces.push_back(piece);
}

double addRoll(Trajectory& path, cv::Point2d p0, double vx, double deceleration, double start, double end)
{
    const double stop = deceleration > 0 ? start + std::abs(vx) / deceleration : kInfinity;
    // A ball with no speed to lose has stop == start, and a roll of zero length would hold no
    // time, so only the rest is added.
    if (!(stop > start)) {
        addRest(path, p0, start, end);
        return start;
    }
    Piece piece;
    piece.motion = Motion::Roll;
    piece.start = start;
    piece.end = std::min(stop, end);
    piece.p0 = p0;
    piece.v0 = cv::Point2d(vx, 0);
    piece.a = cv::Point2d(vx > 0 ? -deceleration : deceleration, 0);
    path.pieces.push_back(piece);
    // For vx = 300, deceleration 100 and start 1, the stop is at 4 s, 450 px on. When `end` comes
    // first no rest is added, yet the later stop time is still returned.
    if (stop < end)
        addRest(path, positionIn(piece, stop), stop, end);
    return stop;
}

void addSwing(Trajectory& path, const Swing& swing, double start, double end)
{
    Piece piece;
    piece.motion = Motion::Swing;
    piece.start = start;
    piece.end = end;
    piece.swing = swing;
    // Needs start and swing set first. positionIn ignores p0 for a swing; it is filled in for the
    // truth's position.
    piece.p0 = positionIn(piece, start);
    path.pieces.push_back(piece);
}

double floorImpact(const Piece& piece, double floorY)
{
    // p0.y + v0.y tau + a.y tau^2 / 2 = floorY, the later root (coming down).
    const double a = 0.5 * piece.a.y;
    const double b = piece.v0.y;
    const double c = piece.p0.y - floorY;
    if (a <= 0)
        return b > 0 ? piece.start - c / b : kInfinity;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return kInfinity;
    const double tau = (-b + std::sqrt(disc)) / (2 * a);
    // A flight that leaves the floor has a root at tau = 0, its own launch, which must not count
    // as the next impact.
    return tau > 1e-9 ? piece.start + tau : kInfinity;
}

double circleContact(const Piece& piece, cv::Point2d point, double distance, double until)
{
    const double to = std::min(piece.end, until);
    return firstTime(piece.start + 1e-9, to, [&](double t) {
        const cv::Point2d d = positionIn(piece, t) - point;
        return d.dot(d) <= distance * distance;
    });
}

double exitTime(const Piece& piece, cv::Size frame, double radius, double until)
{
    return firstTime(piece.start, std::min(piece.end, until), [&](double t) {
        const cv::Point2d c = positionIn(piece, t);
        return c.x < -radius || c.x > frame.width + radius || c.y > frame.height + radius;
    });
}

void markContact(Trajectory& path, const std::string& surface, cv::Point2d normal)
{
    Contact contact;
    contact.after = int(path.pieces.size()) - 1;
    contact.before = contact.after - 1;
    contact.time = path.pieces.back().start;
    contact.normal = normal;
    contact.surface = surface;
    path.contacts.push_back(contact);
}

void bounceLast(Trajectory& path, double t, cv::Point2d normal, double restitution, double gravity,
                const std::string& surface)
{
    Piece& last = path.pieces.back();
    last.end = t;
    // Both values are copied before addFlight, whose push_back may move the pieces and leave
    // `last` dangling.
    const cv::Point2d at = positionIn(last, t);
    const cv::Point2d v = velocityIn(last, t);
    // With v = (200, 500), normal (0, -1) and restitution 0.8 this gives (200, -400): the speed
    // along the surface is kept.
    const cv::Point2d out = v - (1 + restitution) * v.dot(normal) * normal;
    addFlight(path, at, out, gravity, t);
    markContact(path, surface, normal);
}

void bounceOnFloor(Trajectory& path, double floorY, double restitution, double gravity, double minRise,
                   double deceleration, double end)
{
    const cv::Point2d up(0, -1);
    for (;;) {
        const Piece& last = path.pieces.back();
        const double impact = floorImpact(last, floorY);
        // Written as a negation so that an infinite impact, a ball that never lands, also closes
        // the piece at `end`.
        if (!(impact < end)) {
            path.pieces.back().end = end;
            return;
        }
        const double vy = velocityIn(last, impact).y * restitution;
        // Height of the coming bounce: landing at 500 px/s with restitution 0.8 and gravity 1000
        // rises 400^2 / 2000 = 80 px.
        if (vy * vy / (2 * gravity) < minRise) {
            const double vx = velocityIn(last, impact).x;
            path.pieces.back().end = impact;
            const cv::Point2d at(positionIn(last, impact).x, floorY);
            // Taken before addRoll, which may append a roll and a rest; markContact would then
            // name those two instead of the pieces around the impact.
            const int before = int(path.pieces.size()) - 1;
            addRoll(path, at, vx, deceleration, impact, end);
            path.contacts.push_back(Contact{impact, before, before + 1, up, "floor"});
            return;
        }
        bounceLast(path, impact, up, restitution, gravity, "floor");
        // The bounce starts exactly on the floor, whatever rounding left in the impact time.
        path.pieces.back().p0.y = floorY;
    }
}

} // namespace bt::clip
