// The ball where the background model is blind: a ball held or lying still, a slow
// pendulum at the end of its swing, a ball coming to rest. Followed by its appearance
// from the decided path's own points, in a pass over the frames of its own.
#pragma once

#include "io/frame_range_reader.h"
#include "settings/follow_options.h"
#include "track/follow/blind_stretch.h"
#include "track/follow/path_extension.h"

#include <memory>
#include <string>
#include <vector>

namespace bt {

// Follows the ball forward from each stretch's `before` anchor and backward from its
// `after` anchor (over the frames the forward run did not reach) through the stretch's
// frames, read again from `videoPath`; only those frames are decoded, and at most a
// window of crops around the ball is kept. Returns the points it found, in frame order,
// none outside the stretches, at most one a frame. A run ends on the first frame whose
// patch no longer looks like the ball or matches the background it was seen against,
// changes size abruptly, or moves in a way the ball's motion cannot explain, or keeps
// moving too fast for the background model to be blind to it where `seen` (what the
// first pass found, when given) holds no mover in its place. Stretches must not overlap.
// Throws std::runtime_error when the video cannot be opened again.
std::vector<AppearancePoint> followAppearance(const std::string& videoPath, const std::vector<BlindStretch>& stretches,
                                              const FollowOptions& options, const ClipCandidates* seen = nullptr);
// The same through `reader`, a video opened already.
std::vector<AppearancePoint> followAppearance(FrameRangeReader& reader, const std::vector<BlindStretch>& stretches,
                                              const FollowOptions& options, const ClipCandidates* seen = nullptr);

// The appearance pass at the path decision's seam: the starts over one gap of the path
// (its end on either side) make one stretch, each start at the clip's ends a stretch of
// its own, and every point found is handed back as an appearance candidate.
std::unique_ptr<PathExtension> makeAppearanceExtension(const FollowOptions& options);

// The stretches `starts` describe, in frame order.
std::vector<BlindStretch> stretchesFor(const std::vector<ExtensionStart>& starts);

} // namespace bt
