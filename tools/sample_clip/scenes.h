// Composed scenes: the main ball's exact motion, other balls and moving scenery,
// and what the truth file says about them beyond the ball's per-frame position.
#pragma once

#include "tools/sample_clip/params.h"
#include "tools/sample_clip/trajectory.h"

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace bt::clip {

struct Scene {
    std::string name;
    Trajectory ball;                 // the main ball, the one the truth describes
    std::vector<Trajectory> others;  // balls of the same look, drawn behind it
    // Moving scenery, drawn over the background and behind the balls, at a time in s.
    std::vector<std::function<void(cv::Mat&, double)>> scenery;
    nlohmann::json facts;            // scene-specific truth (pendulum, rolling, hoop, ...)
};

// The keys with the scene's own defaults (frame rate, length, radius, blur) filled in
// under the given ones; the keys themselves when no scene is asked for.
KeyValues withSceneDefaults(const KeyValues& values);

// Builds the scene `scene=` names from the resolved parameters and its own keys;
// throws UsageError for an unknown scene or a key it cannot take.
Scene buildScene(const ClipParams& p, const KeyValues& values);

// The scene's frame at time `t` in s, before noise: background, scenery, other balls,
// the main ball and the occluder.
void renderSceneAt(const ClipParams& p, const Scene& scene, const cv::Mat& background, double t, cv::Mat& out);

} // namespace bt::clip
