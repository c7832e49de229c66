// Each flight fitted on its own, whether it moves as a ball in free flight does, and
// what happened at the contacts between flights.
#pragma once

#include "motion/flight_split.h"
#include "motion/motion_fit.h"

#include <optional>
#include <vector>

namespace bt {

// A flight is ballistic when its acceleration lies within this angle of straight down
// (or is too small, at three standard errors, to have a direction) ...
inline constexpr double kBallisticAngleDeg = 20.0;
// ... and its RMS residual is within this multiple of the position noise.
inline constexpr double kBallisticResidualMultiple = 4.0;
// Fewer points fit a quadratic too closely to be judged.
inline constexpr int kBallisticMinPoints = 5;

struct Flight {
    FlightSpan span;
    MotionFit fit;
    bool ballistic = false;
    bool falls = false; // ballistic, and its downward acceleration exceeds three standard errors
};

enum class Surface { Unknown, Floor, Ceiling, Wall };

struct Contact {
    int frame = 0;       // the frame of the point nearest the contact
    double time = 0.0;   // where the two flights' fitted paths come closest, s
    cv::Point2d velocityBefore; // the flight before's fitted velocity at that time, px/s
    cv::Point2d velocityAfter;
    Surface surface = Surface::Unknown; // from the direction of the velocity's change
    std::optional<double> restitution; // normal speeds' ratio on a known surface, else speeds'; none when still before
};

// Fits each span of `samples` at `times`, and judges it against `noisePx`, the noise
// of a centre's distance from the truth.
std::vector<Flight> fitFlights(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                               TimeSource source, const std::vector<FlightSpan>& spans, double noisePx);

// Whether one fit is ballistic, and whether it falls measurably, as Flight says.
void judgeFlight(Flight& flight, double noisePx);

// The contact at the start of every flight that begins with one, from the fits of it
// and the flight before; nothing where either fit is missing.
std::vector<Contact> findContacts(const std::vector<Flight>& flights);

// The longest flight that falls measurably, else the longest ballistic one; the first
// of equal ones; none when no flight is ballistic.
std::optional<int> mainFlight(const std::vector<Flight>& flights);

} // namespace bt
