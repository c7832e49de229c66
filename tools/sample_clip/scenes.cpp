/*
 * Maps the name given in `scene=` to a builder and its default keys, and draws the scene that the
 * builder returns. withSceneDefaults has to run before resolveParams, so that the scene's frame
 * rate, length, radius and blur shape the ClipParams later handed to buildScene. renderSceneAt
 * then paints one instant of the built scene, back to front.
 */
#include "tools/sample_clip/scenes.h"

#include "tools/sample_clip/render.h"
#include "tools/sample_clip/scene_builders.h"

#include <opencv2/imgproc.hpp>

#include <map>

namespace bt::clip {
namespace {

using Builder = Scene (*)(const ClipParams&, const Keys&);

// Defaults are kept as key=value text so that they go through the same parsing and checks as the
// user's own arguments.
struct SceneEntry {
    Builder build;
    KeyValues defaults;
};

const std::map<std::string, SceneEntry>& sceneTable()
{
    // Built on the first call and kept for the program's life, so the references sceneNamed
    // returns stay valid.
    static const std::map<std::string, SceneEntry> table = {
        {"rim", {rimScene, {{"fps", "30"}, {"frames", "90"}}}},
        {"foliage", {foliageScene, {{"fps", "30"}, {"frames", "75"}}}},
        {"crossing", {crossingScene, {{"fps", "30"}, {"frames", "60"}}}},
        {"shuttle", {shuttleScene, {{"fps", "30"}, {"frames", "75"}, {"radius", "5"}, {"blur", "24"}}}},
        {"walker", {walkerScene, {{"fps", "30"}, {"frames", "120"}}}},
        {"rest", {restScene, {{"fps", "30"}, {"frames", "240"}}}},
        {"throws", {throwsScene, {{"fps", "30"}, {"frames", "240"}}}},
        {"bounces", {bouncesScene, {{"fps", "30"}, {"frames", "90"}}}},
        {"pendulum", {pendulumScene, {{"fps", "30"}, {"frames", "150"}}}},
        {"rolling", {rollingScene, {{"fps", "30"}, {"frames", "90"}}}},
    };
    return table;
}

const SceneEntry& sceneNamed(const std::string& name)
{
    const auto found = sceneTable().find(name);
    if (found == sceneTable().end())
        throw UsageError("unknown scene '" + name + "'");
    return found->second;
}

// Draws nothing when no piece covers `t`, as in the gap between two throws. The exception is a
// path already moving at time 0, whose first piece is extended backwards.
void drawBalls(const ClipParams& p, const Trajectory& path, double t, cv::Mat& out)
{
    int piece = pieceAt(path, t);
    // A motion under way when the clip starts was under way before it too, so the first
    // frame's blur is whole.
    if (piece < 0 && !path.pieces.empty() && path.pieces.front().start <= 0 && t < path.pieces.front().start)
        piece = 0;
    if (piece >= 0)
        drawBallAs(p, out, positionIn(path.pieces[piece], t), p.radius);
}

} // namespace

KeyValues withSceneDefaults(const KeyValues& values)
{
    const auto scene = values.find("scene");
    if (scene == values.end())
        return values;
    // Works on a copy, then lays the given keys over it: `scene=shuttle fps=60` keeps radius 5 and
    // blur 24 but runs at 60.
    KeyValues merged = sceneNamed(scene->second).defaults;
    for (const auto& [key, value] : values)
        merged[key] = value;
    return merged;
}

Scene buildScene(const ClipParams& p, const KeyValues& values)
{
    const Keys keys(values);
    // These keys steer the single-path clip, and a scene sets its own motion and timing, so they
    // are refused rather than silently ignored.
    for (const char* key : {"path", "distractor", "enter", "exit", "resize_at"})
        if (keys.has(key))
            throw UsageError(std::string("scene= does not take ") + key + "=");
    const std::string name = keys.text("scene", "");
    Scene scene = sceneNamed(name).build(p, keys);
    scene.name = name;
    return scene;
}

void renderSceneAt(const ClipParams& p, const Scene& scene, const cv::Mat& background, double t, cv::Mat& out)
{
    background.copyTo(out);
    for (const auto& draw : scene.scenery)
        draw(out, t);
    // `ball=0` removes the other balls as well as the main one, while scenery and occluder stay.
    if (p.ball) {
        for (const Trajectory& other : scene.others)
            drawBalls(p, other, t, out);
        drawBalls(p, scene.ball, t, out);
    }
    if (!p.occluder.empty())
        cv::rectangle(out, p.occluder, cv::Scalar(128, 128, 128), cv::FILLED, cv::LINE_8);
}

} // namespace bt::clip
