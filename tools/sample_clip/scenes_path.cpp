// Scenes of the failures seen when following a ball over a whole clip: a net that
// swings after a rim shot, foliage, a second ball, a small blurred ball beside a
// person, a person after the ball has gone; and the bench's still and repeated throws.
#include "tools/sample_clip/scene_builders.h"

#include "tools/sample_clip/actors.h"

#include <cmath>

namespace bt::clip {
namespace {

// Launch velocity that takes a flight from `from` to `to` in `seconds` under `gravity`.
cv::Point2d aimed(cv::Point2d from, cv::Point2d to, double seconds, double gravity)
{
    return {(to.x - from.x) / seconds, (to.y - from.y) / seconds - 0.5 * gravity * seconds};
}

// Ends the last flight where the ball has left the picture, if it does before `end`.
void endAtExit(const ClipParams& p, Trajectory& path, double end)
{
    Piece& last = path.pieces.back();
    last.end = std::min(exitTime(last, cv::Size(p.width, p.height), p.radius, end), end);
}

// A throw from `from` to `to` (same height or not) with its top `rise` px above the higher end.
void addThrow(const ClipParams& p, Trajectory& path, cv::Point2d from, cv::Point2d to, double rise,
              double gravity, double start, double end)
{
    const double top = std::min(from.y, to.y) - rise;
    const double up = std::sqrt(2 * (from.y - top) / gravity);
    const double down = std::sqrt(2 * (to.y - top) / gravity);
    addFlight(path, from, aimed(from, to, up + down, gravity), gravity, start);
    endAtExit(p, path, end);
}

nlohmann::json personFacts(const Person& person)
{
    return {{"enter_s", person.enter}, {"leave_s", person.leave}, {"height_px", person.height},
            {"speed_px_s", person.speed}, {"feet_at_enter_px", {person.start.x, person.start.y}}};
}

} // namespace

Scene rimScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double g = keys.number("gravity", lifeGravity(r));
    const double restitution = keys.number("restitution", 0.6);
    Hoop hoop;
    hoop.rim = {0.3 * W, 0.38 * H};
    // A real rim is about twice the ball across, its net about as deep.
    hoop.width = 3.8 * r;
    hoop.netDepth = 3.6 * r;
    hoop.swing = 0.9 * r;
    const double rimTube = 1.5;

    // Aimed to strike the rim's near end from above and beyond it at 0.9 s, so that it bounces back and away.
    Scene scene;
    const cv::Point2d from(0.92 * W, 0.8 * H);
    const double aim = 30 * CV_PI / 180;
    const cv::Point2d target = rimNear(hoop) + (r + rimTube) * cv::Point2d(std::cos(aim), -std::sin(aim));
    addFlight(scene.ball, from, aimed(from, target, 0.9, g), g, 0.0);
    const double hit = circleContact(scene.ball.pieces.back(), rimNear(hoop), r + rimTube, end);
    if (hit < end) {
        const cv::Point2d normal = positionIn(scene.ball.pieces.back(), hit) - rimNear(hoop);
        bounceLast(scene.ball, hit, normal / cv::norm(normal), restitution, g, "rim");
        hoop.hitTime = hit;
    }
    endAtExit(p, scene.ball, end);
    scene.scenery.push_back([hoop](cv::Mat& frame, double t) { drawHoop(frame, hoop, t); });
    scene.facts["hoop"] = {{"rim_px", {hoop.rim.x, hoop.rim.y}},
                           {"rim_width_px", hoop.width},
                           {"net_depth_px", hoop.netDepth},
                           {"net_swings_from_s", hit < end ? nlohmann::json(hit) : nlohmann::json()},
                           {"net_swing_px", hoop.swing},
                           {"net_swing_period_s", hoop.swingPeriod},
                           {"net_swing_decay_s", hoop.swingDecay}};
    return scene;
}

Scene foliageScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double rest = keys.number("rest", 1.0);
    const double g = keys.number("gravity", lifeGravity(r));
    Foliage foliage;
    foliage.centre = {0.3 * W, 0.45 * H};
    foliage.size = {0.3 * W, 0.45 * H};
    foliage.leaf = 0.8 * r;
    Scene scene;
    const cv::Point2d lying(0.7 * W, H - r - 4);
    addRest(scene.ball, lying, 0.0, rest);
    // Thrown up and away to the right, out of the picture.
    const double vy = -std::sqrt(2 * g * (lying.y - 0.25 * H));
    addFlight(scene.ball, lying, {0.35 * W, vy}, g, rest);
    markContact(scene.ball, "launch", {0, -1});
    endAtExit(p, scene.ball, end);
    scene.scenery.push_back([foliage](cv::Mat& frame, double t) { drawFoliage(frame, foliage, t); });
    scene.facts["foliage"] = {{"centre_px", {foliage.centre.x, foliage.centre.y}},
                              {"size_px", {foliage.size.width, foliage.size.height}}};
    scene.facts["still_until_s"] = rest;
    return scene;
}

Scene crossingScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double g = keys.number("gravity", lifeGravity(r) * 0.6);
    Scene scene;
    // The two arcs cross near the middle, a tenth of a second apart.
    addThrow(p, scene.ball, {0.06 * W, 0.78 * H}, {0.94 * W, 0.78 * H}, 0.55 * H, g, 0.0, end);
    Trajectory other;
    addThrow(p, other, {0.94 * W, 0.7 * H}, {0.06 * W, 0.7 * H}, 0.42 * H, g, 0.15, end);
    scene.others.push_back(other);
    return scene;
}

Scene shuttleScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, end = clipSeconds(p);
    const double g = keys.number("gravity", 0.9 * H);
    const double speed = keys.number("vx", 850 * W / 640);
    Scene scene;
    // A rally: hit back at either side of the picture, by players out of view.
    cv::Point2d at(0.04 * W, 0.55 * H);
    double start = 0.0;
    for (int shot = 0; shot < 8 && start < end; ++shot) {
        const double direction = shot % 2 == 0 ? 1 : -1;
        const double seconds = 0.92 * W / speed;
        const cv::Point2d v(direction * speed, -0.5 * g * seconds + (shot % 3 - 1) * 0.05 * H / seconds);
        addFlight(scene.ball, at, v, g, start, std::min(start + seconds, end));
        if (shot > 0)
            markContact(scene.ball, "hit", {direction, 0});
        at = positionIn(scene.ball.pieces.back(), start + seconds);
        start += seconds;
    }
    Person person;
    person.height = 0.62 * H;
    person.start = {0.3 * W, 0.98 * H};
    person.speed = 0.1 * W;
    person.enter = -1.0;
    scene.scenery.push_back([person](cv::Mat& frame, double t) { drawPerson(frame, person, t); });
    scene.facts["person"] = personFacts(person);
    return scene;
}

Scene walkerScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double g = keys.number("gravity", lifeGravity(r));
    Scene scene;
    addThrow(p, scene.ball, {0.9 * W, 0.8 * H}, {-0.2 * W, 0.9 * H}, 0.5 * H, g, 0.1, end);
    Person person;
    person.height = 0.7 * H;
    person.speed = -0.75 * person.height;
    person.enter = scene.ball.pieces.back().end + 0.4;
    person.start = {W + 0.2 * person.height, 0.97 * H};
    scene.scenery.push_back([person](cv::Mat& frame, double t) { drawPerson(frame, person, t); });
    scene.facts["person"] = personFacts(person);
    return scene;
}

Scene restScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double rest = keys.number("rest", 1.0);
    const double g = keys.number("gravity", 2.5 * H);
    const double restitution = keys.number("restitution", 0.55);
    const double deceleration = keys.number("deceleration", 0.12 * W);
    const double floor = H - r - 4;
    Scene scene;
    const cv::Point2d lying(0.85 * W, floor);
    addRest(scene.ball, lying, 0.0, rest);
    addFlight(scene.ball, lying, {-0.12 * W, -std::sqrt(2 * g * 0.6 * H)}, g, rest);
    markContact(scene.ball, "launch", {0, -1});
    // It bounces lower and lower, rolls, slows and lies still to the end.
    bounceOnFloor(scene.ball, floor, restitution, g, 0.05 * r, deceleration, end);
    scene.facts["still_until_s"] = rest;
    return scene;
}

Scene throwsScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const int throws = keys.integer("throws", 4);
    if (throws < 1)
        throw UsageError("throws must be at least 1");
    const double stretch = end / throws;
    const double x0 = W - 2 * r - 10, x1 = 2 * r + 10, y = H - 2 * r - 10;
    Scene scene;
    // One throw a stretch, like the default throw, alternating in direction; the ball
    // drops out of the picture below before the next.
    for (int i = 0; i < throws; ++i) {
        const double flight = 0.8 * stretch;
        const double g = 8 * (y - H / 4.0) / (flight * flight);
        const bool leftward = i % 2 == 0;
        addThrow(p, scene.ball, {leftward ? x0 : x1, y}, {leftward ? x1 : x0, y}, y - H / 4.0, g,
                 (i + 0.05) * stretch, (i + 1) * stretch);
    }
    scene.facts["throws"] = throws;
    return scene;
}

} // namespace bt::clip
