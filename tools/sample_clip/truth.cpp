/*
 * Turns a scene's continuous motion into the figures a tracker or a fit can be checked against.
 * The CSV row samples the ball's path at one frame's time, while sceneTruth walks the pieces and
 * contacts and writes their exact values next to the frames they cover. Both go through visibleAt,
 * so the visible flag in the rows and the visible counts in the JSON follow the same rule. Nothing
 * is stored between calls, so rows can be asked for in any order.
 */
#include "tools/sample_clip/truth.h"

#include "tools/sample_clip/render.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdio>

namespace bt::clip {
namespace {

const char* motionName(Motion motion)
{
    switch (motion) {
    case Motion::Rest: return "rest";
    case Motion::Flight: return "flight";
    case Motion::Roll: return "roll";
    case Motion::Swing: return "swing";
    }
    return "";
}

nlohmann::json point(cv::Point2d p) { return {p.x, p.y}; }

// JSON has no infinity, so an open-ended piece gets a null end.
nlohmann::json finiteOrNull(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(); }

// First and last frame whose time lies in [start, end); both -1 when none does.
std::pair<int, int> framesWithin(const ClipParams& p, double start, double end)
{
    // Frame f is at f / fps, so at 30 fps the span [0.5, 1.0) covers frames 15 to 29. The 1e-9
    // keeps a product that rounding left just above a whole number from skipping that frame.
    const int first = std::max(0, int(std::ceil(start * p.fps - 1e-9)));
    int last = p.frames - 1;
    // An infinite end must not reach the cast to int; such a piece runs to the last frame.
    if (std::isfinite(end))
        last = std::min(last, int(std::ceil(end * p.fps - 1e-9)) - 1);
    // Happens for a piece that fits between two frames or starts after the clip.
    if (first > last)
        return {-1, -1};
    return {first, last};
}

// `centre` is left untouched when there is no ball or no piece, but is set even when too little of
// the ball shows, so use it only after true.
bool visibleAt(const ClipParams& p, const Trajectory& path, int f, cv::Point2d* centre)
{
    const double t = frameTime(p, f);
    const int piece = pieceAt(path, t);
    if (!p.ball || piece < 0)
        return false;
    *centre = positionIn(path.pieces[piece], t);
    return visibleFraction(p, *centre) >= 0.5;
}

nlohmann::json piecesOf(const ClipParams& p, const Trajectory& path)
{
    nlohmann::json pieces = nlohmann::json::array();
    for (const Piece& piece : path.pieces) {
        const auto [first, last] = framesWithin(p, piece.start, piece.end);
        pieces.push_back({{"motion", motionName(piece.motion)},
                          {"start_s", piece.start},
                          {"end_s", finiteOrNull(piece.end)},
                          {"first_frame", first},
                          {"last_frame", last},
                          {"position_px", point(piece.p0)},
                          {"velocity_px_s", point(velocityIn(piece, piece.start))},
                          {"acceleration_px_s2", piece.motion == Motion::Swing ? nlohmann::json() : point(piece.a)}});
    }
    return pieces;
}

} // namespace

const char* sceneCsvHeader()
{
    return "frame,visible,x,y,r,motion,piece,contact\n";
}

// Motion and piece are filled in even while the ball is out of view, as it is still moving there;
// only x, y and r depend on visibility.
std::string sceneCsvRow(const ClipParams& p, const Scene& scene, int f)
{
    const double t = frameTime(p, f);
    const int piece = p.ball ? pieceAt(scene.ball, t) : -1;
    bool contact = false;
    // A half-open window of one frame around f gives each contact a single frame: at 30 fps one at
    // 0.51 s is 15.3 frames in and marks frame 15. The JSON's rounded contact frame follows the
    // same rule.
    for (const Contact& c : scene.ball.contacts)
        contact = contact || (c.time >= frameTime(p, f - 0.5) && c.time < frameTime(p, f + 0.5));
    cv::Point2d centre;
    char text[160];
    if (visibleAt(p, scene.ball, f, &centre))
        std::snprintf(text, sizeof text, "%d,1,%.4f,%.4f,%.4f,", f, centre.x, centre.y, p.radius);
    else
        std::snprintf(text, sizeof text, "%d,0,,,,", f);
    std::string row = text;
    // Without a piece the lone comma leaves motion and piece empty, so the row still has eight
    // columns, as in "7,0,,,,,,0".
    if (piece >= 0)
        row += std::string(motionName(scene.ball.pieces[piece].motion)) + "," + std::to_string(piece);
    else
        row += ",";
    row += contact && piece >= 0 ? ",1\n" : ",0\n";
    return row;
}

nlohmann::json sceneTruth(const ClipParams& p, const Scene& scene)
{
    const Trajectory& ball = scene.ball;
    nlohmann::json truth = {{"scene", scene.name},
                            {"width", p.width},
                            {"height", p.height},
                            {"frames", p.frames},
                            {"fps", p.fps},
                            {"time", "t = frame / fps"},
                            {"radius_px", p.radius},
                            {"diameter_px", 2 * p.radius},
                            {"shading", p.lit ? "lit" : "flat"},
                            {"light_deg", p.lightAngle},
                            {"background", p.plain ? "plain" : "textured"},
                            {"blur", p.blur},
                            {"pieces", piecesOf(p, ball)}};

    nlohmann::json flights = nlohmann::json::array();
    nlohmann::json rolling = nlohmann::json::array();
    for (std::size_t i = 0; i < ball.pieces.size(); ++i) {
        const Piece& piece = ball.pieces[i];
        const auto [first, last] = framesWithin(p, piece.start, piece.end);
        int visible = 0;
        cv::Point2d centre;
        // The f >= 0 test skips the loop for a piece that covers no frame, where first and last
        // are -1.
        for (int f = first; f >= 0 && f <= last; ++f)
            visible += visibleAt(p, ball, f, &centre) ? 1 : 0;
        // Image y points down, so the launch angle negates it: v0 = (200, -200) is 45 degrees
        // upwards.
        if (piece.motion == Motion::Flight)
            flights.push_back({{"piece", i},
                               {"first_frame", first},
                               {"last_frame", last},
                               {"visible_frames", visible},
                               {"gravity_px_s2", piece.a.y},
                               {"launch_speed_px_s", cv::norm(piece.v0)},
                               {"launch_angle_deg", std::atan2(-piece.v0.y, piece.v0.x) * 180 / CV_PI}});
        // The sign of a.x only tells which way the ball rolled, so the magnitude is reported.
        if (piece.motion == Motion::Roll)
            rolling.push_back({{"piece", i},
                               {"first_frame", first},
                               {"last_frame", last},
                               {"visible_frames", visible},
                               {"deceleration_px_s2", std::abs(piece.a.x)}});
    }
    truth["flights"] = flights;
    truth["rolling"] = rolling;

    nlohmann::json contacts = nlohmann::json::array();
    for (const Contact& c : ball.contacts) {
        // Each side is evaluated in its own piece at the same instant; pieceAt would give only the
        // later one.
        const cv::Point2d before = velocityIn(ball.pieces[c.before], c.time);
        const cv::Point2d after = velocityIn(ball.pieces[c.after], c.time);
        const double normalBefore = std::abs(before.dot(c.normal));
        const double normalAfter = std::abs(after.dot(c.normal));
        // Restitution is the ratio of normal speeds, 400 / 500 = 0.8. It is null for a launch or
        // when nothing came in along the normal, and 0 where a bounce turns into a roll.
        contacts.push_back({{"frame", int(std::lround(c.time * p.fps))},
                            {"time_s", c.time},
                            {"surface", c.surface},
                            {"piece_before", c.before},
                            {"piece_after", c.after},
                            {"normal", point(c.normal)},
                            {"speed_before_px_s", cv::norm(before)},
                            {"speed_after_px_s", cv::norm(after)},
                            {"normal_speed_before_px_s", normalBefore},
                            {"normal_speed_after_px_s", normalAfter},
                            {"restitution", c.surface == "launch" || normalBefore <= 0
                                                ? nlohmann::json()
                                                : nlohmann::json(normalAfter / normalBefore)}});
    }
    truth["contacts"] = contacts;

    nlohmann::json others = nlohmann::json::array();
    // Other balls get only their pieces, without flight, rolling or contact lists.
    for (const Trajectory& other : scene.others)
        others.push_back({{"pieces", piecesOf(p, other)}});
    truth["other_balls"] = others;
    // Copied last, so a fact with the same key as an entry above replaces it.
    for (const auto& [key, value] : scene.facts.items())
        truth[key] = value;
    return truth;
}

} // namespace bt::clip
