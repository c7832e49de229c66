// Scenes of motions to measure: flights between bounces, a damped pendulum and a
// ball rolling to rest, each with the figures a fit should find.
#include "tools/sample_clip/scene_builders.h"

#include <cmath>

namespace bt::clip {

// One launched flight goes to bounceOnFloor, which adds the later bounces, the roll and the rest.
// `floor_y` is the height of the ball's centre at contact, hence the radius taken off: with H =
// 480 and r = 12 the default is 464.
Scene bouncesScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, r = p.radius, end = clipSeconds(p);
    const double g = keys.number("gravity", 2.5 * H);
    const double restitution = keys.number("restitution", 0.8);
    const double floor = keys.number("floor_y", H - r - 4);
    // Restitution below 1 makes each bounce rise restitution squared times the one before, 0.64 at
    // 0.8, so the rises shrink until the ball rolls.
    if (g <= 0 || restitution <= 0 || restitution >= 1)
        throw UsageError("bounces need gravity > 0 and restitution within (0, 1)");
    Scene scene;
    addFlight(scene.ball, {keys.number("launch_x", 0.08 * W), keys.number("launch_y", 0.15 * H)},
              {keys.number("vx", 0.2 * W), keys.number("vy", 0.0)}, g, 0.0);
    bounceOnFloor(scene.ball, floor, restitution, g, 0.05 * r, keys.number("deceleration", 0.15 * W), end);
    scene.facts["floor_y_px"] = floor;
    scene.facts["restitution"] = restitution;
    return scene;
}

Scene pendulumScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, end = clipSeconds(p);
    Swing swing;
    swing.pivot = {keys.number("pivot_x", W / 2.0), keys.number("pivot_y", 0.0)};
    swing.length = keys.number("length", 0.6 * H);
    swing.amplitude = keys.number("amplitude", 30.0) * CV_PI / 180;
    swing.period = keys.number("period", 2.0);
    swing.damping = keys.number("damping", 0.05);
    // decayTime divides by the period and by sqrt(1 - damping^2), so neither may reach zero.
    if (swing.period <= 0 || swing.damping < 0 || swing.damping >= 1 || swing.length <= 0)
        throw UsageError("a pendulum needs period > 0, length > 0 and damping within [0, 1)");
    Scene scene;
    addSwing(scene.ball, swing, 0.0, end);
    // Infinite without damping, which JSON cannot hold, so the fact is then null. The defaults
    // give about 6.36 s.
    const double decay = decayTime(swing);
    scene.facts["pendulum"] = {
        {"period_s", swing.period},
        {"damping_ratio", swing.damping},
        {"decay_time_s", std::isfinite(decay) ? nlohmann::json(decay) : nlohmann::json()},
        {"amplitude_deg", swing.amplitude * 180 / CV_PI},
        {"length_px", swing.length},
        {"pivot_px", {swing.pivot.x, swing.pivot.y}},
        {"angle", "amplitude_deg * exp(-t / decay_time_s) * cos(2 pi t / period_s), t in s from frame 0"}};
    return scene;
}

Scene rollingScene(const ClipParams& p, const Keys& keys)
{
    const double W = p.width, H = p.height, end = clipSeconds(p);
    const double deceleration = keys.number("deceleration", 0.2 * W);
    if (deceleration < 0)
        throw UsageError("deceleration must not be negative");
    Scene scene;
    // With the defaults the ball stops after 0.5 W / 0.2 W = 2.5 s, having rolled 0.625 W. Zero
    // deceleration is allowed and keeps it rolling to the end of the clip.
    addRoll(scene.ball, {keys.number("launch_x", 0.1 * W), keys.number("launch_y", 0.75 * H)},
            keys.number("vx", 0.5 * W), deceleration, 0.0, end);
    return scene;
}

} // namespace bt::clip
