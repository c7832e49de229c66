/*
 * Turns the spans of a track into fitted flights, judges each against free fall, and derives the
 * contacts between neighbours and the flight that stands for the whole track. fitFlights cuts
 * samples and times by span, fits each piece and hands it to judgeFlight, which sets the two flags
 * that mainFlight later ranks by. findContacts compares neighbouring fits, so the flights must
 * stay in track order and their times on one clock.
 */
#include "motion/flights.h"

#include <cmath>

namespace bt {

namespace {

constexpr double kDegrees = 180.0 / CV_PI;
constexpr double kSignificance = 3.0;
// A velocity change within this angle of an axis tells the surface it met.
constexpr double kSurfaceAngleDeg = 25.0;

// Distance of `a` from the cone of directions within `angle` of straight down
// (image +y), and the direction of that distance.
double distanceFromDownCone(cv::Point2d a, double angleDeg, cv::Point2d& direction)
{
    // The angle is measured from image down: 0 is straight down, 90 horizontal, 180 straight up.
    const double angle = std::atan2(std::abs(a.x), a.y) * kDegrees;
    if (cv::norm(a) == 0.0 || angle <= angleDeg)
        return 0.0;
    const double half = angleDeg / kDegrees;
    double best = -1.0;
    // The cone is bounded by two rays, and the nearer one gives the distance. For a = (10, 0) and
    // 20 degrees, the right ray (0.34, 0.94) leaves 9.40 and the left ray leaves 10, so the result
    // is 9.40.
    for (double side : {-1.0, 1.0}) {
        const cv::Point2d ray(side * std::sin(half), std::cos(half));
        // Clamping at zero keeps the nearest point on the ray itself: an upward vector is measured
        // from the apex, not from the ray's extension backwards.
        const double along = std::max(0.0, a.dot(ray));
        const cv::Point2d off = a - along * ray;
        const double d = cv::norm(off);
        if (best < 0.0 || d < best) {
            best = d;
            direction = off * (1.0 / d);
        }
    }
    return best;
}

// Needs a fit whose quadratics exist. fitMotionAt sets x and y together, so checking one of them
// is enough.
cv::Point2d positionOf(const MotionFit& fit, double t)
{
    return {valueAt(*fit.x, t), valueAt(*fit.y, t)};
}

cv::Point2d velocityOf(const MotionFit& fit, double t)
{
    return {slopeAt(*fit.x, t), slopeAt(*fit.y, t)};
}

Surface surfaceOf(cv::Point2d change)
{
    // A zero change has no direction, yet atan2(0, 0) gives 0 and would read as vertical.
    if (cv::norm(change) == 0.0)
        return Surface::Unknown;
    const double fromVertical = std::atan2(std::abs(change.x), std::abs(change.y)) * kDegrees;
    // Image y grows downward, so a bounce off the floor turns a positive vy negative and the
    // change points to negative y. A change of (1, 1) lies 45 degrees from both axes and stays
    // Unknown.
    if (fromVertical <= kSurfaceAngleDeg)
        return change.y < 0.0 ? Surface::Floor : Surface::Ceiling;
    if (90.0 - fromVertical <= kSurfaceAngleDeg)
        return Surface::Wall;
    return Surface::Unknown;
}

} // namespace

void judgeFlight(Flight& flight, double noisePx)
{
    const MotionFit& fit = flight.fit;
    // The flags are cleared first because each early return below means "not ballistic".
    flight.ballistic = false;
    flight.falls = false;
    if (fit.points < kBallisticMinPoints || !fit.acceleration || !fit.rmsResidual || !fit.accelerationXStderr ||
        !fit.accelerationYStderr)
        return;
    if (*fit.rmsResidual > kBallisticResidualMultiple * noisePx)
        return;
    const cv::Point2d a = *fit.acceleration;
    cv::Point2d direction;
    const double off = distanceFromDownCone(a, kBallisticAngleDeg, direction);
    if (off > 0.0) {
        const double sx = *fit.accelerationXStderr, sy = *fit.accelerationYStderr;
        // The standard error of the acceleration along `direction`, with the x and y errors
        // combined as independent. At a distance of 9.40, errors of 4 on both axes give a limit of
        // 12 and the flight passes; errors of 3 give 9 and it fails.
        const double stderrAlong = std::sqrt(direction.x * direction.x * sx * sx + direction.y * direction.y * sy * sy);
        if (off > kSignificance * stderrAlong)
            return;
    }
    flight.ballistic = true;
    const double angle = std::atan2(std::abs(a.x), a.y) * kDegrees;
    // The angle is tested again because a flight can be ballistic with an acceleration outside the
    // cone that is merely insignificant.
    flight.falls = angle <= kBallisticAngleDeg && a.y > kSignificance * *fit.accelerationYStderr;
}

std::vector<Flight> fitFlights(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                               TimeSource source, const std::vector<FlightSpan>& spans, double noisePx)
{
    std::vector<Flight> flights;
    for (const FlightSpan& span : spans) {
        // span.last is inclusive, hence the + 1 for the end iterator.
        const std::vector<MotionSample> part(samples.begin() + span.first, samples.begin() + span.last + 1);
        const std::vector<double> partTimes(times.begin() + span.first, times.begin() + span.last + 1);
        Flight flight{span, fitMotionAt(part, partTimes, source), false, false};
        judgeFlight(flight, noisePx);
        flights.push_back(std::move(flight));
    }
    return flights;
}

std::vector<Contact> findContacts(const std::vector<Flight>& flights)
{
    std::vector<Contact> contacts;
    for (std::size_t i = 1; i < flights.size(); ++i) {
        const Flight& before = flights[i - 1];
        const Flight& after = flights[i];
        // Flights separated by a gap share no contact, and without both quadratics there are no
        // paths to compare.
        if (!after.span.contactBefore || !before.fit.x || !after.fit.x)
            continue;
        const double from = before.fit.times.back();
        const double to = after.fit.times.front();
        // Where the two fitted paths meet, or come closest, between the two points.
        constexpr int kSteps = 200;
        double bestTime = from, bestDistance = -1.0;
        for (int step = 0; step <= kSteps; ++step) {
            const double t = from + (to - from) * step / kSteps;
            const double d = cv::norm(positionOf(before.fit, t) - positionOf(after.fit, t));
            // The strict comparison keeps the earliest of equally close times.
            if (bestDistance < 0.0 || d < bestDistance) {
                bestDistance = d;
                bestTime = t;
            }
        }
        Contact contact;
        contact.time = bestTime;
        contact.frame = bestTime - from <= to - bestTime ? *before.fit.lastFrame : *after.fit.firstFrame;
        contact.velocityBefore = velocityOf(before.fit, bestTime);
        contact.velocityAfter = velocityOf(after.fit, bestTime);
        const cv::Point2d change = contact.velocityAfter - contact.velocityBefore;
        contact.surface = surfaceOf(change);
        double speedBefore = cv::norm(contact.velocityBefore), speedAfter = cv::norm(contact.velocityAfter);
        // On a known surface only the velocity component normal to it counts: vy going from 300 to
        // -240 at the floor gives 240 / 300 = 0.8, whatever vx does.
        if (contact.surface == Surface::Floor || contact.surface == Surface::Ceiling) {
            speedBefore = std::abs(contact.velocityBefore.y);
            speedAfter = std::abs(contact.velocityAfter.y);
        } else if (contact.surface == Surface::Wall) {
            speedBefore = std::abs(contact.velocityBefore.x);
            speedAfter = std::abs(contact.velocityAfter.x);
        }
        if (speedBefore > 0.0)
            contact.restitution = speedAfter / speedBefore;
        contacts.push_back(contact);
    }
    return contacts;
}

std::optional<int> mainFlight(const std::vector<Flight>& flights)
{
    std::optional<int> best;
    auto better = [&](int i) {
        if (!best)
            return true;
        const Flight& a = flights[i];
        const Flight& b = flights[*best];
        // Falling measurably outranks length: a falling flight of 10 points beats a ballistic one
        // of 30 that does not fall.
        if (a.falls != b.falls)
            return a.falls;
        return a.fit.points > b.fit.points;
    };
    for (int i = 0; i < static_cast<int>(flights.size()); ++i)
        if (flights[i].ballistic && better(i))
            best = i;
    return best;
}

} // namespace bt
