// Writing the clip and its truth file: the video at `path` and the ball's
// centres (or per-frame labels) at `path`.csv.
#pragma once

#include "tools/sample_clip/params.h"

#include <string>

namespace bt::clip {

// Writes the clip and its truth; throws UsageError (or cv::Exception) on failure.
void writeClip(const std::string& path, const ClipParams& p);

} // namespace bt::clip
