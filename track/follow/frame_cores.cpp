/*
 * Caches each blob's cores on demand, recognising the frame's contours by address, not content.
 */
#include "track/follow/frame_cores.h"

namespace bt {

void FrameCores::startFrame(const Contours& contours)
{
    frame_ = &contours;
    // Resizing alone would leave the last frame's cores in the surviving slots.
    found_.clear();
    found_.resize(contours.size());
}

const std::vector<BallCore>& FrameCores::inOrder(const Contours& contours, std::size_t index)
{
    if (&contours != frame_ || index >= found_.size()) {
        other_ = finder_.inOrder(contours[index]);
        return other_;
    }
    std::optional<std::vector<BallCore>>& found = found_[index];
    // An empty result counts as found, so it is not searched again.
    if (!found)
        found = finder_.inOrder(contours[index]);
    return *found;
}

} // namespace bt
