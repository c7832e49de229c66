// The builders behind `scene=`, one per scene; scenes.cpp holds the table of them.
#pragma once

#include "tools/sample_clip/scenes.h"

namespace bt::clip {

// Distractor scenes for following the ball over a whole clip.
Scene rimScene(const ClipParams& p, const Keys& keys);
Scene foliageScene(const ClipParams& p, const Keys& keys);
Scene crossingScene(const ClipParams& p, const Keys& keys);
Scene shuttleScene(const ClipParams& p, const Keys& keys);
Scene walkerScene(const ClipParams& p, const Keys& keys);
Scene restScene(const ClipParams& p, const Keys& keys);
Scene throwsScene(const ClipParams& p, const Keys& keys);

// Motions to measure: bounces, a damped pendulum, a ball rolling to rest.
Scene bouncesScene(const ClipParams& p, const Keys& keys);
Scene pendulumScene(const ClipParams& p, const Keys& keys);
Scene rollingScene(const ClipParams& p, const Keys& keys);

// The clip's length in s: every piece and all scenery end by then.
inline double clipSeconds(const ClipParams& p) { return p.frames / p.fps; }

// Gravity in px/s^2 for a ball of `radius` px that is 24 cm across in life.
inline double lifeGravity(double radius) { return 9.81 * (2 * radius / 0.24); }

} // namespace bt::clip
