// A scene's truth: per frame, the labels row with the ball's motion; for the whole
// clip, the pieces of its motion, flights, contacts and the scene's own figures.
#pragma once

#include "tools/sample_clip/params.h"
#include "tools/sample_clip/scenes.h"

#include <nlohmann/json.hpp>

#include <string>

namespace bt::clip {

// The per-frame file's header line, with its newline.
const char* sceneCsvHeader();

// Frame `f`'s row: frame,visible,x,y,r,motion,piece,contact, with its newline.
std::string sceneCsvRow(const ClipParams& p, const Scene& scene, int f);

// The whole clip's truth.
nlohmann::json sceneTruth(const ClipParams& p, const Scene& scene);

// Time of frame `f` in s.
inline double frameTime(const ClipParams& p, double f) { return f / p.fps; }

} // namespace bt::clip
