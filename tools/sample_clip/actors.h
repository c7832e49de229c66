// Scenery that moves: a hoop whose net swings once the rim is hit, foliage in the
// wind, a person walking. Each draws itself at a time in seconds of clip time.
#pragma once

#include <opencv2/core.hpp>

#include <limits>
#include <vector>

namespace bt::clip {

// A hoop seen from the side: backboard, rim (a flattened ellipse) and a net of
// strings that swings, damped, after the rim is hit.
struct Hoop {
    cv::Point2d rim;          // centre of the rim
    double width = 46;        // rim's diameter, px
    double netDepth = 44;     // px
    double hitTime = std::numeric_limits<double>::infinity();  // s; the net is still before it
    double swing = 10;        // px, sideways swing of the net's bottom just after the hit
    double swingPeriod = 0.5; // s
    double swingDecay = 1.5;  // s
};

// Sideways offset of the net's bottom at `t`.
double netOffset(const Hoop& hoop, double t);

// The rim's two ends, where a ball from the side can strike it.
cv::Point2d rimNear(const Hoop& hoop);  // the end towards +x
void drawHoop(cv::Mat& frame, const Hoop& hoop, double t);

// A bush of leaves, each moved by the wind on its own phase.
struct Foliage {
    cv::Point2d centre;
    cv::Size2d size;          // of the bush, px
    double leaf = 8;          // a leaf's half-length, px
    double wind = 1.0;        // sway of a leaf in leaf lengths
    unsigned seed = 7;
};
void drawFoliage(cv::Mat& frame, const Foliage& foliage, double t);

// A person walking along the floor from `start` at `speed` px/s, present from `enter` to `leave`.
struct Person {
    cv::Point2d start;        // feet at `enter`
    double speed = 0;         // px/s, signed along x
    double height = 200;      // px
    double enter = 0;         // s
    double leave = std::numeric_limits<double>::infinity();
    double armSwing = 0.45;   // radians
};
// The person's feet at `t`.
cv::Point2d personFeet(const Person& person, double t);
void drawPerson(cv::Mat& frame, const Person& person, double t);

} // namespace bt::clip
