// Writing the clip and its truth file: the video at `path` and the ball's
// centres (or per-frame labels) at `path`.csv.
#pragma once

#include "tools/sample_clip/params.h"
#include "tools/sample_clip/scenes.h"

#include <string>

namespace bt::clip {

// Writes the clip and its truth; throws UsageError (or cv::Exception) on failure.
void writeClip(const std::string& path, const ClipParams& p);

// Writes a composed scene's clip, its per-frame truth at `path`.csv and the whole
// clip's truth at `path`.truth.json; throws like writeClip.
void writeSceneClip(const std::string& path, const ClipParams& p, const Scene& scene);

} // namespace bt::clip
