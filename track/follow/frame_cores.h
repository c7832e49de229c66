// The cores of one frame's blobs, found once for every pass over them: the per-frame
// stage and the candidate finder both look for the ball in the same contours, and
// labelling a blob's core costs more than anything else either does with it.
#pragma once

#include "detect/frame_detection.h"
#include "track/follow/ball_core.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace bt {

class FrameCores {
public:
    // Starts on the contours of a new frame; what was found for the frame before is let
    // go. `contours` must stay as they are until the next call.
    void startFrame(const Contours& contours);

    // The cores of contour `index` of `contours`, in BallCoreFinder::inOrder()'s order:
    // found at the first ask about the frame's own contours and kept, and found anew at
    // every ask about any others. Valid until the next call.
    const std::vector<BallCore>& inOrder(const Contours& contours, std::size_t index);

private:
    BallCoreFinder finder_;
    const Contours* frame_ = nullptr;
    std::vector<std::optional<std::vector<BallCore>>> found_; // one per contour of the frame
    std::vector<BallCore> other_;
};

} // namespace bt
