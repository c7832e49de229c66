// The ball's motion in a scene, exact in continuous time: a list of pieces, each at
// rest, in flight, rolling (constant acceleration each) or swinging on a pendulum,
// with the contacts where the velocity jumps from one piece to the next.
#pragma once

#include <opencv2/core/types.hpp>

#include <limits>
#include <string>
#include <vector>

namespace bt::clip {

enum class Motion { Rest, Flight, Roll, Swing };

// A damped pendulum: angle(t) = amplitude * exp(-t / decayTime) * cos(2 pi t / period).
struct Swing {
    cv::Point2d pivot;
    double length = 0.0;     // px
    double amplitude = 0.0;  // radians
    double period = 1.0;     // s, between swings the same way (the damped period)
    double damping = 0.0;    // damping ratio
};

struct Piece {
    Motion motion = Motion::Rest;
    double start = 0.0;  // s of clip time; the piece holds start <= t < end
    double end = std::numeric_limits<double>::infinity();
    cv::Point2d p0;      // position, velocity and acceleration at `start`
    cv::Point2d v0;
    cv::Point2d a;
    Swing swing;
};

// Where the ball hits something and its velocity jumps.
struct Contact {
    double time = 0.0;        // s
    int before = -1;          // pieces on either side
    int after = -1;
    cv::Point2d normal;       // unit normal of the surface, towards the ball
    std::string surface;      // floor, rim, hit, launch
};

struct Trajectory {
    std::vector<Piece> pieces;  // in time order, possibly with gaps where the ball is gone
    std::vector<Contact> contacts;
};

// The ball's centre and velocity within `piece` at time `t`.
cv::Point2d positionIn(const Piece& piece, double t);
cv::Point2d velocityIn(const Piece& piece, double t);

// Index of the piece holding `t`, or -1 where the ball is not in the clip.
int pieceAt(const Trajectory& path, double t);

// Damped pendulum's decay time in s (infinite without damping).
double decayTime(const Swing& swing);

// Appends a piece at rest at `at` from `start` to `end`.
void addRest(Trajectory& path, cv::Point2d at, double start, double end);

// Appends a free flight from `p0` with velocity `v0` under downward `gravity` (px/s^2).
void addFlight(Trajectory& path, cv::Point2d p0, cv::Point2d v0, double gravity, double start,
               double end = std::numeric_limits<double>::infinity());

// Appends a roll along x from `p0` at `vx` slowing by `deceleration` (px/s^2), then a rest
// from where it stops to `end`; returns the time it stops.
double addRoll(Trajectory& path, cv::Point2d p0, double vx, double deceleration, double start, double end);

// Appends a swing starting at `start`.
void addSwing(Trajectory& path, const Swing& swing, double start, double end);

// First time after the piece's start at which its centre comes down to `floorY`; infinite if never.
double floorImpact(const Piece& piece, double floorY);

// First time in (start, min(end, until)] at which the centre comes within `distance` of `point`.
double circleContact(const Piece& piece, cv::Point2d point, double distance, double until);

// First time after the start at which a ball of `radius` has left `frame` by a side or
// the bottom (it never comes back from those); infinite if never before `until`.
double exitTime(const Piece& piece, cv::Size frame, double radius, double until);

// Records a contact where the last piece begins, after the one before it.
void markContact(Trajectory& path, const std::string& surface, cv::Point2d normal);

// Ends the last piece at `t` and appends a flight leaving with the velocity reflected
// about `normal`, its normal part scaled by `restitution`; records the contact.
void bounceLast(Trajectory& path, double t, cv::Point2d normal, double restitution, double gravity,
                const std::string& surface);

// Bounces the last flight on the floor until `end`; once a bounce would rise less than
// `minRise` px the ball rolls with `deceleration` and then rests.
void bounceOnFloor(Trajectory& path, double floorY, double restitution, double gravity, double minRise,
                   double deceleration, double end);

} // namespace bt::clip
