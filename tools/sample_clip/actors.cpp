/*
 * Draws moving scenery onto a frame the caller supplies, with each position worked out afresh from
 * the clip time and nothing kept between calls, so the same time gives the same picture in any
 * order of calls. The small helpers at the top turn pixel positions into fixed-point ones for
 * OpenCV. The hoop's net gets its shape from the damped swing, and the person's pose comes from
 * the distance walked. Parts are painted back to front, so the order of the drawing calls decides
 * what covers what.
 */
#include "tools/sample_clip/actors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace bt::clip {
namespace {

// Sub-pixel drawing: OpenCV's anti-aliased primitives take fixed-point coordinates.
const int kShift = 4;
const double kScale = 1 << kShift;

// Rounds to the nearest 1/16 px: 10.3 becomes 165, which stands for 10.3125. The result means this
// only to a primitive that is also given kShift.
cv::Point fixedPoint(cv::Point2d p)
{
    return cv::Point(cvRound(p.x * kScale), cvRound(p.y * kScale));
}

void stroke(cv::Mat& frame, cv::Point2d a, cv::Point2d b, const cv::Scalar& colour, double thickness)
{
    // Thickness stays in whole pixels, since the shift applies to coordinates alone. The floor of
    // 1 matters because cv::line rejects a thickness of zero.
    cv::line(frame, fixedPoint(a), fixedPoint(b), colour, std::max(1, cvRound(thickness)), cv::LINE_AA, kShift);
}

void blob(cv::Mat& frame, cv::Point2d centre, double radius, const cv::Scalar& colour)
{
    // The shift covers the radius as well as the centre, so the radius must be scaled too.
    cv::circle(frame, fixedPoint(centre), cvRound(radius * kScale), colour, cv::FILLED, cv::LINE_AA, kShift);
}

// `axes` holds half-lengths, not full widths. A positive thickness draws an outline instead of
// filling.
void oval(cv::Mat& frame, cv::Point2d centre, cv::Size2d axes, double angleDeg, const cv::Scalar& colour,
             int thickness = cv::FILLED)
{
    cv::ellipse(frame, fixedPoint(centre), cv::Size(cvRound(axes.width * kScale), cvRound(axes.height * kScale)),
                angleDeg, 0, 360, colour, thickness, cv::LINE_AA, kShift);
}

// A point of the net: u across (0..1 from the -x end), v down (0 at the rim, 1 at the bottom).
cv::Point2d netPoint(const Hoop& hoop, double u, double v, double t)
{
    const double top = hoop.width;
    const double bottom = hoop.width * 0.55;
    // The net narrows evenly downwards: for a width of 46 it is 46 across at the rim, 35.65
    // halfway and 25.3 at the bottom.
    const double across = top * (1 - v) + bottom * v;
    // The strings do not all swing alike: the sway varies a little across the net.
    const double sway = netOffset(hoop, t) * v * v * (1 + 0.35 * std::sin(5 * u + 3 * t));
    // Negative is upwards, so the net rises by up to a quarter of its sideways offset at the
    // bottom and stays fixed at the rim.
    const double lift = -0.25 * std::abs(netOffset(hoop, t)) * v;
    return {hoop.rim.x + (u - 0.5) * across + sway, hoop.rim.y + v * hoop.netDepth + lift};
}

} // namespace

double netOffset(const Hoop& hoop, double t)
{
    // Written as a negation so that the default infinite hit time, or a NaN, gives a still net
    // before any arithmetic is done on it.
    if (!(t > hoop.hitTime))
        return 0.0;
    const double tau = t - hoop.hitTime;
    // The sine starts at zero, so the net does not jump at the hit. With the defaults the first
    // peak comes 0.125 s later at 10 * exp(-0.083), about 9.2 px towards +x.
    return hoop.swing * std::exp(-tau / hoop.swingDecay) * std::sin(2 * CV_PI * tau / hoop.swingPeriod);
}

cv::Point2d rimNear(const Hoop& hoop)
{
    return {hoop.rim.x + hoop.width / 2, hoop.rim.y};
}

void drawHoop(cv::Mat& frame, const Hoop& hoop, double t)
{
    // Backboard behind the rim's far end, and its bracket.
    const double boardX = hoop.rim.x - hoop.width / 2 - hoop.width * 0.25;
    const cv::Rect2d board(boardX - hoop.width * 0.08, hoop.rim.y - hoop.width * 1.3, hoop.width * 0.16,
                           hoop.width * 1.7);
    cv::rectangle(frame, board, cv::Scalar(225, 228, 230), cv::FILLED, cv::LINE_AA);
    stroke(frame, {boardX, hoop.rim.y}, {hoop.rim.x - hoop.width / 2, hoop.rim.y}, cv::Scalar(60, 60, 70), 3);

    // The net: two families of diagonal strings make its diamond mesh, and a hem at the bottom.
    const cv::Scalar string(236, 236, 236);
    const int strings = 8;
    const int steps = 12;
    // The slant moves a string by 0.9 of the width from top to bottom, so some must start outside
    // the rim to fill the lower corners. With i = -4 in the rightward family, u = -0.5 + 0.9v
    // enters the net at the eighth point, v = 7/12. The outermost values of i never enter it.
    for (int family = -1; family <= 1; family += 2)
        for (int i = -strings; i <= 2 * strings; ++i) {
            cv::Point2d previous;
            bool started = false;
            for (int k = 0; k <= steps; ++k) {
                const double v = double(k) / steps;
                const double u = double(i) / strings + family * v * 0.9;
                // Forgetting the previous point here keeps a segment from being drawn across the
                // net's edge; strings are cut at whole steps.
                if (u < 0 || u > 1) {
                    started = false;
                    continue;
                }
                const cv::Point2d at = netPoint(hoop, u, v, t);
                if (started)
                    stroke(frame, previous, at, string, 1);
                previous = at;
                started = true;
            }
        }
    for (int k = 0; k < strings; ++k)
        stroke(frame, netPoint(hoop, double(k) / strings, 1, t), netPoint(hoop, double(k + 1) / strings, 1, t),
             string, 2);

    // The rim in front, orange like a real one.
    oval(frame, hoop.rim, {hoop.width / 2, hoop.width * 0.09}, 0, cv::Scalar(20, 70, 215), 3);
}

void drawFoliage(cv::Mat& frame, const Foliage& foliage, double t)
{
    // The dark inside of the bush, still.
    oval(frame, foliage.centre, foliage.size * 0.5, 0, cv::Scalar(25, 55, 30));
    // Seeding anew on each call gives every leaf the same place, size and colour in each frame.
    // The draws below must keep their number and order, since one more would change all that
    // follow it.
    cv::RNG rng(foliage.seed);
    // The count follows the bush's area: 160 x 100 px with leaf 8 gives 16000 / 140.8, so 114
    // leaves.
    const int leaves = std::max(12, cvRound(foliage.size.area() / (foliage.leaf * foliage.leaf * 2.2)));
    // A gust that comes and goes, shared by every leaf, over each leaf's own flutter.
    const double gust = 0.6 + 0.4 * std::sin(2 * CV_PI * t / 2.7);
    for (int i = 0; i < leaves; ++i) {
        const double a = rng.uniform(0.0, 2 * CV_PI);
        // The square root spreads leaves evenly over the area; a plain uniform radius would crowd
        // them at the centre.
        const double r = std::sqrt(rng.uniform(0.0, 1.0));
        const cv::Point2d base = foliage.centre + cv::Point2d(std::cos(a) * r * foliage.size.width * 0.5,
                                                               std::sin(a) * r * foliage.size.height * 0.5);
        const double phase = rng.uniform(0.0, 2 * CV_PI);
        const double rate = rng.uniform(1.2, 2.6) * 2 * CV_PI;
        const double size = foliage.leaf * rng.uniform(0.7, 1.3);
        const double tilt = rng.uniform(0.0, 180.0);
        const cv::Scalar colour(rng.uniform(30, 80), rng.uniform(110, 190), rng.uniform(40, 100));
        const double sway = foliage.wind * foliage.leaf * gust;
        // The vertical sway is half as large and 1.7 times as fast, so a leaf wanders instead of
        // sliding along a line.
        const cv::Point2d at = base + cv::Point2d(sway * std::sin(rate * t + phase),
                                                  0.5 * sway * std::sin(1.7 * rate * t + 2 * phase));
        oval(frame, at, {size, size * 0.45}, tilt + 25 * std::sin(rate * t + phase), colour);
        stroke(frame, at, base + cv::Point2d(0, foliage.leaf), cv::Scalar(40, 70, 90), 1);
    }
}

// Does not check `enter` or `leave`: outside that span it simply extends the walk.
cv::Point2d personFeet(const Person& person, double t)
{
    return person.start + cv::Point2d(person.speed * (t - person.enter), 0);
}

void drawPerson(cv::Mat& frame, const Person& person, double t)
{
    // Present at `enter` but already gone at `leave`.
    if (t < person.enter || t >= person.leave)
        return;
    const double h = person.height;
    const cv::Point2d feet = personFeet(person, t);
    // One stride is two steps of about 0.4 of the height.
    const double phase = 2 * CV_PI * std::abs(feet.x - person.start.x) / (0.8 * h);
    // The phase comes from distance, not time, so a figure with zero speed stands upright with its
    // limbs straight down.
    const double bob = 0.012 * h * std::abs(std::sin(phase));
    const cv::Point2d hip = feet + cv::Point2d(0, -0.5 * h - bob);
    const cv::Point2d shoulder = feet + cv::Point2d(0, -0.82 * h - bob);
    const double limb = 0.07 * h;
    const cv::Scalar skin(120, 160, 215), shirt(150, 70, 40), stripe(110, 45, 25), trousers(70, 45, 35);

    const double leg = 0.5 * h;
    for (int side = -1; side <= 1; side += 2) {
        // Angles are measured from straight down, and the two signs of `side` put the legs up to
        // 0.45 rad either way.
        const double swing = side * 0.45 * std::sin(phase);
        stroke(frame, hip, hip + leg * cv::Point2d(std::sin(swing), std::cos(swing)), trousers, limb * 1.2);
    }
    // The torso with stripes, for texture.
    const cv::Rect2d torso(shoulder.x - 0.09 * h, shoulder.y, 0.18 * h, hip.y - shoulder.y + 0.03 * h);
    cv::rectangle(frame, torso, shirt, cv::FILLED, cv::LINE_AA);
    // The torso is 0.35 h tall, so h = 200 gives 70 px and seven stripes, from 6 to 66 px below
    // its top.
    for (double y = torso.y + 0.03 * h; y < torso.y + torso.height; y += 0.05 * h)
        stroke(frame, {torso.x, y}, {torso.x + torso.width, y}, stripe, 0.015 * h);
    blob(frame, shoulder + cv::Point2d(0, -0.1 * h), 0.075 * h, skin);
    // Seen from the side, the arms swing against the legs; the forearms are bare.
    const double arm = 0.2 * h;
    for (int side = -1; side <= 1; side += 2) {
        // The minus sign sets each arm against the leg of the same `side`.
        const double swing = -side * person.armSwing * std::sin(phase);
        const cv::Point2d root = shoulder + cv::Point2d(side * 0.02 * h, 0.02 * h);
        const cv::Point2d elbow = root + arm * cv::Point2d(std::sin(swing), std::cos(swing));
        // The forearm turns 1.6 times as far as the upper arm, which bends the elbow more the
        // wider the swing.
        const cv::Point2d hand = elbow + arm * cv::Point2d(std::sin(swing * 1.6), std::cos(swing * 1.6));
        stroke(frame, root, elbow, shirt, limb);
        stroke(frame, elbow, hand, skin, limb * 0.8);
        blob(frame, hand, limb * 0.6, skin);
    }
}

} // namespace bt::clip
